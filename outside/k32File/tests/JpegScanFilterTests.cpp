// Reduced reads of progressive JPEG files, which skip the scans that a
// 1/8 decode does not read: the same pixels as decoding every scan, for the
// encodings writers make, and damaged files read (or refused) as before.

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "JpegCodec.h"
#include "JpegScanFilter.h"
#include "TestBuffers.h"
#include "k32File/k32File.h"
#include "testing/TestEnvironment.h"

// A namespace of their own: the test program's sources compile as one unit.
namespace jpeg_scan_tests {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 235, kHeight = 157;  // not whole blocks either way

// A scan of a custom progression: components by index, band, bit positions.
struct ScanSpec {
  int count;
  int comps[3];
  int ss, se, ah, al;
};

struct Encoding {
  const char* name;
  int components;     // 1: grey, 3: colour
  int lumaH, lumaV;   // the luma's sampling factors
  int restartMcus;    // 0: no restart markers
  std::vector<ScanSpec> scans;  // empty: the library's own progression
  bool complete;      // every coefficient arrives at full precision
};

// Fine texture over gradients, so that the AC scans carry most of the file.
std::vector<uint8_t> Texture(int components) {
  std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * components);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < components; ++c) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>(seed >> 16) % 41 - 20;
        const int v = (c == 0 ? x : c == 1 ? y : x + y) * 200 / (kWidth + kHeight) + ((x ^ y) & 31) + noise + 20;
        px[(static_cast<size_t>(y) * kWidth + x) * components + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return px;
}

std::string Encode(const Encoding& e) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = e.components;
  c.in_color_space = e.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.comp_info[0].h_samp_factor = e.lumaH;
  c.comp_info[0].v_samp_factor = e.lumaV;
  c.restart_interval = static_cast<unsigned>(e.restartMcus);
  std::vector<jpeg_scan_info> script;
  if (e.scans.empty()) {
    jpeg_simple_progression(&c);
  } else {
    for (const ScanSpec& s : e.scans) {
      jpeg_scan_info info{};
      info.comps_in_scan = s.count;
      std::copy(s.comps, s.comps + s.count, info.component_index);
      info.Ss = s.ss;
      info.Se = s.se;
      info.Ah = s.ah;
      info.Al = s.al;
      script.push_back(info);
    }
    c.scan_info = script.data();
    c.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&c, TRUE);
  const std::vector<uint8_t> px = Texture(e.components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&px[static_cast<size_t>(c.next_scanline) * kWidth * e.components]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

struct Decoded {
  bool ok = false;
  k32test::Shape shape;
  std::vector<uint8_t> bytes;
  bool operator==(const Decoded&) const = default;
};

Decoded Keep(bool ok, HBUF32 b) {
  k32test::OwnedBuffer owned(ok ? b : nullptr);
  Decoded d;
  d.ok = ok && b;
  if (d.ok) {
    d.shape = k32test::ShapeOf(b);
    d.bytes = k32test::BufferBytes(b);
  }
  return d;
}

// Through the file reader, as the thumbnail makers read.
Decoded ReadFromFile(const fs::path& path, LONG box) {
  HGLOBAL fd = kfFileGetFileData(path.c_str(), nullptr);
  if (!fd) return {};
  KFREADREQUEST request{sizeof(KFREADREQUEST), 0, box, box, KFREAD_PREVIEW, nullptr, nullptr};
  HBUF32 b = nullptr;
  const bool ok = kfFileReadBuffer(fd, &request, &b, nullptr) == KF_OK;
  k32FileFreeFileData(fd);
  return Keep(ok, b);
}

// Every scan decoded: the decoder fed from memory, which drops none.
Decoded DecodeWhole(const std::string& bytes, LONG box) {
  IMAGEFILEINFO info{};
  k32file::ReadJob job;
  job.info = &info;
  job.boxWidth = box;
  job.boxHeight = box;
  HBUF32 b = nullptr;
  KFREADRESULT result{};
  const bool ok = k32file::DecodeJpegMemory(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, job, &b, result);
  return Keep(ok, b);
}

size_t Drop(std::string bytes, const k32file::JpegComponentSet& dcOnly) {
  return k32file::DropAcOnlyScans({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, dcOnly);
}

k32file::JpegComponentSet Luma() {
  k32file::JpegComponentSet set;
  set.set(1);  // the writer numbers its components from 1
  return set;
}

std::vector<Encoding> Encodings() {
  // Y, Cb, Cr at full precision in an order of the test's own: chroma and
  // the luma's two bands interleaved.
  const std::vector<ScanSpec> customOrder = {
      {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {0}, 1, 9, 0, 0},
      {1, {2}, 1, 63, 0, 0},      {1, {0}, 10, 63, 0, 0}};
  // Each component's DC on its own in two steps (a refinement scan), the
  // luma's AC refined too.
  const std::vector<ScanSpec> refinements = {
      {1, {0}, 0, 0, 0, 2}, {1, {1}, 0, 0, 0, 1}, {1, {2}, 0, 0, 0, 1},  {1, {0}, 1, 63, 0, 1},
      {1, {0}, 0, 0, 2, 1}, {1, {1}, 1, 63, 0, 0}, {1, {0}, 0, 0, 1, 0}, {1, {2}, 1, 63, 0, 0},
      {2, {1, 2}, 0, 0, 1, 0}, {1, {0}, 1, 63, 1, 0}};
  // The blue chroma's AC never refined to full precision: the decoder
  // smooths such blocks, so nothing may be dropped.
  const std::vector<ScanSpec> chromaUnrefined = {
      {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 1}, {1, {2}, 1, 63, 0, 0}};
  return {
      {"4:2:0", 3, 2, 2, 0, {}, true},
      {"4:2:2", 3, 2, 1, 0, {}, true},
      {"4:4:4", 3, 1, 1, 0, {}, true},
      {"grey", 1, 1, 1, 0, {}, true},
      {"4:2:0 with restart markers", 3, 2, 2, 5, {}, true},
      {"grey with restart markers", 1, 1, 1, 7, {}, true},
      {"4:2:0, custom scan order", 3, 2, 2, 0, customOrder, true},
      {"4:2:2, DC refinement scans", 3, 2, 1, 3, refinements, true},
      {"4:2:0, chroma not refined", 3, 2, 2, 0, chromaUnrefined, false},
  };
}

}  // namespace

TEST(K32FileJpegScans, ReducedReadsGiveTheWholeDecodesPixels) {
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const Encoding& e : Encodings()) {
    SCOPED_TRACE(e.name);
    const std::string bytes = Encode(e);
    const size_t kept = Drop(bytes, Luma());
    if (e.complete) {
      // Most of the file is the luma's AC scans.
      EXPECT_GT(kept, 0u);
      EXPECT_LT(kept, bytes.size() * 3 / 4);
    } else {
      EXPECT_EQ(kept, 0u);
    }
    const fs::path path = dir / "progressive.jpg";
    vmbtest::WriteFile(path, bytes);
    // Every n/8 scale a box can ask for; only 1/8 drops scans.
    for (int eighths = 1; eighths <= 8; ++eighths) {
      SCOPED_TRACE(eighths);
      const LONG box = kWidth * eighths / 8;
      const Decoded whole = DecodeWhole(bytes, box);
      ASSERT_TRUE(whole.ok);
      EXPECT_EQ(whole.shape.width, (kWidth * eighths + 7) / 8);
      EXPECT_TRUE(ReadFromFile(path, box) == whole);
    }
  }
}

