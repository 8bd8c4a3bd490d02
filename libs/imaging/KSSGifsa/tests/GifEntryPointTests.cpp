// The format-module entry points over files and k32Base buffers, and single
// images exchanged with giflib in both directions.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "GifTestSupport.h"
#include "KSSGifsa/KSSGifsa.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/AtomicFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"

using gif::Rgb;

namespace {

// Owns a buffer handle that an entry point fills in through &h. The destructor also runs when a
// failed ASSERT leaves the test early. It must not be copied, or two owners would free one handle.
struct Buffer {
  HBUF32 h = nullptr;
  ~Buffer() {
    if (h) buf32Free(h);
  }
};

// The caller owns the returned palette and has to release it with pal32Delete.
HPALETTE MakePalette(const std::vector<Rgb>& pal) {
  std::vector<COLORREF> c;
  for (const Rgb& e : pal) c.push_back(RGB(e.r, e.g, e.b));
  return pal32Create(c.data(), static_cast<int>(c.size()));
}

std::vector<Rgb> PaletteOf(HPALETTE h) {
  // The first call passes no array and serves to learn the number of entries. The second fetches
  // them into an array of that size.
  std::vector<COLORREF> c(static_cast<size_t>(pal32GetEntries(h, 0, 0, nullptr)));
  pal32GetEntries(h, 0, static_cast<int>(c.size()), c.data());
  std::vector<Rgb> out;
  for (COLORREF v : c) out.push_back(Rgb{GetRValue(v), GetGValue(v), GetBValue(v)});
  return out;
}

// Indices of an 8-bit buffer or bits of a 1-bit buffer, one byte a pixel.
std::vector<uint8_t> PixelsOf(HBUF32 h) {
  BUFINFO info{};
  EXPECT_TRUE(buf32GetInfo(h, &info));
  std::vector<uint8_t> out;
  // One byte a pixel is enough for 8-bit rows and more than enough for packed one-bit rows. The
  // extra 8 bytes are slack.
  std::vector<uint8_t> row(static_cast<size_t>(info.width) + 8);
  for (int y = 0; y < info.height; ++y) {
    EXPECT_TRUE(buf32GetMem(h, 0, y, info.width, 1, row.data()));
    for (int x = 0; x < info.width; ++x)
      out.push_back(info.bitsPerPixel == 1 ? (row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1
                                           : row[static_cast<size_t>(x)]);
  }
  return out;
}

// The counterpart of PixelsOf: takes one byte a pixel and packs it for one-bit buffers with the
// leftmost pixel in bit 7. It returns nothing, which is what allows the ASSERT inside.
void FillBuffer(HBUF32 h, int w, int height, int bpp, const std::vector<uint8_t>& px) {
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < height; ++y) {
    // One-bit pixels are added with OR, so bits of the row before would stay if the row were not
    // cleared.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      const uint8_t v = px[static_cast<size_t>(y * w + x)];
      if (bpp == 1) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
      else row[static_cast<size_t>(x)] = v;
    }
    ASSERT_TRUE(buf32MergeMem(h, 0, y, row.data(), w, 1));
  }
}

// Zeroes the whole block, then sets the transparent index to -1, because 0 would name the first
// palette entry. The path must fit into szPath with its closing zero, as strcpy does not check.
FORMATIOPARAM Param(const std::filesystem::path& p) {
  FORMATIOPARAM param{};
  std::strcpy(param.szPath, p.c_str());
  param.nTransparent = -1;
  return param;
}

// Linux keeps the nice value per thread, so the thread id is passed to get the value of the thread
// that runs the test.
int Priority() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// The row callbacks take no arguments and so have to count in a global. A test must set it to 0
// before passing one of them.
int g_rows = 0;
// Pre-increment makes the first answer 1, and any value other than 0 tells the codec to go on.
int CountRows() { return ++g_rows; }
// Answers 1 for the first two rows and 0 for the third, which asks the codec to stop.
int StopAtThird() { return ++g_rows < 3; }

}  // namespace

