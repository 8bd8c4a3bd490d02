/*
 * Checks how a source picture is blended onto a canvas where it overlaps the picture placed before
 * it. Each test builds a Scene of flat greys, runs one merge and reads single pixels on both sides
 * of the expected borders. The unclipped merges take positions on the canvas itself, while the
 * Clip variants take composition coordinates and a rectangle saying which part the canvas holds.
 */
#include <gtest/gtest.h>

#include <array>

#include "Bufwrap/CBuf.h"
#include "TestBuffers.h"

using namespace bufwrap::test;
using Rgb = std::array<BYTE, 3>;

namespace {

Rgb Grey(BYTE v) { return {v, v, v}; }

// With canvas 100 and source 200, a result of 100 + 100w shows the source weight w directly. The
// previous picture is black, so any use of its pixels would darken the values; the tests expect
// only its place and size to matter.
struct Scene {
  CBuf canvas, src, prev;
  Scene(int canvasW, int srcW, int prevW, int prevH) {
    MakeFlat(canvas, canvasW, 10, 100, 100, 100);
    MakeFlat(src, srcW, 10, 200, 200, 200);
    MakeFlat(prev, prevW, prevH, 0, 0, 0);
  }
};

}  // namespace

TEST(BlendMerge, ZoneIsACentredThirdWeightedBySquaredDistance) {
  // Overlap 60 of a 90-pixel source: source columns 15..44 (canvas 55..84).
  Scene s(200, 90, 100, 10);
  // The overlap is canvas 40..99. A third of 90 is 30 columns, centred by skipping (60 - 30) / 2 =
  // 15 on the left.
  ASSERT_EQ(s.canvas.BlendMerge(&s.src, POINT{40, 0}, &s.prev, POINT{0, 0}), 1);
  EXPECT_EQ(At(s.canvas, 54, 5), Grey(100));  // under the previous picture, left alone
  EXPECT_EQ(At(s.canvas, 55, 5), Grey(100));  // first zone column: weight 0 for the source
  EXPECT_EQ(At(s.canvas, 70, 5), Grey(150));  // middle: half and half
  EXPECT_EQ(At(s.canvas, 84, 5), Grey(200));  // last zone column: overwritten by the tail
  EXPECT_EQ(At(s.canvas, 120, 5), Grey(200));
  EXPECT_EQ(At(s.canvas, 55, 0), Grey(200));  // row 0 is not strictly inside the previous rows

  // Overlap 20: columns 0..19 of the source.
  Scene t(200, 90, 100, 10);
  // The overlap is narrower than the 30-column third, so all of it becomes the zone.
  ASSERT_EQ(t.canvas.BlendMerge(&t.src, POINT{80, 0}, &t.prev, POINT{0, 0}), 1);
  EXPECT_EQ(At(t.canvas, 79, 5), Grey(100));
  EXPECT_EQ(At(t.canvas, 80, 5), Grey(100));
  EXPECT_EQ(At(t.canvas, 90, 5), Grey(150));
  EXPECT_EQ(At(t.canvas, 99, 5), Grey(200));
}

TEST(BlendMerge, PicturesReachingPastTheCanvasAreClipped) {
  Scene s(100, 90, 100, 10);
  // The source spans columns 60..149 and rows 3..12 of a 100 x 10 canvas.
  EXPECT_EQ(s.canvas.BlendMerge(&s.src, POINT{60, 3}, &s.prev, POINT{0, 0}), 1);
  EXPECT_EQ(s.canvas.BlendMerge(&s.src, POINT{-50, -4}, &s.prev, POINT{0, 0}), 1);
  CBuf eight;
  ASSERT_TRUE(eight.Alloc(8, 100, 10));
  // An 8-bit canvas is refused with 0.
  EXPECT_EQ(eight.BlendMerge(&s.src, POINT{0, 0}, &s.prev, POINT{0, 0}), 0);
}

TEST(BlendMergeEx, BlendZeroCopiesAndMaskKeepsCanvas) {
  Scene s(200, 90, 100, 10);
  ASSERT_EQ(s.canvas.BlendMergeEx(&s.src, POINT{40, 0}, &s.prev, POINT{0, 0}, nullptr, 0), 1);
  // With blend 0 the source is copied from its first column, even where blending would leave the
  // canvas alone or mix it.
  EXPECT_EQ(At(s.canvas, 40, 5), Grey(200));
  EXPECT_EQ(At(s.canvas, 70, 5), Grey(200));

  for (BYTE maskValue : {BYTE(0), BYTE(255)}) {
    Scene m(200, 90, 100, 10);
    CBuf mask;
    ASSERT_TRUE(mask.Alloc(8, 90, 10));
    BYTE v[1] = {maskValue};
    ASSERT_TRUE(mask.Fill(v));
    ASSERT_EQ(m.canvas.BlendMergeEx(&m.src, POINT{40, 0}, &m.prev, POINT{0, 0}, &mask, 1), 1);
    // Column 70 is the middle of the zone: mask 255 lets the half-and-half blend through, mask 0
    // keeps the canvas.
    EXPECT_EQ(At(m.canvas, 70, 5), Grey(maskValue == 255 ? 150 : 100));
  }
}