TEST(K32FileJpegScans, DamagedFilesReadAsBefore) {
  const std::string sound = Encode({"4:2:0", 3, 2, 2, 0, {}, true});
  std::vector<size_t> scans;  // where each scan header starts
  for (size_t at = 0; (at = sound.find("\xFF\xDA", at)) != std::string::npos; at += 2) scans.push_back(at);
  // The library's progression: DC; luma 1-5; Cr; Cb; luma 6-63; luma
  // refined; DC refined; Cr, Cb and luma refined.
  ASSERT_EQ(scans.size(), 10u);

  // The luma's table for its AC scan 6-63, changed to two one-bit codes
  // (the counts' total kept): a table the decoder refuses to build.
  std::string badTable = sound;
  const size_t table = badTable.rfind("\xFF\xC4", scans[4]);
  ASSERT_NE(table, std::string::npos);
  ASSERT_EQ(static_cast<uint8_t>(badTable[table + 4]), 0x10u);  // AC, slot 0
  auto count = [&](int length) -> char& { return badTable[table + 4 + static_cast<size_t>(length)]; };
  for (int length = 16; length > 1 && count(1) < 2; --length)
    while (count(length) > 0 && count(1) < 2) {
      --count(length);
      ++count(1);
    }
  ASSERT_EQ(count(1), 2);

  auto inserted = [&](size_t at, const std::string& what) {
    return sound.substr(0, at) + what + sound.substr(at);
  };
  const struct {
    const char* name;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"cut in a luma AC scan", sound.substr(0, scans[4] + 300), true},
      {"cut in the DC refinement", sound.substr(0, scans[6] + 40), true},
      {"cut before the end marker", sound.substr(0, sound.size() - 2), true},
      {"segment length past the end", inserted(scans[2], std::string("\xFF\xFE\xFF\xF0", 4)), true},
      {"segment length below its own size", inserted(scans[2], std::string("\xFF\xFE\x00\x01", 4)), true},
      {"restart marker between scans", inserted(scans[2], "\xFF\xD0"), true},
      {"AC table the decoder refuses", badTable, false},
  };
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "damaged.jpg";
    vmbtest::WriteFile(path, c.bytes);
    const Decoded whole = DecodeWhole(c.bytes, 29);
    EXPECT_EQ(whole.ok, c.decodes);
    EXPECT_TRUE(ReadFromFile(path, 29) == whole);
  }
}

}  // namespace jpeg_scan_tests
