/*
 * Checks the tile grid and the dirty-cell rendering on plain memory, with no window or plug-in.
 * One test compares cell sizes and pixel addresses of a 600 x 300 image in 256-pixel tiles. The
 * other counts effect calls as cells are marked, rendered, repeated and failed, each step building
 * on the flags the previous one left.
 */
#include <gtest/gtest.h>

#include "Dualview/RenderCache.h"

namespace {

TEST(RenderCache, GridCoversTheImageWithShorterLastCells) {
  RenderCache cache(600, 300, 3, 256, 256);
  ASSERT_EQ(2u, cache.Rows());
  ASSERT_EQ(3u, cache.Columns());
  // The last column is 600 - 512 = 88 wide and the last row 300 - 256 = 44 high.
  EXPECT_EQ(88, cache.At(0, 2).rect.right - cache.At(0, 2).rect.left);
  EXPECT_EQ(44, cache.At(1, 0).rect.bottom - cache.At(1, 0).rect.top);
  EXPECT_EQ(cache.Block() + 256 * 600 * 3 + 512 * 3, cache.At(1, 2).pixels);
  EXPECT_EQ(0, cache.At(1, 2).dirty);
}

TEST(RenderCache, OnlyDirtyCellsMeetingTheAreaAreRenderedOnce) {
  RenderCache image(600, 300, 3, 256, 256);
  RenderCache mask(600, 300, 1, 256, 256);
  int calls = 0;
  std::vector<RECT> seen;
  auto effect = [&](const RECT& r, BYTE* block, BYTE* maskBlock) {
    ++calls;
    seen.push_back(r);
    EXPECT_EQ(image.Block(), block);
    EXPECT_TRUE(maskBlock == nullptr || maskBlock == mask.Block());
    return true;
  };
  const RECT inside{10, 10, 100, 100};
  EXPECT_TRUE(RenderDirtyCells(image, &mask, inside, effect));
  EXPECT_EQ(0, calls);  // nothing dirty

  image.SetDirtyAll(1);
  mask.SetDirtyAll(1);
  EXPECT_TRUE(RenderDirtyCells(image, &mask, inside, effect));
  EXPECT_EQ(2, calls);  // the image cell, then its mask cell
  EXPECT_TRUE(RenderDirtyCells(image, &mask, inside, effect));
  EXPECT_EQ(2, calls);

  calls = 0;
  // 300 / 256 = 1 and 599 / 256 = 2 give the columns, 260 / 256 = 1 the row. These cells are still
  // dirty from the marking above.
  EXPECT_TRUE(RenderDirtyCells(image, nullptr, RECT{300, 260, 599, 299}, effect));
  EXPECT_EQ(2, calls);  // columns 1 and 2 of the bottom row
  // calls was reset but seen was not, so the new entries start at index 2.
  EXPECT_EQ(256, seen[2].left);
  EXPECT_EQ(512, seen[3].left);

  // A failing call makes the render fail; the cell is still clean after.
  image.SetDirtyAll(1);
  EXPECT_FALSE(RenderDirtyCells(image, nullptr, inside, [](const RECT&, BYTE*, BYTE*) { return false; }));
  calls = 0;
  EXPECT_TRUE(RenderDirtyCells(image, nullptr, inside, effect));
  EXPECT_EQ(0, calls);
}

}  // namespace