TEST(ClipBlendMerge, LinearAveragesInsideThePreviousRows) {
  // The canvas buffer covers composition columns 100..199.
  Scene s(100, 60, 150, 8);
  const RECT clip{100, 0, 200, 10};
  // Canvas column = composition column - 100. The source covers 120..179 and the previous picture
  // ends at 149, so the zone is canvas 20..49 and the source ends at 79.
  ASSERT_EQ(s.canvas.ClipLinearBlendMerge(&s.src, POINT{120, 0}, &s.prev, POINT{0, 0}, clip), 1);
  EXPECT_EQ(At(s.canvas, 10, 3), Grey(100));
  EXPECT_EQ(At(s.canvas, 20, 0), Grey(150));
  EXPECT_EQ(At(s.canvas, 48, 7), Grey(150));
  EXPECT_EQ(At(s.canvas, 20, 8), Grey(200));  // below the previous picture: copied
  EXPECT_EQ(At(s.canvas, 49, 0), Grey(200));  // the tail starts at the zone's last column
  EXPECT_EQ(At(s.canvas, 60, 3), Grey(200));
  EXPECT_EQ(At(s.canvas, 85, 3), Grey(100));
}

TEST(ClipBlendMerge, BiLinearOutsideTheZoneCopiesOnlyTheTail) {
  Scene s(40, 90, 100, 10);
  const RECT clip{100, 0, 140, 10};
  // The previous picture ends at composition column 100, where this canvas begins, so only source
  // columns 100..129 land here, as canvas 0..29.
  ASSERT_EQ(s.canvas.ClipBiLinearBlendMerge(&s.src, POINT{40, 0}, &s.prev, POINT{0, 0}, clip), 1);
  EXPECT_EQ(At(s.canvas, 0, 5), Grey(200));
  EXPECT_EQ(At(s.canvas, 29, 5), Grey(200));
  EXPECT_EQ(At(s.canvas, 30, 5), Grey(100));

  Scene far(30, 90, 100, 10);
  // The canvas ends at column 29 and the source starts at 40: nothing is drawn, yet the call
  // succeeds.
  ASSERT_EQ(far.canvas.ClipBiLinearBlendMerge(&far.src, POINT{40, 0}, &far.prev, POINT{0, 0},
                                               RECT{0, 0, 30, 10}), 1);
  for (int x = 0; x < 30; ++x) ASSERT_EQ(At(far.canvas, x, 5), Grey(100)) << x;
}

TEST(ClipBlendMerge, BiLinearWeightsGrowTowardsThePreviousEdge) {
  Scene s(200, 90, 100, 10);
  const RECT clip{0, 0, 200, 10};
  ASSERT_EQ(s.canvas.ClipBiLinearBlendMerge(&s.src, POINT{80, 0}, &s.prev, POINT{0, 0}, clip), 1);
  // Overlap 20, zone canvas 80..99: d = c - 80, l = 100 - c.
  EXPECT_EQ(At(s.canvas, 80, 5), Grey(100));  // d = 0
  EXPECT_EQ(At(s.canvas, 90, 5), Grey(150));  // d = l
  const Rgb nearEdge = At(s.canvas, 97, 5);   // t = 289 / 298
  // The weight is d² / (d² + l²): column 97 has d = 17 and l = 3, so 289 / 298. The sum 196.98 is
  // truncated to 196, not rounded.
  EXPECT_EQ(nearEdge, Grey(static_cast<BYTE>(100 * (1 - 289.0 / 298) + 200 * (289.0 / 298))));

  Scene m(200, 90, 100, 10);
  CBuf mask;
  ASSERT_TRUE(mask.Alloc(8, 90, 10));
  BYTE zero[1] = {0};
  ASSERT_TRUE(mask.Fill(zero));
  ASSERT_EQ(m.canvas.ClipBiLinearBlendMergeEx(&m.src, POINT{80, 0}, &m.prev, POINT{0, 0}, clip, &mask, 1), 1);
  EXPECT_EQ(At(m.canvas, 90, 5), Grey(100));
  // Asking for a blend without a mask is refused here.
  EXPECT_EQ(m.canvas.ClipLinearBlendMergeEx(&m.src, POINT{80, 0}, &m.prev, POINT{0, 0}, clip, nullptr, 1), 0);
}
