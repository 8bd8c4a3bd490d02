/*
 * Pins the arithmetic and edge cases of the DIB helpers: fitting rectangles, splitting delimited
 * text, deriving file names, moving bytes between vectors and global blocks, and locating pixels
 * behind a header. The cases run on literals and in-memory blocks, so no picture file is needed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "appcommon/DibHelpers.h"

TEST(DibHelpers, FitRectKeepsTheAspect) {
  RECT out;
  // Width limits: 300 * 100 / 400 = 75 high, leaving 25 spare; half, cut to 12, gives top 12 and
  // bottom 87.
  FitRectKeepAspect(&out, RECT{0, 0, 400, 300}, RECT{0, 0, 100, 100});
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, 12);
  EXPECT_EQ(out.right, 100);
  EXPECT_EQ(out.bottom, 87);
  FitRectKeepAspect(&out, RECT{0, 0, 300, 400}, RECT{10, 10, 110, 110});
  EXPECT_EQ(out.left, 22);
  EXPECT_EQ(out.right - out.left, 75);
  FitRectKeepAspect(&out, RECT{0, 0, 5, 0}, RECT{0, 0, 100, 100});  // height 0 counts as 1
  EXPECT_EQ(out.right - out.left, 100);
  EXPECT_EQ(out.bottom - out.top, 20);
}

TEST(DibHelpers, DelimitedListsAndNames) {
  std::vector<std::string> out;
  EXPECT_EQ(SplitDelimited("a|b||", 5, out, '|'), 2);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  out.clear();
  // Only a token closed by the delimiter counts, so the trailing "b" is dropped.
  EXPECT_EQ(SplitDelimited("a|b", 3, out, '|'), 1);
  const char multi[] = "/p\0x.jpg\0y.jpg\0\0";
  out.clear();
  // The literal's implicit terminator is left out of the length.
  EXPECT_EQ(SplitDelimited(multi, sizeof multi - 1, out, '\0'), 3);
  EXPECT_EQ(MakeVariantFileName("/p/x.jpg", "s_", "_1"), "/p/s_x_1.jpg");
  EXPECT_EQ(MakeVariantFileName("/p/x", "s_", "_1"), "/p/s_x_1");
  EXPECT_EQ(MakeVariantFileName("x.tif", "", "-small"), "x-small.tif");
  EXPECT_TRUE(IsAsciiString("plain"));
  EXPECT_FALSE(IsAsciiString("caf\xc3\xa9"));
}

TEST(DibHelpers, MemoryBlocksAndDibAddresses) {
  EXPECT_EQ(DuplicateGlobal(nullptr, 4), nullptr);
  std::vector<uint8_t> heap{1, 2, 3, 4, 5};
  HGLOBAL g = nullptr;
  HeapToGlobal(heap, &g);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(heap.empty());
  EXPECT_EQ(DuplicateGlobal(g, 0), nullptr);
  HGLOBAL copy = DuplicateGlobal(g, 3);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, "\1\2\3", 3), 0);
  FreeGlobal(copy);
  GlobalToHeap(g, heap);
  ASSERT_GE(heap.size(), 5u);
  EXPECT_EQ(heap[4], 5);

  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 7;
  h.biHeight = -9;
  int size[2];
  EXPECT_EQ(GetDibSize(&h, size), 1);
  EXPECT_EQ(size[0], 7);
  // The sign of the height is kept, not made absolute.
  EXPECT_EQ(size[1], -9);
  EXPECT_EQ(GetDibSize(nullptr, size), 0);
  const auto* base = reinterpret_cast<const BYTE*>(&h);
  // Offset is the 40-byte header plus 4 bytes per palette entry: 8 bits give 40 + 256 * 4 = 1064;
  // 24 and 32 bits have no palette.
  for (auto [bits, offset] : {std::pair{1, 48}, {4, 104}, {8, 1064}, {24, 40}, {32, 40}}) {
    h.biBitCount = static_cast<WORD>(bits);
    EXPECT_EQ(GetDibBits(&h) - base, offset) << bits;
  }
}
