// Decoding pictures into the viewer's document: real files at every depth,
// pages, bad input, cancelling, the kept picture and the decode thread.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "CViewerDoc.h"
#include "Inview/Inview.h"
#include "DecodeRunner.h"
#include "PictureRender.h"
#include "ScopedProfileValue.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/Profile.h"
#include "testing/BusyMachine.h"
#include "testing/HugePictures.h"
#include "testing/TestPictures.h"

using namespace inview;
namespace fs = std::filesystem;

namespace {

const fs::path kPictureData = INVIEW_TEST_DATA;

fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / "inview-decode";
  fs::create_directories(d);
  return d;
}

// A TIFF of `pages` pages of w x h with `spp` samples of `bps` bits; each
// sample is `value` (the low bits of it for depths below 8).
fs::path WriteTiff(const std::string& name, int w, int h, int spp, int bps, int photometric,
                   uint16_t value, int pages = 1) {
  const fs::path path = TempDir() / name;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(t, nullptr);
  for (int page = 0; page < pages; ++page) {
    const int pw = w + page * 10;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, pw);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    if (pages > 1) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, page, pages);
    }
    const size_t rowBytes = (static_cast<size_t>(pw) * spp * bps + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    if (bps == 16) {
      for (size_t i = 0; i < rowBytes / 2; ++i) std::memcpy(&row[2 * i], &value, 2);
    } else if (bps == 8) {
      std::fill(row.begin(), row.end(), static_cast<uint8_t>(value));
    } else {
      std::fill(row.begin(), row.end(), value ? 0xFF : 0x00);
    }
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return path;
}

std::array<int, 3> PixelAt(HBUF32 b, int x, int y) {
  const BYTE* p = buf32PointAddr(b, x, y);
  if (!p) return {-1, -1, -1};
  return {p[0], p[1], p[2]};
}

DecodeOutcome Decode(const fs::path& path, const StopTest& stop = {}, KeptPicture* kept = nullptr,
                     bool newHost = false, int* prepared = nullptr) {
  DecodeRequest r;
  r.path = path.string();
  r.kept = kept;
  r.newHost = newHost;
  DecodeOutcome out;
  RunDecode(r, stop, [&](const DecodeHeader&) {
    if (prepared) ++*prepared;
  }, out);
  return out;
}

std::string IniValue() {
  char buffer[64] = {};
  GetPrivateProfileString("K32_FPX", "Resolution", "", buffer, sizeof buffer, CommonIniFile().c_str());
  return buffer;
}

}  // namespace

TEST(Decode, ReadsACameraJpegAndRestoresTheIniValue) {
  WritePrivateProfileString("K32_FPX", "Resolution", "7", CommonIniFile().c_str());
  int prepared = 0;
  DecodeOutcome o = Decode(kPictureData / "CanonEOS450D.jpg", {}, nullptr, false, &prepared);
  ASSERT_EQ(o.code, DECODE_OK);
  EXPECT_EQ(prepared, 1);
  int w = 0, h = 0, bpp = 0;
  ASSERT_TRUE(buf32GetWHU(o.picture.get(), &w, &h, &bpp));
  EXPECT_EQ(w, o.header.width);
  EXPECT_EQ(h, o.header.height);
  EXPECT_EQ(bpp, 3);
  EXPECT_EQ(o.header.maxEnlarge, MaxEnlargement(w, h));
  EXPECT_STREQ(o.facts.shortName, "JPG");
  EXPECT_EQ(IniValue(), "7");
  CViewerDoc doc;
  EXPECT_EQ(doc.TakeOutcome(std::move(o)), DECODE_OK);
  EXPECT_TRUE(doc.m_bReady);
}

TEST(Decode, RefusesBadInputClearly) {
  WritePrivateProfileString("K32_FPX", "Resolution", "5", CommonIniFile().c_str());
  const fs::path text = TempDir() / "notes.jpg";
  std::ofstream(text) << "not a picture at all";
  c32ResetDLLErrInfo();
  EXPECT_EQ(Decode(text).code, DECODE_UNREADABLE);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), DECODE_UNREADABLE);
  EXPECT_EQ(Decode(TempDir() / "missing.png").code, DECODE_UNREADABLE);
  // A JPEG cut in its header.
  std::ifstream in(kPictureData / "CanonEOS450D.jpg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const fs::path cut = TempDir() / "cut.jpg";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 300);
  EXPECT_NE(Decode(cut).code, DECODE_OK);
  EXPECT_EQ(IniValue(), "5");
  CViewerDoc doc;
  EXPECT_NE(doc.TakeOutcome(Decode(cut)), DECODE_OK);
  EXPECT_FALSE(doc.m_bReady);
}