TEST(GifEntryPoints, CheckHeader) {
  const auto dir = vmbtest::MakeScratchDir();
  // The check needs 13 bytes, the signature and the screen descriptor: 6 + 7 characters pass, 6 +
  // 6 are a read error. "GIFxyz" passes too, so the version letters are not compared. The PNG
  // start has 13 bytes as well, so it fails by content and not by length.
  struct Case {
    std::string bytes;
    int result, code, place;
  } cases[] = {
      {"GIF87a1234567", 1, 0, 0},
      {"GIFxyz1234567", 1, 0, 0},
      {"GIF89a123456", 0, GIFERR_READ, 1},
      {"\x89PNG\r\n\x1a\n12345", 0, GIFERR_NOT_GIF, 2},
  };
  for (const Case& c : cases) {
    vmbtest::WriteFile(dir / "f.gif", c.bytes);
    // A passing check must leave the record empty, which shows only if the error of an earlier
    // case is gone.
    giftest::ClearError();
    EXPECT_EQ(GifCheckHeader((dir / "f.gif").c_str()), c.result) << c.bytes;
    EXPECT_EQ(giftest::LastError().nCode, c.code);
    if (c.code) {
      EXPECT_EQ(giftest::LastError().nPlace, c.place);
      EXPECT_EQ(giftest::LastError().nGroup, 1);
      EXPECT_EQ(giftest::LastError().nModule, 5000);
    }
  }
  EXPECT_EQ(GifCheckHeader((dir / "none.gif").c_str()), 0);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_OPEN);
  // A null path has to give 0 like any other file that cannot be opened.
  EXPECT_EQ(GifCheckHeader(nullptr), 0);
}

// LZW minimum code size 1: two colours, first codes of 2 bits. One-pixel
// pictures of web pages are written so; giflib reads them, and so must we,
// through both faces.
TEST(GifEntryPoints, MinimumCodeSizeOneReadsLikeGiflib) {
  const auto dir = vmbtest::MakeScratchDir();
  // White comes first, so both pictures go through the reader's inverted black and white path.
  const std::vector<Rgb> bw{{255, 255, 255}, {0, 0, 0}};
  // A transparent tracking pixel: clear, 0, end in 2 bits each.
  const auto pixel = giftest::RawGif{}.Header(1, 1, 1).Table(bw).Raw({0x21, 0xF9, 4, 1, 0, 0, 0, 0})
                         .Descriptor(1, 1, 0).Raw({1, 1, 0x32, 0, 0x3B}).bytes;
  // A larger two-colour picture whose codes grow to 12 bits and clear.
  std::vector<uint8_t> stripes(200 * 90);
  // A two-colour pattern that shifts along the rows. Its 18000 pixels are enough to bring the
  // codes through the wider sizes.
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<uint8_t>((i * 7 / 13 + i / 200) % 2);
  const auto large = giftest::RawGif{}.Header(200, 90, 1).Table(bw).Descriptor(200, 90, 0).Data(1, stripes)
                         .Raw({0x3B}).bytes;
  for (const auto& [name, bytes] : {std::pair{"pixel.gif", pixel}, std::pair{"large.gif", large}}) {
    SCOPED_TRACE(name);
    const auto file = dir / name;
    giftest::WriteBytes(file, bytes);
    const auto reference = giftest::ReadWithGiflib(file);
    ASSERT_EQ(reference.frames.size(), 1u);
    // giflib gives the indices as the file stores them, which is the common measure for both entry
    // points below.
    const std::vector<uint8_t>& want = reference.frames[0].pixels;

    Buffer buf;
    HPALETTE pal = nullptr;
    DWORD type = 0;
    ASSERT_GT(GifReadFile(file.c_str(), &buf.h, &pal, &type, nullptr), 0);
    EXPECT_EQ(type, static_cast<DWORD>(GIF_TYPE_BW));
    // White-first tables are read inverted onto black and white.
    std::vector<uint8_t> got = PixelsOf(buf.h);
    // Index 0, white, arrives as bit 1 on the black and white palette. Flipping each bit gets back
    // the stored index.
    for (uint8_t& v : got) v ^= 1;
    EXPECT_EQ(got, want);
    pal32Delete(pal);

    ANIGIFPARAM param{};
    // The parameter block carries state between the calls: index the file first, then deliver its
    // blocks, and free at the end.
    ASSERT_EQ(AniGifAction(&param, ANIGIF_INDEX, reinterpret_cast<INT_PTR>(file.c_str()), 0), 1);
    std::vector<uint8_t> frame;
    // The lambda captures nothing, so the + below can turn it into a plain function pointer. The
    // vector reaches it through the user argument.
    auto give = [](int, int phase, void* record, void* user) {
      // The callback is called for several phases and kinds of block. Each record begins with a
      // LONG that states its kind, so that is read before the cast to GIFIMAGE.
      if (phase == GIFPHASE_BEFORE && *static_cast<LONG*>(record) == GIFBLOCK_IMAGE) {
        auto* img = static_cast<GIFIMAGE*>(record);
        auto& px = *static_cast<std::vector<uint8_t>*>(user);
        // 0xEE is neither of the two indices, so a pixel that was not delivered shows up in the
        // comparison.
        px.assign(static_cast<size_t>(img->nWidth) * static_cast<size_t>(img->nHeight), 0xEE);
        // The address is taken after assign, which may move the vector's storage.
        img->pixels = reinterpret_cast<GIFSLOT>(px.data());
        // Rows lie one after the other without padding, which lets the whole frame be compared as
        // one vector.
        img->nRowLength = img->nWidth;
      }
      return 1;
    };
    EXPECT_EQ(AniGifAction(&param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(+give), reinterpret_cast<INT_PTR>(&frame)), 1);
    EXPECT_EQ(frame, want);
    AniGifAction(&param, ANIGIF_FREE, 0, 0);
  }
}

