// The crop tool's option block: read and written field by field at fixed
// offsets, refused at any other size.
#include <gtest/gtest.h>

#include <cstring>

#include "trimwiz/CropOption.h"

using namespace trimwiz;

namespace {

// Copies bytes instead of casting the address, since a BYTE buffer promises no alignment for T. T
// also sets how many bytes are written, so callers name it.
template <class T>
void Put(BYTE* b, size_t at, T v) {
  std::memcpy(b + at, &v, sizeof v);
}
template <class T>
T Get(const BYTE* b, size_t at) {
  T v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}

}  // namespace

// Neighbouring fields hold different values, so reading from the next offset would show up.
TEST(CropOption, ReadsEveryFieldAtItsOffset) {
  BYTE block[344] = {};
  Put<int32_t>(block, 0, 344);
  Put<int32_t>(block, 264, 2);
  Put<int32_t>(block, 268, 10);
  Put<int32_t>(block, 272, 20);
  Put<int32_t>(block, 276, 110);
  Put<int32_t>(block, 280, 70);
  Put<int32_t>(block, 284, 300);
  Put<int32_t>(block, 288, 150);
  Put<int32_t>(block, 292, 0);
  Put<double>(block, 296, 4.0);
  Put<double>(block, 304, 6.0);
  Put<int32_t>(block, 312, 3);
  Put<float>(block, 316, 0.5f);
  Put<float>(block, 320, 2.0f);
  Put<int32_t>(block, 324, 1);
  CropSettings s;
  ASSERT_TRUE(ReadCropOption(block, s));
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.rect.left, 10);
  EXPECT_EQ(s.rect.bottom, 70);
  EXPECT_EQ(s.resolutionX, 300);
  EXPECT_EQ(s.resolutionY, 150);
  EXPECT_EQ(s.printSizePages, 0);
  EXPECT_EQ(s.paperWidth, 4.0);
  EXPECT_EQ(s.paperHeight, 6.0);
  EXPECT_EQ(s.paperCode, 3);
  EXPECT_EQ(s.printScaleX, 0.5f);
  EXPECT_EQ(s.printScaleY, 2.0f);
  EXPECT_EQ(s.paperSource, 1);
}

TEST(CropOption, OtherSizesAndNullAreRefusedAndChangeNothing) {
  CropSettings s;
  s.rect = RECT{1, 2, 3, 4};
  BYTE block[344] = {};
  // 343 and 345 lie on either side of the accepted 344, so neither a smaller nor a larger size may
  // pass.
  for (int32_t size : {0, 288, 343, 345}) {
    Put<int32_t>(block, 0, size);
    EXPECT_FALSE(ReadCropOption(block, s)) << size;
  }
  EXPECT_FALSE(ReadCropOption(nullptr, s));
  EXPECT_FALSE(WriteCropOption(nullptr, s));
  EXPECT_EQ(s.rect.right, 3);
}

TEST(CropOption, WritesHeaderModeAndRectangleOnly) {
  BYTE block[344];
  // The filler makes untouched bytes recognisable; in a zeroed block, a stray write of zero would
  // go unnoticed.
  std::memset(block, 0xAB, sizeof block);
  CropSettings s;
  s.mode = 1;
  s.rect = RECT{5, 6, 7, 8};
  // If this were written, it would break the filler check that begins at 284.
  s.resolutionX = 999;
  ASSERT_TRUE(WriteCropOption(block, s));
  EXPECT_EQ(Get<int32_t>(block, 0), 344);
  EXPECT_STREQ(reinterpret_cast<const char*>(block + 4), "Zeltor.Crop");
  // Byte 263 is the last one before the mode, so the name's space must be cleared to its end, not
  // just past the text.
  EXPECT_EQ(block[4 + 259], 0);
  EXPECT_EQ(Get<int32_t>(block, 264), 1);
  // The rectangle starts at 268, so its fourth value, bottom, is at 268 + 3 * 4 = 280.
  EXPECT_EQ(Get<int32_t>(block, 280), 8);
  // The wizard's fields are never written back.
  for (size_t i = 284; i < 344; ++i) EXPECT_EQ(block[i], 0xAB) << i;
}
