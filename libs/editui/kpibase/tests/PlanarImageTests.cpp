// Planar images: blending, mirrored addressing, the Laplacian operators, the
// conversions to and from buffers, and padded rows that own or borrow memory.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TestBuffer.h"
#include "k32Base/k32Base.h"
#include "kpibase/ImageBase.h"

namespace {

void Fill(CImageBase& image, unsigned char value) {
  for (int y = 0; y < image.GetHeight(); ++y)
    std::fill_n(image.GetPointAddr(0, y), image.GetWidth() * image.GetBytesPerPixel(), value);
}

TEST(PlanarImage, MergeClampsAlphaAndRefusesOtherShapes) {
  struct Case {
    double alpha;
    unsigned char expected;
  } const cases[] = {
      {1.5, 200}, {1.0, 200}, {0.5, 150}, {0.25, 125}, {0.0, 100}, {-2.0, 100},
      {std::numeric_limits<double>::quiet_NaN(), 100},
  };
  for (const Case& c : cases) {
    CImageBase self, other;
    ASSERT_EQ(self.Alloc(4, 3, 3), 1);
    ASSERT_EQ(other.Alloc(4, 3, 3), 1);
    Fill(self, 100);
    Fill(other, 200);
    EXPECT_EQ(self.Merge(other, c.alpha), 1);
    EXPECT_EQ(*self.GetPointAddr(3, 2), c.expected) << "alpha " << c.alpha;
  }
  CImageBase a, lower, narrowPixels;
  ASSERT_EQ(a.Alloc(4, 3, 3), 1);
  ASSERT_EQ(lower.Alloc(4, 2, 3), 1);
  ASSERT_EQ(narrowPixels.Alloc(4, 3, 1), 1);
  EXPECT_EQ(a.Merge(lower, 0.5), 0);
  // Rows of one byte a pixel are shorter than this image's rows.
  EXPECT_EQ(a.Merge(narrowPixels, 0.5), 0);
}

TEST(PlanarImage, AddressesAreCheckedAndMirrored) {
  CdbImage image;
  ASSERT_EQ(image.Alloc(5, 4, 1), 1);
  EXPECT_EQ(image.GetPointAddr2(-1, 0), image.GetPointAddr(1, 0));
  EXPECT_EQ(image.GetPointAddr2(5, 0), image.GetPointAddr(4, 0));
  EXPECT_EQ(image.GetPointAddr2(2, -3), image.GetPointAddr(2, 3));
  EXPECT_EQ(image.GetPointAddr2(0, 4), image.GetPointAddr(0, 3));
  EXPECT_EQ(image.GetPointAddr2(10, 0), nullptr);  // beyond one mirror
  EXPECT_EQ(image.GetPointAddr2(0, -4), nullptr);
  EXPECT_EQ(image.GetPointAddr(0, 4), nullptr);

  CImageBase bytes;
  ASSERT_EQ(bytes.Alloc(5, 4, 3), 1);
  EXPECT_NE(bytes.GetPointAddr(5, 3), nullptr);  // end of the last row
  EXPECT_EQ(bytes.GetPointAddr(6, 0), nullptr);
  EXPECT_EQ(bytes.GetPointAddr(0, 4), nullptr);
  EXPECT_EQ(bytes.GetPointAddr(-1, 0), nullptr);
  CImageBase empty;
  EXPECT_EQ(empty.GetPointAddr(0, 0), nullptr);
}

TEST(PlanarImage, LaplacianOperators) {
  CdbImage image;
  ASSERT_EQ(image.Alloc(3, 3, 1), 1);
  for (int i = 0; i < 9; ++i) image.GetMem()[i] = 0.5;
  EXPECT_DOUBLE_EQ(image.Diff_Laplacian(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(image.Diff_NineNeighbor(2, 2), 0.0);
  *image.GetPointAddr(1, 1) = 1.5;  // one bright sample
  EXPECT_DOUBLE_EQ(image.Diff_Laplacian(1, 1), -4.0);
  EXPECT_DOUBLE_EQ(image.Diff_Laplacian(0, 1), 2.0);  // the mirror reads it twice
  EXPECT_DOUBLE_EQ(image.Diff_NineNeighbor(1, 1), -4.0 * 0.33333333333333337 - 4.0 * 0.3333333333333333);
  // At a corner every diagonal neighbour mirrors onto the bright sample.
  EXPECT_DOUBLE_EQ(image.Diff_NineNeighbor(0, 0), 4.0 * 0.33333333333333337);
}

TEST(PlanarImage, DoubleSamplesToAndFromBuffers) {
  TestBuffer grey(8, 6, 1);
  ASSERT_NE(grey.h, nullptr);
  CdbImage image;
  ASSERT_EQ(image.Alloc(6, 1, 1), 1);
  const double samples[] = {1.0, 0.5, -0.2, 2.0, std::numeric_limits<double>::quiet_NaN(), 0.0};
  std::copy(std::begin(samples), std::end(samples), image.GetMem());
  ASSERT_EQ(image.MergeToBuf(grey.h), 1);
  BYTE row[6] = {};
  ASSERT_TRUE(buf32Line(grey.h, 0, BUF32_LINE_READ, row));
  const BYTE expected[] = {255, 128, 0, 255, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(row), std::end(row), std::begin(expected)));

  CdbImage back;
  ASSERT_EQ(back.AllocByBuf(grey.h), 1);
  EXPECT_EQ(back.GetBytesPerPixel(), 1);
  EXPECT_DOUBLE_EQ(back.GetMem()[0], 1.0);
  EXPECT_NEAR(back.GetMem()[1], 128.0 / 255.0, 1e-12);

  // A buffer of another size is not written.
  TestBuffer other(8, 5, 1);
  EXPECT_EQ(image.MergeToBuf(other.h), 0);
  EXPECT_EQ(image.AllocByBuf(nullptr), 0);
}

TEST(PlanarImage, BytesToAndFromBuffers) {
  TestBuffer colour(24, 7, 5);
  BYTE rgb[3] = {10, 20, 30};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) buf32MergeMem(colour.h, x, y, rgb, 1, 1);
  CImageBase image;
  ASSERT_EQ(image.AllocByBuf(colour.h), 1);
  EXPECT_EQ(image.GetBytesPerLine(), 21);
  EXPECT_EQ(image.GetPointAddr(6, 4)[2], 30);
  *image.GetPointAddr(0, 0) = 99;
  ASSERT_EQ(image.MergeToBuf(colour.h), 1);
  EXPECT_EQ(*buf32PointAddr(colour.h, 0, 0), 99);
}

TEST(PlanarImage, PaddedRowsOwnOrBorrowTheirMemory) {
  CIppImage_16u_C3 image;
  ASSERT_EQ(image.Alloc(5, 3, 6), 1);
  EXPECT_GE(image.GetBytesPerLine(), 30);
  EXPECT_EQ(image.GetBytesPerLine() % 32, 0);
  image.GetMem()[0] = 0xBEEF;
  *reinterpret_cast<unsigned short*>(image.GetPointAddr(4, 2)) = 0x1234;

  CIppImage_16u_C3 copy;
  ASSERT_EQ(copy.Alloc(2, 2, 6), 1);  // rows held before are released by Clone
  ASSERT_EQ(copy.Clone(image), 1);
  EXPECT_EQ(copy.GetWidth(), 5);
  EXPECT_EQ(copy.GetMem()[0], 0xBEEF);
  EXPECT_EQ(*reinterpret_cast<unsigned short*>(copy.GetPointAddr(4, 2)), 0x1234);

  // Borrowed rows are never released by the image (the sanitizer would
  // report freeing the stack).
  short borrowed[2 * 4] = {};
  {
    CIppImage_16s_C1 view;
    view.AttachMem(borrowed, 2, 4, 2, 4);
    EXPECT_EQ(view.OwnsMemory(), 0);
    view.Free();
  }
  CIppImage_16s_C1 owner;
  ASSERT_EQ(owner.Alloc(3, 3, 2), 1);
  void* rows = owner.DetachMem();
  EXPECT_EQ(owner.GetWidth(), 0);
  EXPECT_EQ(owner.GetMem(), nullptr);
  std::free(rows);  // handed back: now the caller's

  CIppImage_8u_C1 huge;
  EXPECT_EQ(huge.Alloc(std::numeric_limits<int>::max(), 4, 1), 0);
  CImageBase tooBig;
  EXPECT_EQ(tooBig.Alloc(1 << 30, 2, 4), 0);  // a row beyond the 32-bit line step
  EXPECT_EQ(tooBig.GetMem(), nullptr);
}

}  // namespace