// A few bytes may declare a picture of 65535 x 65535: it is refused, with
// its size in the error record, before a buffer is made for it.
TEST(GifEntryPoints, PicturesBeyondThePixelLimitAreRefused) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto pal = giftest::DistinctPalette(1);
  auto file = [&](int w, int h) {
    const auto path = dir / (std::to_string(w) + "x" + std::to_string(h) + ".gif");
    // The data holds the 3-bit codes 4, 1 and 5: clear, one pixel, end. The declared size can
    // therefore be anything while the file stays tiny.
    giftest::WriteBytes(path, giftest::RawGif{}.Header(w, h, 1).Table(pal).Descriptor(w, h, 0)
                                  .Raw({2, 2, 0x4C, 0x01, 0, 0x3B}).bytes);
    return path;
  };
  const auto huge = file(65535, 65535);
  // 13 + 6 + 10 + 6 = 35 bytes, so the refusal cannot depend on the length of the file.
  EXPECT_LT(std::filesystem::file_size(huge), 64u);
  DWORD w = 0, h = 0, bpp = 0;
  giftest::ClearError();
  ASSERT_EQ(GifGetInfo(huge.c_str(), &w, &h, &bpp), 0);
  const auto e = giftest::LastError();
  EXPECT_EQ(e.nCode, GIFERR_NO_MEMORY);
  EXPECT_EQ(e.nGroup, 2);
  EXPECT_EQ(e.nPlace, 9);
  char text[200] = {};
  c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr);
  // The text has to name the size that was refused, not just the error code.
  EXPECT_NE(std::string(text).find("65535 x 65535"), std::string::npos) << text;

  Buffer buf;
  EXPECT_EQ(GifReadFile(huge.c_str(), &buf.h, nullptr, nullptr, nullptr), 0);
  // A refused read leaves the caller's handle null, so there is nothing to free.
  EXPECT_EQ(buf.h, nullptr);
  FORMATIOPARAM param = Param(huge);
  EXPECT_EQ(GifAction(GIFACTION_INFO, nullptr, nullptr, &param, nullptr), 0);
  EXPECT_EQ(param.hFileInfo, nullptr);
  ANIGIFPARAM ani{};
  // This entry point reports the error as a negative code, where the others return 0.
  EXPECT_EQ(AniGifAction(&ani, ANIGIF_INDEX, reinterpret_cast<INT_PTR>(huge.c_str()), 0), -GIFERR_NO_MEMORY);
  EXPECT_EQ(giftest::LastError().nGroup, 5);
  // The block is freed after a failed index as well.
  AniGifAction(&ani, ANIGIF_FREE, 0, 0);

  // The limit itself is allowed; one row more is not.
  EXPECT_EQ(GifGetInfo(file(16384, 16384).c_str(), &w, &h, &bpp), 1);
  // 16384 * 16384 = 268435456 pixels, exactly the limit. GifGetInfo is enough to test this without
  // decoding an image of that size.
  EXPECT_EQ(uint64_t{w} * h, GIF_MAX_PIXELS);
  EXPECT_EQ(GifGetInfo(file(16384, 16385).c_str(), &w, &h, &bpp), 0);
}