// A file of a few kilobytes claiming 30000 x 30000 pixels is refused as
// too large for memory (the common library's message 1001 is recorded),
// before anything near its claimed size is taken.
TEST(Decode, PicturesPastTheReadersBoundAreRefusedForMemory) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huge.jpg", vmbtest::ClaimedJpeg(30000, 30000)},
      {"huge.png", vmbtest::ClaimedPng(30000, 30000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = TempDir() / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    c32ResetDLLErrInfo();
    vmbtest::ResetMemoryPeak();
    const long before = vmbtest::MemoryPeakKilobytes();
    DecodeOutcome o = Decode(file);
    EXPECT_LT(vmbtest::MemoryPeakKilobytes() - before, 16 * 1024);
    EXPECT_EQ(o.code, DECODE_NO_MEMORY);
    EXPECT_EQ(o.header.width, 30000);
    EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), DECODE_NO_MEMORY);
    CViewerDoc doc;
    EXPECT_EQ(doc.TakeOutcome(std::move(o)), DECODE_NO_MEMORY);
    EXPECT_FALSE(doc.m_bReady);
    // The view says why in place of the picture.
    EXPECT_NE(doc.RefusalText().find("too large to show (30000 x 30000 pixels)"), std::string::npos);
  }
  // An unreadable file is no picture too large.
  const fs::path text = TempDir() / "words.png";
  std::ofstream(text) << "not a picture";
  CViewerDoc doc;
  EXPECT_EQ(doc.TakeOutcome(Decode(text)), DECODE_UNREADABLE);
  EXPECT_EQ(doc.RefusalText(), "");
}

