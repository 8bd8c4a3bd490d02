/*
 * Exercises CBuf, the owner of a buffer handle, from allocation through pixel access, geometry,
 * statistics, drawing and rotation. Most tests fill a small picture with MakeFlat or Make24, call
 * one operation and read the result back through GetWHU, At, Pixels or GetMem. Handle comparisons
 * show whether an operation kept the buffer or replaced it. Ownership runs through all of it: the
 * destructor frees whatever handle the object holds at that moment.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Bufwrap/CBuf.h"
#include "TestBuffers.h"

using namespace bufwrap::test;
using Rgb = std::array<BYTE, 3>;

TEST(CBufOwnership, FreeOfEmptyAndTwiceSucceeds) {
  CBuf b;
  EXPECT_EQ(b.Free(), 1);
  ASSERT_TRUE(b.Alloc(24, 4, 4));
  EXPECT_TRUE(b.IsValid());
  EXPECT_NE(b.Free(), 0);
  // Succeeds only if the first Free also cleared the handle; an empty object reports 1.
  EXPECT_EQ(b.Free(), 1);
  EXPECT_FALSE(b.IsValid());
}

TEST(CBufOwnership, AttachingNeitherFreesNorCopiesTheOldHandle) {
  HBUF32 first = nullptr, second = nullptr;
  ASSERT_TRUE(buf32Alloc(&first, 24, 2, 2, 0, nullptr));
  ASSERT_TRUE(buf32Alloc(&second, 8, 2, 2, 0, nullptr));
  {
    CBuf b(first);
    b = second;  // `first` stays allocated and is no longer the object's
    EXPECT_EQ(b.GetBuffer(), second);
  }  // the destructor frees `second`
  // Still allocated because assignment just replaced the handle; the test has to free it by hand
  // below.
  EXPECT_TRUE(buf32CheckValid(first));
  EXPECT_FALSE(buf32CheckValid(second));
  buf32Free(first);
}

TEST(CBufOwnership, CopiedHandleIsSharedAndOneSideDetaches) {
  CBuf a;
  ASSERT_TRUE(a.Alloc(24, 2, 2));
  {
    CBuf b;
    b = a;
    EXPECT_EQ(b.GetBuffer(), a.GetBuffer());
    // Both objects hold one handle. Without this detach, b's destructor would free the buffer that
    // a still uses.
    b = nullptr;
  }
  EXPECT_TRUE(a.IsValid());
}

TEST(CBufInfo, ImageTypeByDepth) {
  const struct {
    int bits;
    int type;
  } cases[] = {{1, 64}, {8, 4}, {16, 256}, {24, 2}, {32, 1}, {48, 8192}};
  for (const auto& c : cases) {
    CBuf b;
    ASSERT_TRUE(b.Alloc(c.bits, 3, 3)) << c.bits;
    // The type follows from the bit depth alone, as nothing else is set on these buffers.
    EXPECT_EQ(b.m_fnGetImageType(), c.type) << c.bits;
  }
  CBuf empty;
  // No buffer gives -1 rather than a type.
  EXPECT_EQ(empty.m_fnGetImageType(), -1);
}

TEST(CBufInfo, ConvertToOwnTypeKeepsTheBuffer) {
  CBuf b;
  MakeFlat(b, 3, 2, 1, 2, 3);
  void* before = b.GetBuffer();
  // Type 2 is what a 24-bit buffer already reports, so the call succeeds without making a new one.
  EXPECT_EQ(b.ConvertToImageType(2, nullptr), 1);
  EXPECT_EQ(b.GetBuffer(), before);
  // A real conversion replaces the picture.
  EXPECT_EQ(b.ConvertToImageType(32, nullptr), 1);
  // Type 32 was requested but 4 is reported, since the type is worked out again from the depth.
  EXPECT_EQ(b.m_fnGetImageType(), 4);  // 8 bits a pixel
}

TEST(CBufPixels, GetMemWholeAndRectangle) {
  CBuf b;
  Make24(b, 4, 3, [](int x, int y) { return Rgb{BYTE(x), BYTE(y), BYTE(x + y)}; });
  std::vector<BYTE> whole(4 * 3 * 3);
  ASSERT_TRUE(b.GetMem(nullptr, whole.data()));
  // Copied rows are packed without padding: pixel (3, 2) of a 4-wide picture starts at (2 x 4 + 3)
  // x 3 = 33.
  EXPECT_EQ(whole[(2 * 4 + 3) * 3], 3);
  EXPECT_EQ(whole[(2 * 4 + 3) * 3 + 1], 2);
  RECT r{1, 1, 3, 2};
  std::vector<BYTE> part(2 * 1 * 3);
  ASSERT_TRUE(b.GetMem(&r, part.data()));
  // Right and bottom are exclusive, so the rectangle holds just pixels (1, 1) and (2, 1).
  EXPECT_EQ((std::vector<BYTE>{1, 1, 2, 2, 1, 3}), part);
}

TEST(CBufPixels, FillSetsEveryPixel) {
  CBuf b;
  ASSERT_TRUE(b.Alloc(24, 5, 4));
  BYTE colour[3] = {9, 8, 7};
  EXPECT_EQ(b.Fill(colour), 1);
  const auto v = Pixels(b);
  // Compares whole pixels, so swapped channels would fail as well as missed pixels.
  for (size_t i = 0; i < v.size(); i += 3) ASSERT_EQ((Rgb{v[i], v[i + 1], v[i + 2]}), (Rgb{9, 8, 7}));
}

TEST(CBufPixels, ForwardedAllocationsAddressesAndMaskedMerges) {
  CBuf strip;
  EXPECT_TRUE(strip.AllocRStrip(24, 4, 2, 0));
  EXPECT_TRUE(strip.ReAlloc(3));
  int w = 0, h = 0;
  ASSERT_TRUE(strip.GetWHU(&w, &h, nullptr));
  EXPECT_EQ(h, 3);

  CBuf src, dst, mask;
  Make24(src, 2, 1, [](int x, int) { return Rgb{BYTE(10 + x), 20, 30}; });
  MakeFlat(dst, 3, 1, 0, 0, 0);
  ASSERT_TRUE(mask.AllocOneColor(8, 2, 1, 255));
  EXPECT_TRUE(src.i32MergeBuf(1, 0, &mask, &dst, nullptr, 0, 0));
  // Offset 1 leaves the first target pixel black; mask value 255 copies the other two unchanged.
  EXPECT_EQ(Pixels(dst), (std::vector<BYTE>{0, 0, 0, 10, 20, 30, 11, 20, 30}));
  BYTE ram[6] = {};
  EXPECT_TRUE(src.MergeBufToRam(ram, 2, 1, 0, 0, 0, nullptr, nullptr, 0, 0));
  // Byte 3 is the first channel of the second pixel, 10 + 1.
  EXPECT_EQ(ram[3], 11);

  BYTE *pixel = nullptr, *row = nullptr;
  int step = 0, line = 0, left = 0;
  void* block = nullptr;
  ASSERT_TRUE(dst.PointAdd(2, 0, &pixel, &row, &step, &line));
  // Pixel 2 lies 2 x 3 bytes into its row, and a line of three pixels is 9 bytes with no padding.
  EXPECT_EQ(pixel, row + 6);
  EXPECT_EQ(line, 9);
  ASSERT_TRUE(dst.GetMemSpace(1, 0, &block, &pixel, &left));
  // Bytes from x = 1 to the end of the row: two pixels of three.
  EXPECT_EQ(left, 6);

  CBuf empty;
  // The casts choose between the CBuf and raw handle overloads. An empty source or a null target
  // must give 0.
  EXPECT_EQ(empty.i32MergeBuf(0, 0, static_cast<CBuf*>(nullptr), &dst, nullptr, 0, 0), 0);
  EXPECT_EQ(src.i32MergeBuf(0, 0, static_cast<void*>(nullptr), nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(empty.MergeBufToRam(ram, 2, 1, 0, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(src.MergeBufToRam(nullptr, 2, 1, 0, 0, 0, nullptr, nullptr, 0, 0), 0);
}

TEST(CBufGeometry, ResizeFitKeepsAspect) {
  const struct {
    int w, h, boxW, boxH, ew, eh;
  } cases[] = {{400, 300, 200, 200, 200, 150}, {300, 400, 200, 200, 150, 200},
               {100, 100, 50, 80, 50, 50}, {10, 3, 4, 4, 4, 2}};
  for (const auto& c : cases) {
    CBuf b, out;
    MakeFlat(b, c.w, c.h, 50, 60, 70);
    ASSERT_TRUE(b.ResizeFit(c.boxW, c.boxH, &out, 2, 1)) << c.w << "x" << c.h;
    int w = 0, h = 0;
    out.GetWHU(&w, &h, nullptr);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
    EXPECT_EQ(At(out, 0, 0), (Rgb{50, 60, 70}));
  }
}

TEST(CBufGeometry, ResizeInPlaceAndOneColour) {
  CBuf b;
  MakeFlat(b, 8, 6, 1, 2, 3);
  // Without a destination the object's own picture is replaced.
  ASSERT_EQ(b.Resize(4, 3, 2, 1), 1);
  int w = 0, h = 0;
  b.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);

  CBuf one, out;
  ASSERT_TRUE(one.AllocOneColor(24, 10, 10, RGB(4, 5, 6)));
  ASSERT_EQ(one.Resize(3, 7, &out, 2, 1), 1);
  BUFINFO info{};
  ASSERT_TRUE(out.GetInfo(&info));
  // Resizing a one-colour buffer keeps it a one-colour buffer, and At still reads its colour.
  EXPECT_TRUE(info.oneColor);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 7);
  EXPECT_EQ(At(out, 2, 6), (Rgb{4, 5, 6}));
  // A failed resize leaves no buffer in the destination.
  CBuf failed;
  EXPECT_EQ(b.Resize(0, 5, &failed, 2, 1), 0);
  EXPECT_FALSE(failed.IsValid());
}

TEST(CBufGeometry, CropClipsAndIgnoresEmptyRectangles) {
  CBuf b;
  Make24(b, 6, 4, [](int x, int y) { return Rgb{BYTE(x), BYTE(y), 0}; });
  void* before = b.GetBuffer();
  // Left equals right, so the rectangle is empty: success is reported and the buffer stays the
  // same.
  EXPECT_EQ(b.Crop(RECT{3, 3, 3, 5}), 1);
  EXPECT_EQ(b.GetBuffer(), before);
  // Clipped to columns 4..5 and rows 0..1, which makes old pixel (4, 1) the new (0, 1).
  EXPECT_EQ(b.Crop(RECT{4, -2, 10, 2}), 1);
  int w = 0, h = 0;
  b.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(At(b, 0, 1), (Rgb{4, 1, 0}));
}

TEST(CBufStatistics, IntensityAverages) {
  CBuf grey;
  MakeFlat(grey, 7, 5, 90, 90, 90);
  double average = -1;
  EXPECT_EQ(grey.GetIntensityAverage(&average), 1);
  EXPECT_NEAR(average, 90.0, 1e-9);

  CBuf halves;
  Make24(halves, 4, 2, [](int x, int) { return x < 2 ? Rgb{0, 0, 0} : Rgb{30, 60, 90}; });
  EXPECT_EQ(halves.GetBlockIntensityAverage(&average, RECT{2, 0, 4, 2}), 1);
  // (30 + 60 + 90) / 3 = 60, the plain mean of the channels.
  EXPECT_NEAR(average, 60.0, 1e-9);
  EXPECT_EQ(halves.GetBlockIntensityAverage(&average, RECT{1, 0, 3, 1}), 1);
  // One black column and one of intensity 60 average to 30.
  EXPECT_NEAR(average, 30.0, 1e-9);

  CBuf eight;
  ASSERT_TRUE(eight.Alloc(8, 3, 3));
  EXPECT_EQ(eight.GetIntensityAverage(&average), 1);
  EXPECT_EQ(average, 0.0);

  CBuf empty;
  // Preset to a nonzero value to prove that the output is set to 0 even when the call fails.
  average = 5;
  EXPECT_EQ(empty.GetIntensityAverage(&average), 0);
  EXPECT_EQ(average, 0.0);
}

TEST(CBufStatistics, AdjustGlobalIntensity) {
  const struct {
    Rgb in;
    double factor;
    Rgb out;
  } cases[] = {{{100, 100, 100}, 2.0, {200, 200, 200}},
               {{200, 200, 200}, 2.0, {255, 255, 255}},
               {{100, 50, 20}, 0.5, {72, 22, 0}},
               {{10, 20, 30}, 1.0, {10, 20, 30}}};
  for (const auto& c : cases) {
    CBuf b;
    MakeFlat(b, 2, 2, c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(b.AdjustGlobalIntensity(c.factor), 1);
    EXPECT_EQ(At(b, 1, 1), c.out) << int(c.in[0]) << " x " << c.factor;
  }
}

TEST(CBufDrawing, HorizontalAndVerticalLinesOnly) {
  CBuf b;
  MakeFlat(b, 10, 12, 0, 0, 0);
  // Drawn upwards, with both ends included: rows 2..9 give the 8 pixels counted below.
  b._DrawHVLine(5, 9, 5, 2, RGB(1, 2, 3));
  b._DrawHVLine(0, 0, 3, 3, RGB(9, 9, 9));  // diagonal: nothing
  b._DrawHVLine(8, 11, 20, 11, RGB(7, 7, 7));  // runs past the edge: clipped
  int set = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 10; ++x) {
      const Rgb p = At(b, x, y);
      if (p == Rgb{1, 2, 3}) {
        EXPECT_EQ(x, 5);
        EXPECT_TRUE(y >= 2 && y <= 9);
        ++set;
      }
      EXPECT_NE(p, (Rgb{9, 9, 9}));
    }
  EXPECT_EQ(set, 8);
  EXPECT_EQ(At(b, 9, 11), (Rgb{7, 7, 7}));
}

TEST(CBufRotation, ZeroLeavesTheDestinationAndQuarterTurnsSwapSides) {
  CBuf b, out;
  Make24(b, 3, 2, [](int x, int y) { return Rgb{BYTE(y * 3 + x + 1), 0, 0}; });
  EXPECT_EQ(b.Rotate(&out, 0.0), 1);
  EXPECT_EQ(b.Rotate(&out, 360.0), 1);
  // Whole turns report success but write no destination, so callers must not expect a copy.
  EXPECT_FALSE(out.IsValid());
  ASSERT_EQ(b.Rotate(&out, 90.0), 1);
  int w = 0, h = 0;
  out.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  // The source rows are 1 2 3 and 4 5 6; finding 4 at the top left means the turn is clockwise.
  EXPECT_EQ(At(out, 0, 0)[0], 4);  // the source's bottom-left pixel
}

TEST(CBufRotation, QuickRotateKeepsTheSourceSize) {
  CBuf b, out;
  MakeFlat(b, 100, 50, 80, 90, 100);
  ASSERT_EQ(b.QuickRotate(&out, 45.0), 1);
  int w = 0, h = 0;
  out.GetWHU(&w, &h, nullptr);
  // The output keeps 100 x 50 instead of growing to hold the turned picture; only the centre is
  // sure to show source colour.
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(At(out, 50, 25), (Rgb{80, 90, 100}));
  CBuf eight, none;
  ASSERT_TRUE(eight.Alloc(8, 10, 10));
  EXPECT_EQ(eight.Rotate(&none, 30.0), 0);  // only 24-bit pictures are rotated
}

TEST(CBufRotation, InPlaceRotationAndKeystoneTurnTheMaskAlong) {
  CBuf b, mask;
  MakeFlat(b, 40, 20, 10, 20, 30);
  ASSERT_TRUE(mask.Alloc(8, 40, 20));
  BYTE full[1] = {255};
  ASSERT_TRUE(mask.Fill(full));
  // The mask is passed along so that it turns with the picture and still matches it pixel for
  // pixel.
  b.RotateNoCrop(90.0, &mask);
  int w = 0, h = 0, mw = 0, mh = 0;
  b.GetWHU(&w, &h, nullptr);
  mask.GetWHU(&mw, &mh, nullptr);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(mw, 20);
  EXPECT_EQ(mh, 40);
  b.PerspectNoCrop(-0.5, &mask);
  b.GetWHU(&w, &h, nullptr);
  EXPECT_EQ(w, 30);  // w + 2 * trunc(0.5 * 20 / 2)
  EXPECT_EQ(h, 40);
  // Starts at 1 so that the 0 expected below must come from the mask. Reading (29, 39) also shows
  // that the mask widened with the picture.
  BYTE corner = 1;
  ASSERT_TRUE(mask.GetMem(29, 39, 1, 1, &corner));
  EXPECT_EQ(corner, 0);
  // A zero angle with no mask leaves the size as it was.
  b.RotateNoCrop(0.0, nullptr);
  b.GetWHU(&w, nullptr, nullptr);
  EXPECT_EQ(w, 30);
}