TEST(GifEntryPoints, GiflibFilesReadIdentically) {
  const auto dir = vmbtest::MakeScratchDir();
  for (int bits = 1; bits <= 8; ++bits) {
    for (bool interlace : {false, true}) {
      for (bool blackWhite : {false, true}) {
        // A black and white palette has two entries and fits depth 1 alone. That depth runs with
        // both palettes, and they take different paths in the reader.
        if (blackWhite && bits != 1) continue;
        SCOPED_TRACE(testing::Message() << bits << " bits, interlace " << interlace << " bw " << blackWhite);
        giftest::Animation a;
        a.width = 53, a.height = 29;
        a.palette = blackWhite ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}} : giftest::DistinctPalette(bits);
        giftest::Frame f;
        f.width = a.width, f.height = a.height, f.interlace = interlace;
        f.pixels = giftest::MakeIndices(a.width, a.height, bits, static_cast<unsigned>(bits));
        // The last index is the transparent one, so it changes with the depth and cannot match a
        // fixed default.
        f.hasControl = true, f.transparent = (1 << bits) - 1;
        a.frames = {f};
        const auto path = dir / "g.gif";
        giftest::WriteWithGiflib(path, a);

        DWORD w = 0, h = 0, bpp = 0;
        ASSERT_EQ(GifGetInfo(path.c_str(), &w, &h, &bpp), 1);
        EXPECT_EQ(w, 53u);
        EXPECT_EQ(h, 29u);
        // Two colours other than black and white still read as 8 bits a pixel, so the depth
        // depends on the palette and not on the file's code size.
        EXPECT_EQ(bpp, blackWhite ? 1u : 8u);
        EXPECT_EQ(GifGetInfo(path.c_str(), nullptr, nullptr, nullptr), 1);

        Buffer buf;
        HPALETTE pal = nullptr;
        DWORD type = 0;
        g_rows = 0;
        ASSERT_GT(GifReadFile(path.c_str(), &buf.h, &pal, &type, &CountRows), 0);
        // The callback runs once for each of the 29 rows, interlaced or not.
        EXPECT_EQ(g_rows, 29);
        // A coloured pair at depth 1 is type 4, while depths 2 to 4 are type 8 and larger ones
        // type 4 again.
        EXPECT_EQ(type, blackWhite ? 64u : (bits <= 4 && bits > 1 ? 8u : 4u));
        EXPECT_EQ(PixelsOf(buf.h), f.pixels);
        EXPECT_EQ(PaletteOf(pal), a.palette);
        pal32Delete(pal);

        FORMATIOPARAM param = Param(path);
        // A successful query returns the size of the file in bytes.
        EXPECT_EQ(GifAction(GIFACTION_INFO, nullptr, nullptr, &param, nullptr),
                  static_cast<INT_PTR>(std::filesystem::file_size(path)));
        auto* info = static_cast<IMAGEFILEINFO*>(param.hFileInfo);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->bSupported, 1);
        EXPECT_EQ(info->nRowOrder, interlace ? 2 : 0);
        EXPECT_EQ(param.bInterlace, interlace ? 1 : 0);
        EXPECT_EQ(param.bTransparent, 1);
        EXPECT_EQ(param.nTransparent, (1 << bits) - 1);
        EXPECT_EQ(info->transparentColour[0], 1);
        Buffer target;
        // The caller makes the buffer for a read from the size and depth the query reported, so
        // this has to come before the record is freed.
        ASSERT_TRUE(buf32Alloc(&target.h, info->nBitsPerPixel, info->nWidth, info->nHeight, 0, nullptr));
        // Both the record and the palette in it belong to the caller. The palette goes first,
        // since its handle is lost with the record.
        pal32Delete(info->hPalette);
        std::free(info);
        EXPECT_GT(GifAction(GIFACTION_READ, target.h, nullptr, &param, nullptr), 0);
        EXPECT_EQ(PixelsOf(target.h), f.pixels);
        // The read put a new record into the parameter block, with a palette of its own, so the
        // release is needed a second time.
        pal32Delete(static_cast<IMAGEFILEINFO*>(param.hFileInfo)->hPalette);
        std::free(param.hFileInfo);
      }
    }
  }
}

