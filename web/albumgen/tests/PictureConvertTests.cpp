/*
 * Exercises the picture code on real JPEG files made in temporary folders. The size arithmetic is
 * checked alone first, then whole conversions with and without a byte limit, then the texture name
 * filter and previews. Conversions report problems through a callback that collects message ids,
 * so the tests can tell a quiet success from a reported failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AlbumTestSupport.h"
#include "albumgen/AlbumTextIds.h"
#include "albumgen/PictureConvert.h"

namespace fs = std::filesystem;
using namespace albumgen;

using albumtest::MakeJpeg;

TEST(PictureConvert, ScaledSizes) {
  struct Case { int w, h, side; bool same; int ow, oh; };
  // Without the same flag the longer side becomes the limit and the other is cut to a whole
  // number: 2000 * 640 / 3000 = 426.67 gives 426. Smaller pictures are not enlarged, and side 0
  // means no limit. With the flag the height becomes the limit: 3000 * 120 / 2000 = 180.
  const Case cases[] = {
      {3000, 2000, 640, false, 640, 426}, {2000, 3000, 640, false, 426, 640},
      {500, 400, 640, false, 500, 400},   {3000, 2000, 0, false, 3000, 2000},
      {3000, 2000, 120, true, 180, 120},  {100, 150, 120, true, 80, 120},
      {1000, 1000, 640, false, 640, 640},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    ScaledSize(c.w, c.h, c.side, c.same, w, h);
    EXPECT_EQ(w, c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.oh) << c.w << "x" << c.h;
  }
}

TEST(PictureConvert, LargePhotoBecomesAnAlbumPictureWithinItsByteLimit) {
  albumtest::TempFolder t;
  const std::string source = (t / "big.jpg").string();
  ASSERT_TRUE(MakeJpeg(source, 3000, 2000));
  std::vector<unsigned> messages;
  auto note = [&](unsigned id, const std::string&) { messages.push_back(id); };
  const std::string target = (t / "small.jpg").string();
  ASSERT_TRUE(ConvertPicture(source, target, 640, 0, false, note));
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPictureSize(target, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 426);
  const auto unlimited = fs::file_size(target);
  // Two thirds of the unlimited size cannot be met by the first result, so this call must compress
  // harder.
  ASSERT_TRUE(ConvertPicture(source, target, 640, static_cast<int64_t>(unlimited * 2 / 3), false, note));
  EXPECT_LE(fs::file_size(target), unlimited * 2 / 3);
  // A limit no quality reaches: the lowest tried quality is kept, no error.
  ASSERT_TRUE(ConvertPicture(source, target, 640, 1000, false, note));
  EXPECT_GT(fs::file_size(target), 1000u);
  EXPECT_TRUE(messages.empty());

  EXPECT_FALSE(ConvertPicture((t / "missing.jpg").string(), target, 640, 0, false, note));
  std::ofstream(t / "junk.jpg") << "not a picture";
  EXPECT_FALSE(ConvertPicture((t / "junk.jpg").string(), target, 640, 0, false, note));
  // The three successful conversions added no message, so both come from the two failed calls.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], kTextCannotRead);
}

TEST(PictureConvert, TexturePreviewsAndTypes) {
  for (const char* yes : {"a.jpg", "b.JPEG", "/x/c.Gif"}) EXPECT_TRUE(IsTextureFile(yes)) << yes;
  for (const char* no : {"a.png", "b.bmp", "jpg", "/x.jpg/c", ""}) EXPECT_FALSE(IsTextureFile(no)) << no;

  // A preview keeps the picture's proportions inside the box and its colours.
  albumtest::TempFolder t;
  const std::string source = (t / "wall.jpg").string();
  ASSERT_TRUE(MakeJpeg(source, 800, 200));
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPreviewPicture(source, 60, 40, rgb, w, h));
  EXPECT_LE(w, 120);  // JPEG decoding scales by eighths: at most twice the box
  // The source is 4:1; at one eighth, for example, 800x200 becomes 100x25, which meets both
  // checks.
  EXPECT_EQ(w, 4 * h);
  ASSERT_EQ(rgb.size(), static_cast<size_t>(w) * h * 3);
  // A buffer of nothing but zeros would mean the pixels were never filled in.
  EXPECT_NE(std::count(rgb.begin(), rgb.end(), uint8_t{0}), static_cast<long>(rgb.size()));
  std::ofstream(t / "junk.gif") << "not a picture";
  EXPECT_FALSE(ReadPreviewPicture((t / "junk.gif").string(), 60, 40, rgb, w, h));
  EXPECT_FALSE(ReadPreviewPicture((t / "missing.jpg").string(), 60, 40, rgb, w, h));
}
