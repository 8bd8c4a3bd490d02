#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "AlbumTestSupport.h"
#include "albumgen/AlbumTextIds.h"
#include "albumgen/PictureConvert.h"

namespace fs = std::filesystem;
using namespace albumgen;

using albumtest::MakeJpeg;

TEST(PictureConvert, ScaledSizes) {
  struct Case { int w, h, side; bool same; int ow, oh; };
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
  ASSERT_TRUE(ConvertPicture(source, target, 640, static_cast<int64_t>(unlimited * 2 / 3), false, note));
  EXPECT_LE(fs::file_size(target), unlimited * 2 / 3);
  // A limit no quality reaches: the lowest tried quality is kept, no error.
  ASSERT_TRUE(ConvertPicture(source, target, 640, 1000, false, note));
  EXPECT_GT(fs::file_size(target), 1000u);
  EXPECT_TRUE(messages.empty());

  EXPECT_FALSE(ConvertPicture((t / "missing.jpg").string(), target, 640, 0, false, note));
  std::ofstream(t / "junk.jpg") << "not a picture";
  EXPECT_FALSE(ConvertPicture((t / "junk.jpg").string(), target, 640, 0, false, note));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], kTextCannotRead);
}
