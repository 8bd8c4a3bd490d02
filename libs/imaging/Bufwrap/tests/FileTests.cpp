/*
 * Saves pictures to the temporary directory and loads them again through CBuf, comparing pixels,
 * size, resolution and mask with what went in. SaveBuf, Create and CreateThumbnail answer 1 on
 * success, so each load depends on a save that was asserted first. The 32-bit source is written
 * with the k32File calls instead, and the thumbnail inside a JPEG is pulled out by the external
 * exiftool. File names are fixed, so a later run overwrites the files of an earlier one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "TestBuffers.h"
#include "k32File/k32File.h"

using namespace bufwrap::test;
using Rgb = std::array<BYTE, 3>;

namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

std::vector<BYTE> Head(const std::string& path, size_t n) {
  std::ifstream f(path, std::ios::binary);
  std::vector<BYTE> v(n);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n));
  // Cut to the bytes really read, so a missing or short file compares unequal instead of being
  // padded with zeros.
  v.resize(static_cast<size_t>(f.gcount()));
  return v;
}

}  // namespace

TEST(CBufFile, SaveAndCreateRoundTrip) {
  CBuf b;
  // 17 pixels make 51 bytes a row, not a multiple of four, so a mistake in row padding would shift
  // the pixels. The largest values, 16 * 10 and 8 * 20, are both 160 and fit a byte.
  Make24(b, 17, 9, [](int x, int y) { return Rgb{BYTE(x * 10), BYTE(y * 20), 77}; });
  const std::string path = TempPath("round.png");
  // PNG stores whole pixels per metre; 254 dpi is exactly 10000, so the value can come back
  // unrounded.
  ASSERT_EQ(b.SaveBuf(path.c_str(), nullptr, 254, "png"), 1);
  CBuf back;
  long xdpi = 0, ydpi = 0;
  ASSERT_EQ(back.Create(path.c_str(), nullptr, &xdpi, &ydpi, nullptr), 1);
  EXPECT_EQ(Pixels(back), Pixels(b));
  EXPECT_EQ(xdpi, 254);
  EXPECT_EQ(ydpi, 254);
  // A failed load must also drop the picture the buffer already held.
  EXPECT_EQ(back.Create(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(back.IsValid());
  EXPECT_EQ(back.Create(TempPath("missing.png").c_str(), nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(CBufFile, FormatNameWithOrWithoutDot) {
  CBuf b;
  MakeFlat(b, 8, 8, 10, 20, 30);
  for (const char* format : {"jpg", ".jpg", "JPG"}) {
    const std::string path = TempPath("pic.dat");
    // Without this, a save that wrote nothing could pass on the file left by the previous format.
    std::remove(path.c_str());
    ASSERT_EQ(b.SaveBuf(path.c_str(), nullptr, 72, format), 1) << format;
    // FF D8 opens every JPEG file. The path ends in .dat, so only the format argument can have
    // selected JPEG.
    EXPECT_EQ(Head(path, 2), (std::vector<BYTE>{0xFF, 0xD8})) << format;
  }
}

TEST(CBufFile, ThumbnailReducesByAWholeFactor) {
  CBuf big;
  MakeFlat(big, 3000, 2000, 40, 80, 120);
  const std::string path = TempPath("big.png");
  ASSERT_EQ(big.SaveBuf(path.c_str(), nullptr, 72, "png"), 1);
  CBuf thumb;
  ASSERT_EQ(thumb.CreateThumbnail(path.c_str(), nullptr, nullptr, nullptr), 1);
  int w = 0, h = 0, bytes = 0;
  thumb.GetWHU(&w, &h, &bytes);
  EXPECT_EQ(w, 250);  // factor ceil(3000 / 256) = 12
  // 2000 / 12 is 166.67, so the expected height is not truncated.
  EXPECT_EQ(h, 167);
  EXPECT_EQ(bytes, 3);
  EXPECT_EQ(At(thumb, 100, 100), (Rgb{40, 80, 120}));

  // A small picture is read as it is.
  CBuf small;
  MakeFlat(small, 30, 20, 1, 2, 3);
  const std::string smallPath = TempPath("small.png");
  ASSERT_EQ(small.SaveBuf(smallPath.c_str(), nullptr, 72, "png"), 1);
  // The buffer still holds the 250 x 167 result, so this also checks that a new load replaces it.
  ASSERT_EQ(thumb.CreateThumbnail(smallPath.c_str(), nullptr, nullptr, nullptr), 1);
  thumb.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
}

TEST(CBufFile, DeepPicturesComeInAsTwentyFourBits) {
  // 48-bit colour and 16-bit grey keep the high byte of each sample.
  CBuf deep;
  ASSERT_TRUE(deep.Alloc(48, 3, 2));
  std::vector<uint16_t> samples(3 * 2 * 3);
  // Neighbouring samples differ in both bytes (0x1234, 0x2235, 0x3236), which exposes swapped
  // bytes or channels. From i = 15 the sum passes 16 bits and the cast wraps it to 0x0243.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(0x1234 + i * 0x1001);
  ASSERT_TRUE(deep.MergeMem(0, 0, reinterpret_cast<BYTE*>(samples.data()), 3, 2));
  const std::string path = TempPath("deep.png");
  ASSERT_EQ(deep.SaveBuf(path.c_str(), nullptr, 72, "png"), 1);
  CBuf back;
  ASSERT_EQ(back.Create(path.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
  const auto v = Pixels(back);
  ASSERT_EQ(v.size(), 18u);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], samples[i] >> 8) << i;

  CBuf grey;
  ASSERT_TRUE(grey.Alloc(16, 2, 1));
  // Scaling 0x10FF to eight bits with rounding would give 0x11; the expected 0x10 shows that the
  // low byte is simply dropped.
  uint16_t g[2] = {0xAB12, 0x10FF};
  ASSERT_TRUE(grey.MergeMem(0, 0, reinterpret_cast<BYTE*>(g), 2, 1));
  const std::string greyPath = TempPath("grey.png");
  ASSERT_EQ(grey.SaveBuf(greyPath.c_str(), nullptr, 72, "png"), 1);
  ASSERT_EQ(back.Create(greyPath.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Pixels(back), (std::vector<BYTE>{0xAB, 0xAB, 0xAB, 0x10, 0x10, 0x10}));
}

TEST(CBufFile, AlphaChannelBecomesTheMask) {
  HBUF32 rgba = nullptr;
  ASSERT_TRUE(buf32Alloc(&rgba, 32, 2, 1, 0, nullptr));
  const BYTE px[8] = {10, 20, 30, 0, 40, 50, 60, 255};
  ASSERT_TRUE(buf32MergeMem(rgba, 0, 0, px, 2, 1));
  const std::string path = TempPath("alpha.png");
  ASSERT_EQ(kfFileWriteBuffer(path.c_str(), KF_FORMAT_PNG, rgba, nullptr, IMGTYPE_RGBA32, 0, 0,
                              nullptr, nullptr), KF_OK);
  buf32Free(rgba);
  CBuf b;
  void* mask = nullptr;
  ASSERT_EQ(b.Create(path.c_str(), nullptr, nullptr, nullptr, &mask), 1);
  // The first pixel has alpha 0 yet keeps 10, 20, 30: colours are not multiplied by alpha.
  EXPECT_EQ(Pixels(b), (std::vector<BYTE>{10, 20, 30, 40, 50, 60}));
  ASSERT_NE(mask, nullptr);
  CBuf m(mask);
  // One byte per pixel, with the alpha values unchanged.
  EXPECT_EQ(Pixels(m), (std::vector<BYTE>{0, 255}));
}

namespace {

// The EXIF thumbnail of a file as exiftool reads it (empty: none, or no
// exiftool).
std::string ExifThumbnail(const std::string& path) {
  const std::string command = "exiftool -b -ThumbnailImage '" + path + "' 2>/dev/null";
  // JPEG data contains zero bytes, so each chunk is appended with its length and not as a C
  // string.
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace

TEST(CBufFile, JpegCarriesAThumbnailOfAtMost255Pixels) {
  // Without the tool ExifThumbnail answers empty, which would fail the JPEG cases and let the PNG
  // check pass for nothing.
  if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is missing";
  struct Case {
    int w, h, tw, th;
  };
  // The longer side is limited to 255 and the other follows, rounded down: 500 * 255 / 1000 =
  // 127.5 gives 127. Smaller pictures are not enlarged, and 2 * 255 / 3000 would give 0 but is
  // held at 1.
  for (const Case c : {Case{1000, 500, 255, 127}, Case{500, 1000, 127, 255},
                       Case{200, 100, 200, 100}, Case{3000, 2, 255, 1}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    CBuf b;
    Make24(b, c.w, c.h, [](int x, int y) { return Rgb{BYTE(x), BYTE(y), BYTE(x ^ y)}; });
    const std::string path = TempPath("with-thumbnail.jpg");
    ASSERT_EQ(b.SaveBuf(path.c_str(), nullptr, 300, "jpg"), 1);
    const std::string thumb = ExifThumbnail(path);
    ASSERT_FALSE(thumb.empty());
    const std::string thumbPath = TempPath("thumbnail-out.jpg");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read below.
    std::ofstream(thumbPath, std::ios::binary).write(thumb.data(), std::streamsize(thumb.size()));
    auto* info = static_cast<IMAGEFILEINFO*>(kfFileGetFileData(thumbPath.c_str(), nullptr));
    ASSERT_TRUE(info);
    // EXPECT rather than ASSERT, so a wrong size still reaches the call that frees the record.
    EXPECT_EQ(info->image.nWidth, c.tw);
    EXPECT_EQ(info->image.nHeight, c.th);
    k32FileFreeFileData(info);
    // The picture itself is whole beside it.
    CBuf back;
    ASSERT_EQ(back.Create(path.c_str(), nullptr, nullptr, nullptr, nullptr), 1);
    int w = 0, h = 0;
    ASSERT_TRUE(back.GetWHU(&w, &h, nullptr));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  // Formats that store no thumbnail get none.
  CBuf b;
  MakeFlat(b, 300, 300, 1, 2, 3);
  const std::string png = TempPath("no-thumbnail.png");
  ASSERT_EQ(b.SaveBuf(png.c_str(), nullptr, 72, "png"), 1);
  EXPECT_TRUE(ExifThumbnail(png).empty());
}
