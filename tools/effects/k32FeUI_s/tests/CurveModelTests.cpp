// The tone curve: line fill, points and the Method menu's shapes.

#include <gtest/gtest.h>

#include <cstring>

#include "k32FeUI_s/CurveModel.h"

namespace {

using namespace k32feui;

// SMOOTH is checked at both ends, where the identity is pulled inwards: 0 rises to 2 and 255 drops
// to 253.
TEST(CurveMethods, ShapesOnTheIdentity) {
  struct Case {
    int command;
    int at;
    int value;
  } cases[] = {
      {IDM_CURVE_CIRCLE, 0, 255}, {IDM_CURVE_CIRCLE, 255, 0},   {IDM_CURVE_SINE, 127, 254},
      {IDM_CURVE_SINE, 0, 0},     {IDM_CURVE_SINE, 255, 0},     {IDM_CURVE_SQRT, 0, 15},
      {IDM_CURVE_SQRT, 255, 255}, {IDM_CURVE_LOG, 1, 31},       {IDM_CURVE_LOG, 255, 255},
      {IDM_CURVE_SQUARE, 255, 255}, {IDM_CURVE_SQUARE, 0, 0},   {IDM_CURVE_INVERT, 10, 245},
      {IDM_CURVE_SMOOTH, 0, 2},   {IDM_CURVE_SMOOTH, 1, 3},     {IDM_CURVE_SMOOTH, 2, 3},
      {IDM_CURVE_SMOOTH, 3, 4},   {IDM_CURVE_SMOOTH, 253, 252}, {IDM_CURVE_SMOOTH, 254, 252},
      {IDM_CURVE_SMOOTH, 255, 253},
  };
  // Methods change the curve in place and build on what is there, so every case starts from a new
  // identity.
  for (const auto& c : cases) {
    uint8_t curve[256];
    IdentityCurve(curve);
    ASSERT_TRUE(ApplyCurveMethod(curve, c.command));
    EXPECT_EQ(curve[c.at], c.value) << c.command << " at " << c.at;
  }
  uint8_t curve[256];
  EXPECT_FALSE(ApplyCurveMethod(curve, 409));
}

// The SQRT shape comes first so that the two inversions are tried on a curve other than the
// identity; 255 - (255 - v) gives back each value exactly.
TEST(CurveMethods, MethodsComposeWithTheCurveAndInvertTwiceRestores) {
  uint8_t curve[256], before[256];
  IdentityCurve(curve);
  ApplyCurveMethod(curve, IDM_CURVE_SQRT);
  std::memcpy(before, curve, 256);
  ApplyCurveMethod(curve, IDM_CURVE_INVERT);
  ApplyCurveMethod(curve, IDM_CURVE_INVERT);
  EXPECT_EQ(std::memcmp(curve, before, 256), 0);
  ApplyCurveMethod(curve, IDM_CURVE_RESET);
  ApplyCurveMethod(curve, IDM_CURVE_CIRCLE);
  ApplyCurveMethod(curve, IDM_CURVE_CIRCLE);  // circle of a circle: f(f(c))
  // Circle takes 0 to 255 and 255 to 0, so the second pass brings this entry back to 0. Had it
  // started again from the identity, the entry would be 255.
  EXPECT_EQ(curve[0], 0);
}

TEST(LineFill, EndsAreExactAndStepsAreEven) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{0, 0, 255, 255}, {10, 200, 20, 100}, {30, 5, 10, 250}, {7, 7, 8, 100}, {40, 3, 40, 9}};
  for (const auto& c : cases) {
    uint8_t curve[256] = {};
    LineFill(curve, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(curve[c.x2], c.y2);
    // In the case with x1 equal to x2 both ends share entry 40 and the second one wins, leaving 9,
    // so the first end can't be checked.
    if (c.x1 != c.x2) {
      EXPECT_EQ(curve[c.x1], c.y1);
    }
    int lo = std::min(c.x1, c.x2), hi = std::max(c.x1, c.x2);
    // Direction is judged from left to right, whichever end is given first: {30, 5, 10, 250} holds
    // 250 at 10 and 5 at 30, so it falls.
    bool rising = (c.x1 < c.x2) == (c.y1 < c.y2);
    for (int x = lo; x < hi; ++x)
      EXPECT_TRUE(rising ? curve[x] <= curve[x + 1] : curve[x] >= curve[x + 1]) << x;
  }
  uint8_t curve[256];
  IdentityCurve(curve);
  uint8_t copy[256];
  std::memcpy(copy, curve, 256);
  LineFill(curve, 0, 0, 255, 255);
  EXPECT_EQ(std::memcmp(curve, copy, 256), 0);
}

TEST(CurvePoints, EvenPlacementSamplesTheCurveAndDrawsLines) {
  uint8_t curve[256];
  IdentityCurve(curve);
  for (int i = 0; i < 256; ++i) curve[i] = uint8_t((i * 37) % 256);  // a freehand scribble
  CustomEffectPoint pts[9];
  PlacePointsEvenly(curve, pts, 5);
  // The step is 255 / 4 cut to 63, and the last point goes to 255 instead of 252 so that the whole
  // curve is covered. Nine points step by 255 / 8, cut to 31.
  const int xs[5] = {0, 63, 126, 189, 255};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pts[i].x, xs[i]);
    EXPECT_EQ(curve[xs[i]], pts[i].y);
  }
  for (int i = 0; i < 4; ++i) {  // straight between the points
    uint8_t line[256];
    LineFill(line, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    for (int x = pts[i].x; x <= pts[i + 1].x; ++x) EXPECT_EQ(curve[x], line[x]) << x;
  }
  IdentityCurve(curve);
  PlacePointsEvenly(curve, pts, 9);  // a straight curve stays straight with 9 points
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve[i], i);
  EXPECT_EQ(pts[8].x, 255);
  EXPECT_EQ(pts[1].x, 31);
}

TEST(CurvePoints, ChangingTheCountKeepsAStraightCurveStraight) {
  for (auto [from, to] : {std::pair{5, 9}, std::pair{9, 5}, std::pair{5, 7}}) {
    uint8_t curve[256];
    IdentityCurve(curve);
    CustomEffectPoint pts[9];
    PlacePointsEvenly(curve, pts, from);
    ReplacePoints(curve, pts, from, to);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(curve[i], i, 1) << from << "->" << to << " at " << i;
    // Two points at the same x would leave a line without width, where LineFill keeps only one
    // end.
    for (int i = 1; i < to; ++i) EXPECT_GT(pts[i].x, pts[i - 1].x);
    EXPECT_EQ(pts[to - 1].x, 255);
  }
}

}  // namespace
