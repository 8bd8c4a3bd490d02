// How the JPEG reader feeds libjpeg: whole-picture arrays come from blocks
// kept between pictures and files are read in large pieces. What is read
// stays what libjpeg decodes on its own, on several threads at once, and
// every block comes back after reads that fail or stop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "BufferOut.h"
#include "JpegArrayMemory.h"
#include "TestBuffers.h"
#include "k32File/k32File.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using k32file::JpegArrayMemory;

namespace {

struct Encoding {
  int width, height;
  int hSamp, vSamp;  // of the luminance; the colour components take 1x1
  bool progressive;
};

// RGB picture written by libjpeg itself in the given encoding.
std::string Encode(const vmbtest::Picture& p, const Encoding& e) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  c.comp_info[0].h_samp_factor = e.hSamp;
  c.comp_info[0].v_samp_factor = e.vSamp;
  if (e.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < p.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(p.Row(y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(mem), size);
  std::free(mem);
  return bytes;
}

// Rows as libjpeg decodes them on its own at n/8, RGB.
std::vector<uint8_t> PlainDecode(const std::string& bytes, int eighths) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  d.scale_num = static_cast<unsigned>(eighths);
  d.scale_denom = 8;
  jpeg_start_decompress(&d);
  const size_t stride = static_cast<size_t>(d.output_width) * 3;
  std::vector<uint8_t> rows(stride * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rows.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rows;
}

fs::path WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

int ReadRc(const fs::path& path, LONG box, k32test::OwnedBuffer& out, KFCONTINUEPROC cb = nullptr) {
  HGLOBAL fd = kfFileGetFileData(path.c_str(), nullptr);
  if (!fd) return -1;
  KFREADREQUEST req{sizeof(KFREADREQUEST), 0, box, box, 0, cb, nullptr};
  const int rc = kfFileReadBuffer(fd, &req, out.out(), nullptr);
  k32FileFreeFileData(fd);
  return rc;
}

}  // namespace

TEST(K32FileJpegMemory, ReadsMatchLibjpegOnSeveralThreads) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Progressive pictures keep whole-picture arrays; sizes that are not
  // whole MCUs and every common sampling. The baseline one keeps none.
  const Encoding encodings[] = {{301, 203, 2, 2, true},  {256, 256, 1, 1, true},
                                {517, 389, 2, 1, true},  {203, 301, 2, 2, true},
                                {300, 200, 2, 2, false}};
  const LONG boxes[] = {0, 40};
  struct Case {
    fs::path path;
    LONG box;
    std::vector<uint8_t> expected;
  };
  std::vector<Case> cases;
  int seed = 0;
  for (const Encoding& e : encodings) {
    const std::string bytes = Encode(vmbtest::MakeGradient(e.width, e.height, 3, ++seed), e);
    const fs::path path = WriteBytes(dir / ("p" + std::to_string(seed) + ".jpg"), bytes);
    for (LONG box : boxes) {
      const int eighths = box ? k32file::EighthsForBox(e.width, e.height, box, box) : 8;
      cases.push_back({path, box, PlainDecode(bytes, eighths)});
    }
  }
  JpegArrayMemory::ReleaseKept();
  // Every thread reads every case in its own order, so that blocks pass
  // between pictures of other sizes and between threads.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
          const Case& c = cases[(i * (t + 1) + round) % cases.size()];
          k32test::OwnedBuffer b;
          if (ReadRc(c.path, c.box, b) != KF_OK || k32test::BufferBytes(b.get()) != c.expected) ++wrong;
        }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(JpegArrayMemory::LentBytes(), 0u);
  EXPECT_GT(JpegArrayMemory::KeptBytes(), 0u);
  EXPECT_LE(JpegArrayMemory::KeptBytes(), JpegArrayMemory::kKeptLimit);
}