TEST(Decode, EveryDepthBecomesRgb) {
  struct Case {
    const char* name;
    int spp, bps, photometric;
    uint16_t value;
    std::array<int, 3> rgb;
  } cases[] = {
      {"bilevel.tif", 1, 1, PHOTOMETRIC_MINISBLACK, 1, {255, 255, 255}},
      {"grey8.tif", 1, 8, PHOTOMETRIC_MINISBLACK, 0x80, {0x80, 0x80, 0x80}},
      {"grey16.tif", 1, 16, PHOTOMETRIC_MINISBLACK, 0xAB12, {0xAB, 0xAB, 0xAB}},
      {"rgb24.tif", 3, 8, PHOTOMETRIC_RGB, 0x40, {0x40, 0x40, 0x40}},
      {"rgb48.tif", 3, 16, PHOTOMETRIC_RGB, 0xCD34, {0xCD, 0xCD, 0xCD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeOutcome o = Decode(WriteTiff(c.name, 16, 8, c.spp, c.bps, c.photometric, c.value));
    ASSERT_EQ(o.code, DECODE_OK);
    int bpp = 0;
    buf32GetWHU(o.picture.get(), nullptr, nullptr, &bpp);
    EXPECT_EQ(bpp, 3);
    const auto rgb = PixelAt(o.picture.get(), 5, 5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 1);
  }
  // CMYK: no ink is white, full black ink is black.
  DecodeOutcome white = Decode(WriteTiff("cmyk0.tif", 8, 8, 4, 8, PHOTOMETRIC_SEPARATED, 0));
  ASSERT_EQ(white.code, DECODE_OK);
  EXPECT_GT(PixelAt(white.picture.get(), 1, 1)[0], 200);
  DecodeOutcome black = Decode(WriteTiff("cmyk255.tif", 8, 8, 4, 8, PHOTOMETRIC_SEPARATED, 255));
  ASSERT_EQ(black.code, DECODE_OK);
  EXPECT_LT(PixelAt(black.picture.get(), 1, 1)[0], 60);
  // An 8-bit BMP with a palette goes through its palette.
  vmbtest::Picture grey = vmbtest::MakeGradient(30, 20, 1);
  DecodeOutcome g = Decode(vmbtest::WritePicture(TempDir() / "grey.bmp", grey, vmbtest::PictureFormat::Bmp));
  ASSERT_EQ(g.code, DECODE_OK);
  EXPECT_EQ(PixelAt(g.picture.get(), 11, 7)[0], grey.Row(7)[11]);
  EXPECT_EQ(PixelAt(g.picture.get(), 11, 7)[2], grey.Row(7)[11]);
  // PNG from the test pictures keeps its colours.
  vmbtest::Picture pic = vmbtest::MakeGradient(40, 30);
  const fs::path png = vmbtest::WritePicture(TempDir() / "g.png", pic, vmbtest::PictureFormat::Png);
  DecodeOutcome p = Decode(png);
  ASSERT_EQ(p.code, DECODE_OK);
  EXPECT_EQ(PixelAt(p.picture.get(), 7, 9)[0], pic.Row(9)[7 * 3]);
  EXPECT_EQ(PixelAt(p.picture.get(), 7, 9)[1], pic.Row(9)[7 * 3 + 1]);
}

TEST(Decode, PagesOfAMultiPageFile) {
  CViewerDoc doc;
  doc.m_strPath = WriteTiff("pages.tif", 20, 10, 3, 8, PHOTOMETRIC_RGB, 0x10, 2).string();
  ASSERT_EQ(doc.TakeOutcome(Decode(doc.m_strPath)), DECODE_OK);
  EXPECT_EQ(doc.PageCount(), 2);
  EXPECT_EQ(doc.m_nWidth, 20);
  EXPECT_EQ(doc.LoadPage(+1), DECODE_OK);
  EXPECT_EQ(doc.m_nPage, 2);
  EXPECT_EQ(doc.m_nWidth, 30);
  EXPECT_EQ(doc.LoadPage(+1), DECODE_OK);  // stays on the last page
  EXPECT_EQ(doc.m_nPage, 2);
  EXPECT_EQ(doc.LoadPage(-5), DECODE_OK);
  EXPECT_EQ(doc.m_nPage, 1);
  EXPECT_EQ(doc.m_nWidth, 20);
  EXPECT_EQ(doc.RotatePicture(90), 1);
  EXPECT_EQ(doc.m_nWidth, 10);
  EXPECT_EQ(doc.m_nHeight, 20);
  EXPECT_EQ(doc.RotatePicture(45), 0);
}

TEST(Decode, StopEndsTheReadWithoutAPicture) {
  vmbtest::Picture pic = vmbtest::MakeGradient(1200, 900);
  const fs::path jpg = vmbtest::WritePicture(TempDir() / "big.jpg", pic, vmbtest::PictureFormat::Jpeg);
  int calls = 0;
  DecodeOutcome o = Decode(jpg, [&] { return ++calls > 3; });
  EXPECT_EQ(o.code, DECODE_ABORTED);
  EXPECT_FALSE(o.picture);
  EXPECT_EQ(Decode(jpg, [] { return true; }).code, DECODE_ABORTED);
  // So does one whose rows go on to the view's fitted size while it reads:
  // the rows that arrived stay, and the reader's buffer is let go of.
  DecodeRequest r;
  r.path = jpg.string();
  auto progress = std::make_shared<ReadingProgress>();
  progress->SetFitSize(300, 225);
  r.progress = progress;
  calls = 0;
  DecodeOutcome fitted;
  RunDecode(r, [&] { return ++calls > 3; }, {}, fitted);
  EXPECT_EQ(fitted.code, DECODE_ABORTED);
  EXPECT_FALSE(fitted.picture);
  ReadingProgress::Snapshot snap;
  auto lock = progress->Lock(snap);
  EXPECT_GT(snap.rows, 0);
  EXPECT_LT(snap.rows, 900);
}

// A handed-over picture is copied whole: a large 24-bit one in shares on
// several threads (whose ends fall inside rows), a small one and another
// depth at once; every byte matches the source, which may go at once.
TEST(Picture, CopiesAreWholeAtEverySize) {
  struct Case {
    int bits, width, height;
  } cases[] = {{24, 2001, 1499}, {24, 3001, 3001}, {24, 40, 30}, {8, 3000, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << "x" << c.height);
    HBUF32 source = nullptr;
    ASSERT_TRUE(buf32AllocUncleared(&source, c.bits, c.width, c.height));
    BUFINFO info{};
    ASSERT_TRUE(buf32GetInfo(source, &info));
    const size_t bytes = static_cast<size_t>(info.bytesPerLine) * info.height;
    BYTE* data = nullptr;
    ASSERT_TRUE(buf32Lock(source, BUF32_LOCK_WRITE, &data));
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>((i * 7) ^ (i >> 11));
    std::vector<BYTE> expected(data, data + bytes);
    buf32Unlock(source);
    Buffer copy = CopyBuffer(source);
    buf32Free(source);
    ASSERT_TRUE(copy);
    BUFINFO got{};
    ASSERT_TRUE(buf32GetInfo(copy.get(), &got));
    EXPECT_EQ(got.bitsPerPixel, info.bitsPerPixel);
    EXPECT_EQ(got.width, info.width);
    EXPECT_EQ(got.height, info.height);
    ASSERT_TRUE(buf32Lock(copy.get(), BUF32_LOCK_READ, &data));
    EXPECT_EQ(0, std::memcmp(data, expected.data(), bytes));
    buf32Unlock(copy.get());
  }
}

TEST(KeptPicture, ServesTheSameUnchangedFileToANewHost) {
  vmbtest::Picture pic = vmbtest::MakeGradient(64, 48);
  const fs::path png = vmbtest::WritePicture(TempDir() / "kept.png", pic, vmbtest::PictureFormat::Png);
  KeptPicture kept;
  ASSERT_EQ(Decode(png, {}, &kept).code, DECODE_OK);
  EXPECT_TRUE(kept.Holds(png.string()));
  // A marked picture under the file's key shows that a new host is served
  // from the kept picture, and the host that decoded it is not.
  HBUF32 mark = nullptr;
  ASSERT_TRUE(buf32Alloc(&mark, 24, 64, 48, BUF32_KIND_PLAIN, nullptr));
  const COLORREF markColour = RGB(1, 2, 3);
  buf32FillOneColor(mark, &markColour);
  kept.Store(png.string(), SharedBuffer(Buffer(mark)));
  DecodeOutcome served = Decode(png, {}, &kept, true);
  ASSERT_EQ(served.code, DECODE_OK);
  EXPECT_EQ(PixelAt(served.picture.get(), 3, 3)[1], 2);
  DecodeOutcome again = Decode(png, {}, &kept, false);
  EXPECT_EQ(PixelAt(again.picture.get(), 3, 3)[1], pic.Row(3)[3 * 3 + 1]);
  // The same name with other contents is decoded again.
  vmbtest::Picture other = vmbtest::MakeGradient(64, 48, 3, 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  vmbtest::WritePicture(png, other, vmbtest::PictureFormat::Png);
  EXPECT_FALSE(kept.Holds(png.string()));
  DecodeOutcome fresh = Decode(png, {}, &kept, true);
  ASSERT_EQ(fresh.code, DECODE_OK);
  EXPECT_EQ(PixelAt(fresh.picture.get(), 3, 3)[2], other.Row(3)[3 * 3 + 2]);
}

TEST(DecodeRunner, StopsCooperativelyAndAbandonsAStuckThread) {
  DecodeRunner runner;
  std::atomic<bool> ended{false};
  runner.Start([&](const std::shared_ptr<DecodeRunner::Ticket>& t) {
    while (!t->Stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended = true;
  }, std::chrono::milliseconds(1000));
  EXPECT_TRUE(runner.Running());
  EXPECT_NE(runner.Token(), nullptr);
  EXPECT_TRUE(runner.Stop(vmbtest::kBusyMachineLimit));  // the job looks at its flag: it ends
  EXPECT_TRUE(ended);
  EXPECT_EQ(runner.Token(), nullptr);
  // The jobs after it run on the same thread, kept waiting between them.
  auto threadOfAJob = [&] {
    std::thread::id id;
    runner.Start([&](const std::shared_ptr<DecodeRunner::Ticket>&) { id = std::this_thread::get_id(); },
                 std::chrono::milliseconds(1000));
    EXPECT_TRUE(runner.Stop(std::chrono::milliseconds(5000)));
    return id;
  };
  const std::thread::id kept = threadOfAJob();
  EXPECT_EQ(threadOfAJob(), kept);
  EXPECT_NE(kept, std::this_thread::get_id());
  // A job that does not look at its flag is left behind, its result discarded.
  auto release = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<DecodeRunner::Ticket> ticket;
  std::atomic<bool> started{false};
  runner.Start([&, release](const std::shared_ptr<DecodeRunner::Ticket>& t) {
    ticket = t;
    started = true;
    while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }, std::chrono::milliseconds(1000));
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(runner.Stop(std::chrono::milliseconds(50)));
  EXPECT_TRUE(ticket->discarded);
  EXPECT_FALSE(runner.Running());
  // The next job does not wait for it: it gets a thread of its own.
  const std::thread::id next = threadOfAJob();
  EXPECT_NE(next, kept);
  EXPECT_NE(next, std::thread::id());
  *release = true;
}

TEST(ScopedProfileValue, PutsTheValueBackOnEveryWayOut) {
  const std::string ini = CommonIniFile();
  WritePrivateProfileString("K32_FPX", "Resolution", "12", ini.c_str());
  try {
    ScopedProfileValue v(ini, "K32_FPX", "Resolution", "-2", "-2");
    EXPECT_EQ(IniValue(), "-2");
    EXPECT_EQ(v.Kept(), "12");
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(IniValue(), "12");
}

// A handed-over picture fitted while it is copied: the copy is the picture
// and the fitted rows are RenderFitted's, for pieces of rows that end at
// uneven places; what cannot be fitted so (another depth, an enlargement)
// is refused with nothing made.
TEST(Picture, CopiedAndFittedInOnePass) {
  struct Case {
    int bits, width, height, fitWidth, fitHeight;
    bool made;
  } cases[] = {{24, 3001, 2003, 997, 661, true},  {24, 2400, 1600, 1200, 800, true}, {24, 640, 480, 640, 480, true},
               {24, 40, 30, 7, 5, true},           {24, 300, 200, 301, 200, false},  {8, 3000, 2000, 300, 200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.width << "x" << c.height << " to " << c.fitWidth << "x"
                                    << c.fitHeight);
    HBUF32 source = nullptr;
    ASSERT_TRUE(buf32AllocUncleared(&source, c.bits, c.width, c.height));
    BUFINFO info{};
    ASSERT_TRUE(buf32GetInfo(source, &info));
    const size_t bytes = static_cast<size_t>(info.bytesPerLine) * info.height;
    BYTE* data = nullptr;
    ASSERT_TRUE(buf32Lock(source, BUF32_LOCK_WRITE, &data));
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>((i * 7) ^ (i >> 11));
    const std::vector<BYTE> expected(data, data + bytes);
    buf32Unlock(source);
    std::vector<uint8_t> fitted{1, 2, 3};
    Buffer copy = CopyAndFit(source, SIZE{c.fitWidth, c.fitHeight}, fitted);
    buf32Free(source);
    if (!c.made) {
      EXPECT_FALSE(copy);
      EXPECT_TRUE(fitted.empty());
      continue;
    }
    ASSERT_TRUE(copy);
    ASSERT_TRUE(buf32Lock(copy.get(), BUF32_LOCK_READ, &data));
    EXPECT_EQ(0, std::memcmp(data, expected.data(), bytes));
    buf32Unlock(copy.get());
    EXPECT_EQ(fitted, RenderFitted(PictureBits{expected.data(), c.width, c.height}, c.fitWidth, c.fitHeight));
  }
}

TEST(Decode, RowsArriveWhileAPictureIsRead) {
  vmbtest::Picture pic = vmbtest::MakeGradient(640, 2000);
  const fs::path jpg = vmbtest::WritePicture(TempDir() / "tall.jpg", pic, vmbtest::PictureFormat::Jpeg);
  auto progress = std::make_shared<ReadingProgress>();
  std::mutex seenMutex;
  std::condition_variable heard;
  std::vector<int> seen;
  progress->SetNotify([&] {
    ReadingProgress::Snapshot s;
    auto lock = progress->Lock(s);
    std::lock_guard seenLock(seenMutex);
    seen.push_back(s.rows);
    heard.notify_all();
  });
  DecodeRequest r;
  r.path = jpg.string();
  r.progress = progress;
  // The reader asks whether to stop after each band it hands on; once it
  // reads (the header is prepared just before), it waits there until the
  // view has heard of rows, so that they come before the whole picture
  // however the reading and fitting threads are scheduled.
  bool reading = false;
  bool waitedInVain = false;
  auto stop = [&] {
    if (!reading) return false;
    std::unique_lock seenLock(seenMutex);
    if (!heard.wait_for(seenLock, vmbtest::kBusyMachineLimit, [&] { return !seen.empty(); })) waitedInVain = true;
    return false;
  };
  DecodeOutcome o;
  RunDecode(r, stop, [&](const DecodeHeader&) { reading = true; }, o);
  ASSERT_EQ(o.code, DECODE_OK);
  EXPECT_FALSE(waitedInVain) << "no rows reached the view while the picture was read";
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_LT(seen.front(), 2000);
  // What arrived is what the picture holds, every step-th pixel of it.
  ReadingProgress::Snapshot s;
  auto lock = progress->Lock(s);
  ASSERT_GT(s.rows, 1000);
  EXPECT_EQ(s.step, 1);
  const int y = s.previewRows - 1;
  EXPECT_EQ(0, std::memcmp(s.data + static_cast<size_t>(y) * 640 * 3, buf32PointAddr(o.picture.get(), 0, y), 640 * 3));
  // A large picture is sampled down to the preview's size.
  vmbtest::Picture wide = vmbtest::MakeGradient(5000, 300);
  const fs::path big = vmbtest::WritePicture(TempDir() / "wide.png", wide, vmbtest::PictureFormat::Png);
  auto sampled = std::make_shared<ReadingProgress>();
  r.path = big.string();
  r.progress = sampled;
  RunDecode(r, {}, {}, o);
  ASSERT_EQ(o.code, DECODE_OK);
  {
    ReadingProgress::Snapshot w;
    auto wl = sampled->Lock(w);
    EXPECT_EQ(w.step, 3);
    EXPECT_EQ(w.width, 1667);
    ASSERT_GT(w.previewRows, 10);
    EXPECT_EQ(w.data[(10 * w.width + 100) * 3], wide.Row(30)[300 * 3]);
  }
  r.path = jpg.string();
  // A picture that will be turned after the reading shows nothing meanwhile.
  auto held = std::make_shared<ReadingProgress>();
  r.progress = held;
  r.rotation = 90;
  RunDecode(r, {}, {}, o);
  ASSERT_EQ(o.code, DECODE_OK);
  ReadingProgress::Snapshot h;
  auto lock2 = held->Lock(h);
  EXPECT_EQ(h.rows, 0);
}

TEST(Decode, RowsFittedWhileReadingEqualTheFittedPicture) {
  vmbtest::Picture pic = vmbtest::MakeGradient(640, 2000, 3, 7);
  const fs::path jpg = vmbtest::WritePicture(TempDir() / "fit.jpg", pic, vmbtest::PictureFormat::Jpeg);
  // 48-bit colour is narrowed to its high bytes while it is read.
  const fs::path tif = TempDir() / "fit48.tif";
  auto sample48 = [](int x, int y, int c) { return static_cast<uint16_t>(x * 131 + y * 57 + c * 4099); };
  {
    TIFF* t = TIFFOpen(tif.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 640);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2000);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint16_t> row(640 * 3);
    for (int y = 0; y < 2000; ++y) {
      for (int x = 0; x < 640; ++x)
        for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x) * 3 + c] = sample48(x, y, c);
      TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
  }
  for (const fs::path& path : {jpg, tif}) {
    SCOPED_TRACE(path.filename().string());
    auto progress = std::make_shared<ReadingProgress>();
    progress->SetFitSize(101, 317);  // boxes of uneven sizes
    // While the view fits, it draws the fitted rows: they grow as the file
    // is read, and no preview is sampled.
    std::vector<int> fittedSeen;
    int previewRows = 0;
    progress->SetNotify([&] {
      ReadingProgress::Snapshot s;
      auto lock = progress->Lock(s);
      fittedSeen.push_back(s.fitted ? s.fitRows : 0);
      previewRows = std::max(previewRows, s.previewRows);
    });
    DecodeRequest r;
    r.path = path.string();
    r.progress = progress;
    DecodeOutcome o;
    RunDecode(r, {}, {}, o);
    ASSERT_EQ(o.code, DECODE_OK);
    // How many notices come depends on how the reading and the reducing
    // threads take turns on a busy machine; at least two always do.
    ASSERT_GE(fittedSeen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fittedSeen.begin(), fittedSeen.end()));
    EXPECT_GT(fittedSeen[fittedSeen.size() / 2], 0);
    EXPECT_EQ(previewRows, 0);
    std::vector<uint8_t> rows;
    EXPECT_EQ(progress->TakeFitted(640, 2000, 100, 317, rows), 0);  // another size
    const int made = progress->TakeFitted(640, 2000, 101, 317, rows);
    ASSERT_GT(made, 250);
    ASSERT_LE(made, 317);
    ASSERT_EQ(rows.size(), 101u * 317 * 3);
    const auto* bits = buf32PointAddr(o.picture.get(), 0, 0);
    const auto whole = RenderFitted(PictureBits{bits, 640, 2000}, 101, 317);
    EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + made * 101 * 3, whole.begin()));
    if (path == tif) {
      // Stopped while its rows are being reduced, the read leaves nothing.
      auto stopped = std::make_shared<ReadingProgress>();
      stopped->SetFitSize(101, 317);
      r.progress = stopped;
      int calls = 0;
      DecodeOutcome none;
      RunDecode(r, [&] { return ++calls > 8; }, {}, none);
      EXPECT_EQ(none.code, DECODE_ABORTED);
      EXPECT_FALSE(none.picture);
      for (const int y : {0, 63, 64, 700, 1999})
        for (const int x : {0, 333, 639}) {
          const auto rgb = PixelAt(o.picture.get(), x, y);
          for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[static_cast<size_t>(c)], sample48(x, y, c) >> 8) << x << "," << y;
        }
    }
  }
}

