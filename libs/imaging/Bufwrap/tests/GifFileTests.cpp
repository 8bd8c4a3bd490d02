/*
 * Writes a tiny indexed GIF with the codec, then reads it through CBuf::Create and directly
 * through CGifImageFile. The two report success differently: Create answers 1, fnReadFrameImage
 * answers 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "Bufwrap/CGifImageFile.h"
#include "KSSGifsa/KSSGifsa.h"
#include "TestBuffers.h"
#include "k32Base/k32Palette.h"

using namespace bufwrap::test;

namespace {

// A 3 x 2 GIF of four colours whose colour 1 is transparent.
std::string WriteGif(const char* name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  HBUF32 indexed = nullptr;
  // EXPECT is used here because ASSERT only works in functions that return void.
  EXPECT_TRUE(buf32Alloc(&indexed, 8, 3, 2, 0, nullptr));
  const BYTE pixels[6] = {0, 1, 2, 3, 1, 0};
  EXPECT_TRUE(buf32MergeMem(indexed, 0, 0, pixels, 3, 2));
  const COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 9, 9)};
  HPALETTE palette = pal32Create(colours, 4);
  FORMATIOPARAM param{};
  // The record starts zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(param.szPath, path.c_str(), sizeof(param.szPath) - 1);
  param.nTransparent = 1;
  EXPECT_GT(GifAction(GIFACTION_WRITE, indexed, palette, &param, nullptr), 0);
  pal32Delete(palette);
  buf32Free(indexed);
  return path;
}

}  // namespace

TEST(CBufGif, FirstFrameWithTransparencyMask) {
  // The upper-case extension must be accepted too.
  const std::string path = WriteGif("photo.GIF");
  CBuf b;
  void* mask = nullptr;
  ASSERT_EQ(b.Create(path.c_str(), nullptr, nullptr, nullptr, &mask), 1);
  // Transparent pixels keep their palette colour, green; only the mask marks them.
  EXPECT_EQ(Pixels(b), (std::vector<BYTE>{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 0, 255, 0, 255, 0, 0}));
  ASSERT_NE(mask, nullptr);
  CBuf m(mask);
  // Indices 0 1 2 3 1 0 give mask 0 wherever the index is 1, and 255 elsewhere.
  EXPECT_EQ(Pixels(m), (std::vector<BYTE>{255, 0, 255, 255, 0, 255}));
}

TEST(CBufGif, ReaderRefusesOtherNames) {
  const std::string path = WriteGif("frame.gif");
  void* image = nullptr;
  CGifImageFile other("frame.png");
  EXPECT_NE(other.fnReadFrameImage(0, &image, nullptr), 0);
  CGifImageFile none(nullptr);
  EXPECT_NE(none.fnReadFrameImage(0, &image, nullptr), 0);
  CGifImageFile gif(path.c_str());
  ASSERT_EQ(gif.fnReadFrameImage(0, &image, nullptr), 0);
  CBuf b(image);
  int w = 0, h = 0;
  b.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
}