TEST(GifEntryPoints, WrittenFilesReadIdenticallyWithGiflib) {
  const auto dir = vmbtest::MakeScratchDir();
  for (int bits = 1; bits <= 8; ++bits) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, interlace " << interlace);
      // 61 = 7 * 8 + 5, so one-bit rows end in a partly used byte, and 35 is no multiple of the
      // interlace step of 8.
      const int w = 61, h = 35;
      const int bpp = bits == 1 ? 1 : 8;
      const auto px = giftest::MakeIndices(w, h, bits, static_cast<unsigned>(bits + 40));
      const auto pal = bits == 1 ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}} : giftest::DistinctPalette(bits);
      Buffer buf;
      ASSERT_TRUE(buf32Alloc(&buf.h, bpp, w, h, 0, nullptr));
      FillBuffer(buf.h, w, h, bpp, px);
      HPALETTE hpal = MakePalette(pal);
      const auto path = dir / ("ours" + std::to_string(bits) + (interlace ? "i" : "") + ".gif");
      FORMATIOPARAM param = Param(path);
      param.bInterlace = interlace;
      // One-bit files are written without a transparent index, so both forms get compared with
      // giflib.
      param.nTransparent = bits > 1 ? 2 : -1;
      std::strcpy(param.szComment, "written here");
      // The size query runs the same job without touching the disk. The next lines check that no
      // file appeared and that the real write comes to the same number.
      const INT_PTR size = GifAction(GIFACTION_SIZE, buf.h, hpal, &param, nullptr);
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_EQ(GifAction(GIFACTION_WRITE, buf.h, hpal, &param, nullptr), size);
      EXPECT_EQ(static_cast<INT_PTR>(std::filesystem::file_size(path)), size);
      pal32Delete(hpal);

      const auto got = giftest::ReadWithGiflib(path);
      ASSERT_EQ(got.frames.size(), 1u);
      EXPECT_EQ(got.frames[0].pixels, px);
      EXPECT_EQ(got.frames[0].interlace, interlace);
      EXPECT_EQ(got.frames[0].transparent, bits > 1 ? 2 : -1);
      EXPECT_EQ(got.palette, pal);

      FORMATIOPARAM back = Param(path);
      ASSERT_GT(GifAction(GIFACTION_INFO, nullptr, nullptr, &back, nullptr), 0);
      EXPECT_STREQ(back.szComment, "written here");
      pal32Delete(static_cast<IMAGEFILEINFO*>(back.hFileInfo)->hPalette);
      std::free(back.hFileInfo);
    }
  }
}