// A JPEG picture shows as its EXIF orientation tag says: the decoded
// picture, the header's size and the document's state all turned, and no
// rows shown as stored while it is read.
TEST(Decode, PicturesShowAsTheirOrientationTagSays) {
  const vmbtest::Picture scene = vmbtest::MakeQuadrants(48, 32);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const fs::path path = TempDir() / ("o" + std::to_string(orientation) + ".jpg");
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      const std::string bytes =
          vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(scene, orientation), 95), {orientation, 0, 0, {}});
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto progress = std::make_shared<ReadingProgress>();
    DecodeRequest r;
    r.path = path.string();
    r.progress = progress;
    DecodeOutcome o;
    int preparedWidth = 0;
    RunDecode(r, {}, [&](const DecodeHeader& h) { preparedWidth = h.width; }, o);
    ASSERT_EQ(o.code, DECODE_OK);
    EXPECT_EQ(preparedWidth, 48);
    EXPECT_EQ(o.header.width, 48);
    EXPECT_EQ(o.header.height, 32);
    int w = 0, h = 0;
    ASSERT_TRUE(buf32GetWHU(o.picture.get(), &w, &h, nullptr));
    ASSERT_EQ(w, 48);
    ASSERT_EQ(h, 32);
    const int xs[2] = {8, 40}, ys[2] = {6, 26};
    for (int k = 0; k < 4; ++k) {
      const BYTE* p = buf32PointAddr(o.picture.get(), xs[k % 2], ys[k / 2]);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(vmbtest::Quadrant(p), k) << "corner " << k;
    }
    if (orientation != 1) {
      ReadingProgress::Snapshot s;
      auto lock = progress->Lock(s);
      EXPECT_EQ(s.rows, 0);
    }
    CViewerDoc doc;
    ASSERT_EQ(doc.TakeOutcome(std::move(o)), DECODE_OK);
    INVIEWSTATE state{};
    doc.FillState(state);
    EXPECT_EQ(state.nWidth, 48);
    EXPECT_EQ(state.nHeight, 32);
  }
}