TEST(K32FileJpegMemory, FailedAndStoppedReadsGiveTheirBlocksBack) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string bytes = Encode(vmbtest::MakeGradient(400, 300), {400, 300, 2, 2, true});
  const fs::path whole = WriteBytes(dir / "whole.jpg", bytes);
  // Cut in the middle of the scans: libjpeg warns and delivers what it has.
  const fs::path cut = WriteBytes(dir / "cut.jpg", bytes.substr(0, bytes.size() / 2));
  // A later scan's header names a component the frame does not have: the
  // header reads, the picture fails once its arrays are in use.
  std::string bad = bytes;
  int scans = 0;
  for (size_t i = 2; i + 5 < bad.size(); ++i)
    if (static_cast<uint8_t>(bad[i]) == 0xFF && static_cast<uint8_t>(bad[i + 1]) == 0xDA &&
        ++scans == 3) {
      bad[i + 5] = 9;
      break;
    }
  ASSERT_EQ(scans, 3);
  const fs::path broken = WriteBytes(dir / "broken.jpg", bad);

  k32test::OwnedBuffer first;
  ASSERT_EQ(ReadRc(whole, 0, first), KF_OK);
  const size_t kept = JpegArrayMemory::KeptBytes();
  for (int round = 0; round < 3; ++round) {
    k32test::OwnedBuffer a, b, c;
    EXPECT_EQ(ReadRc(cut, 0, a), KF_OK);
    EXPECT_EQ(ReadRc(broken, 0, b), KF_FAILED);
    EXPECT_EQ(ReadRc(whole, 0, c, [](int, void*) { return 0; }), KF_ABORTED);
    EXPECT_EQ(JpegArrayMemory::LentBytes(), 0u);
    // The same block serves every read of the same size: nothing piles up.
    EXPECT_EQ(JpegArrayMemory::KeptBytes(), kept);
  }
  k32test::OwnedBuffer again;
  ASSERT_EQ(ReadRc(whole, 0, again), KF_OK);
  EXPECT_EQ(k32test::BufferBytes(again.get()), k32test::BufferBytes(first.get()));
}

namespace {

// The holder's decode stops at its first progress report (its arrays lent)
// until the test lets it go on; first it reads the same picture again on its
// own thread.
std::atomic<int> gStage{0};  // 1: holding, 2: let go
std::atomic<int> gNestedRc{-2};
fs::path gBig;

int HoldArrays(int, void*) {
  if (gStage == 0) {
    k32test::OwnedBuffer nested;
    gNestedRc = ReadRc(gBig, 512, nested);
    gStage = 1;
    while (gStage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 1;
}

}  // namespace

TEST(K32FileJpegMemory, ThreadsWaitPastTheLendingCapButNeverForThemselves) {
  // A progressive picture whose arrays take more than half the cap (a
  // smaller cap than the program's, for a picture of a sensible size).
  const size_t cap = size_t{128} << 20;
  struct CapScope {
    size_t saved;
    ~CapScope() { JpegArrayMemory::SetLentLimit(saved); }
  } capScope{JpegArrayMemory::SetLentLimit(cap)};
  const fs::path dir = vmbtest::MakeScratchDir();
  gBig = WriteBytes(dir / "big.jpg", Encode(vmbtest::MakeGradient(5800, 4400), {5800, 4400, 2, 2, true}));
  JpegArrayMemory::ReleaseKept();
  gStage = 0;
  k32test::OwnedBuffer held, waited;
  int heldRc = -1, waitedRc = -1;
  std::thread holder([&] { heldRc = ReadRc(gBig, 512, held, HoldArrays); });
  ASSERT_TRUE(vmbtest::WaitUntil([] { return gStage == 1; }, "the holder's arrays"));
  // The holder read the picture again while holding its own arrays: both
  // together pass the cap, and it did not wait for itself.
  EXPECT_EQ(gNestedRc, KF_OK);
  EXPECT_GT(JpegArrayMemory::LentBytes(), cap / 2);

  // Another thread waits until the holder gives its arrays back.
  std::atomic<bool> done{false};
  std::thread other([&] {
    waitedRc = ReadRc(gBig, 512, waited);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done);
  EXPECT_LE(JpegArrayMemory::LentBytes(), cap);
  gStage = 2;
  holder.join();
  other.join();
  EXPECT_EQ(heldRc, KF_OK);
  EXPECT_EQ(waitedRc, KF_OK);
  EXPECT_EQ(k32test::BufferBytes(waited.get()), k32test::BufferBytes(held.get()));
  EXPECT_EQ(JpegArrayMemory::LentBytes(), 0u);
  JpegArrayMemory::ReleaseKept();
}

TEST(K32FileJpegSource, SegmentsAcrossThePiecesOfTheFile) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string plain = Encode(vmbtest::MakeGradient(700, 500, 3, 5), {700, 500, 2, 2, false});
  // An application segment of the largest size right after the start
  // marker: libjpeg skips it across the end of the first piece read.
  std::string bytes = plain.substr(0, 2) + "\xFF\xEF\xFF\xFF" + std::string(65533, '\x5A') + plain.substr(2);
  const fs::path path = WriteBytes(dir / "segment.jpg", bytes);
  k32test::OwnedBuffer b;
  ASSERT_EQ(ReadRc(path, 0, b), KF_OK);
  EXPECT_EQ(k32test::BufferBytes(b.get()), PlainDecode(plain, 8));
}