TEST(GifEntryPoints, OperationsAndArguments) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto path = dir / "a.gif";
  giftest::Animation a;
  a.width = 8, a.height = 4;
  a.palette = giftest::DistinctPalette(3);
  giftest::Frame f;
  f.width = 8, f.height = 4;
  f.pixels = giftest::MakeIndices(8, 4, 3, 1);
  a.frames = {f};
  giftest::WriteWithGiflib(path, a);

  // Taken before the codec runs, to show below that the calls, failed ones included, leave the
  // thread's priority as it was.
  const int before = Priority();
  giftest::ClearError();
  FORMATIOPARAM param = Param(path);
  // Operation numbers outside the known ones return 0 and leave the error record alone.
  EXPECT_EQ(GifAction(4, nullptr, nullptr, &param, nullptr), 0);
  EXPECT_EQ(GifAction(-1, nullptr, nullptr, &param, nullptr), 0);
  EXPECT_EQ(giftest::LastError().nCode, 0);

  // All out pointers null: decoded, freed, and the result reported.
  EXPECT_GT(GifReadFile(path.c_str(), nullptr, nullptr, nullptr, nullptr), 0);

  // Reading into a buffer of the wrong depth is refused, not overrun; the
  // record made by the header reader still goes to the caller.
  Buffer rgb;
  ASSERT_TRUE(buf32Alloc(&rgb.h, 24, 8, 4, 0, nullptr));
  EXPECT_LE(GifAction(GIFACTION_READ, rgb.h, nullptr, &param, nullptr), 0);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_DEPTH);
  ASSERT_NE(param.hFileInfo, nullptr);
  // The read failed on the buffer's depth after the header had been read, so there is a record to
  // release in spite of the error.
  pal32Delete(static_cast<IMAGEFILEINFO*>(param.hFileInfo)->hPalette);
  std::free(param.hFileInfo);
  EXPECT_EQ(Priority(), before);

  // The row callback stops a read.
  g_rows = 0;
  // With all out pointers null, the row callback is the only thing that differs from the
  // successful read above.
  EXPECT_LE(GifReadFile(path.c_str(), nullptr, nullptr, nullptr, &StopAtThird), 0);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_STOPPED);
  EXPECT_EQ(giftest::LastError().nPlace, 241);

  // The writer needs a buffer, a palette and the parameter block.
  Buffer buf;
  ASSERT_TRUE(buf32Alloc(&buf.h, 8, 4, 4, 0, nullptr));
  // Each call from here on lacks one thing the writer needs: first the palette, then the parameter
  // block, then a usable depth.
  EXPECT_EQ(GifAction(GIFACTION_SIZE, buf.h, nullptr, &param, nullptr), 0);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_MISSING_ARGUMENT);
  HPALETTE pal = MakePalette(giftest::DistinctPalette(2));
  EXPECT_EQ(GifAction(GIFACTION_SIZE, buf.h, pal, nullptr, nullptr), 0);
  EXPECT_EQ(GifAction(GIFACTION_SIZE, rgb.h, pal, &param, nullptr), 0);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_DEPTH);
  pal32Delete(pal);

  // Reading a file that is not there, or not a GIF.
  FORMATIOPARAM none = Param(dir / "none.gif");
  EXPECT_EQ(GifAction(GIFACTION_INFO, nullptr, nullptr, &none, nullptr), 0);
  // No record is made when the file cannot be opened, so there is nothing to release.
  EXPECT_EQ(none.hFileInfo, nullptr);
}

TEST(GifEntryPoints, FailedWriteLeavesTheOldFileWhole) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto path = dir / "keep.gif";
  // Plain text instead of a GIF, so any byte the codec wrote into this file would show.
  vmbtest::WriteFile(path, "the old picture");
  Buffer buf;
  ASSERT_TRUE(buf32Alloc(&buf.h, 8, 300, 200, 0, nullptr));
  // The seeded 8-bit indices and the 768-byte colour table give a file well above the 1000 bytes
  // allowed below.
  FillBuffer(buf.h, 300, 200, 8, giftest::MakeIndices(300, 200, 8, 9));
  HPALETTE pal = MakePalette(giftest::DistinctPalette(8));
  FORMATIOPARAM param = Param(path);

  {
    // The limit lasts until the closing brace. It has to be gone before the later writes, which
    // need the full size.
    const vmbtest::FileSizeLimit fullDisk(1000);
    EXPECT_EQ(GifAction(GIFACTION_WRITE, buf.h, pal, &param, nullptr), 0);
  }
  EXPECT_EQ(vmbtest::ReadFile(path), "the old picture");

  g_rows = 0;
  // Here the writer is stopped from inside at the third row, a second way to fail with the output
  // partly made.
  EXPECT_EQ(GifAction(GIFACTION_WRITE, buf.h, pal, &param, &StopAtThird), 0);
  EXPECT_EQ(giftest::LastError().nCode, GIFERR_STOPPED);
  EXPECT_EQ(vmbtest::ReadFile(path), "the old picture");
  // One directory entry means that both failed writes removed whatever they had created beside the
  // old file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";

  // The same buffer, palette and parameters now succeed and replace the old file, so the failures
  // above came from the limit and the callback.
  EXPECT_GT(GifAction(GIFACTION_WRITE, buf.h, pal, &param, nullptr), 0);
  EXPECT_EQ(giftest::ReadWithGiflib(path).frames.at(0).pixels, giftest::MakeIndices(300, 200, 8, 9));
  pal32Delete(pal);
}
