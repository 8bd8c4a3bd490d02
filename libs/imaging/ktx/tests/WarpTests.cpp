/*
 * Checks the warp of a picture onto four corner points and the homography that describes it.
 * Corners say where the source's top left, top right, bottom right and bottom left go, in that
 * order, and the destination has the size of their bounding box. WarpRgb runs one request and
 * gathers the outcome in a Warped, Ramp makes pixels whose values tell their position, and Solve
 * finds the same mapping by another route. Rectangles must come out as exact flips and turns,
 * other shapes with a fill around them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "KtxTest.h"
#include "ktx/Homography.h"

using namespace ktxtest;

namespace {

struct Warped {
  int code = 0, w = 0, h = 0;
  std::vector<int> values;
  TransformError error{};
  int created = 0;
};

Warped WarpRgb(HBUF32 src, std::array<POINT, 4> c, int quality, HBUF32 mask = nullptr) {
  WarpParam p{{c[0], c[1], c[2], c[3]}, {250, 251, 252}};
  Request r(src, quality, p);
  r.ctx.hSrcMask = mask;
  Warped out;
  out.code = r.Run(KTX_WARP);
  out.error = r.error;
  // Read here because the next Request sets the counter back to 0.
  out.created = Counting::created;
  if (out.code == KTX_OK) {
    Buf dest(r.ctx.hDest);
    Buf destMask(r.ctx.hDestMask);
    out.w = dest.Width();
    out.h = dest.Height();
    out.values = FirstChannel(dest.Pixels());
  }
  return out;
}

std::vector<int> Ramp(int w, int h) {
  std::vector<int> v;
  // Values repeat after 80 pixels, so up to that size each one names its position; a 6 x 4 picture
  // uses 0 to 69.
  for (int i = 0; i < w * h; ++i) v.push_back(i * 3 % 240);
  return v;
}

// The homography from four correspondences by Gaussian elimination of the
// usual eight equations, as an independent check.
std::array<double, 8> Solve(const double (&q)[4][2]) {
  const double s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  double m[8][9] = {};
  for (int k = 0; k < 4; ++k) {
    const double x = q[k][0], y = q[k][1];
    double* r1 = m[2 * k];
    double* r2 = m[2 * k + 1];
    // Multiplying out x = (a s + b t + c) / (g s + h t + 1) gives a s + b t + c - g s x - h t x =
    // x, one linear row; the next line does the same for y.
    r1[0] = s[k]; r1[1] = t[k]; r1[2] = 1; r1[6] = -s[k] * x; r1[7] = -t[k] * x; r1[8] = x;
    r2[3] = s[k]; r2[4] = t[k]; r2[5] = 1; r2[6] = -s[k] * y; r2[7] = -t[k] * y; r2[8] = y;
  }
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    // The pivot search is needed for more than accuracy: the first corner has s = 0, so m[0][0] is
    // 0 and the elimination would divide by it.
    for (int r = col + 1; r < 8; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    for (int c = 0; c < 9; ++c) std::swap(m[col][c], m[pivot][c]);
    // Clearing the column above the pivot as well as below leaves a diagonal matrix, so no back
    // substitution follows.
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c < 9; ++c) m[r][c] -= f * m[col][c];
    }
  }
  std::array<double, 8> h{};
  for (int k = 0; k < 8; ++k) h[size_t(k)] = m[k][8] / m[k][k];
  return h;  // a b c d e f g h of (a s + b t + c) / (g s + h t + 1)
}

}  // namespace

TEST(KtxWarp, HomographyAgreesWithAnIndependentSolver) {
  const double quads[][4][2] = {{{0, 0}, {1, 0}, {0.8, 1}, {0.2, 1}},
                                {{0.1, 0.2}, {0.9, 0}, {1, 1}, {0, 0.7}},
                                {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const auto& q : quads) {
    ktx::Homography hmg;
    ASSERT_TRUE(hmg.FromCorners(q));
    const auto ref = Solve(q);
    for (int i = 0; i < 20; ++i) {
      const double s = unit(rng), t = unit(rng);
      double x, y;
      hmg.ToQuad(s, t, x, y);
      const double w = ref[6] * s + ref[7] * t + 1;
      EXPECT_NEAR(x, (ref[0] * s + ref[1] * t + ref[2]) / w, 1e-9);
      EXPECT_NEAR(y, (ref[3] * s + ref[4] * t + ref[5]) / w, 1e-9);
      double s2, t2;
      // ToSource is checked as the inverse of ToQuad, so a change to one needs the matching change
      // in the other.
      ASSERT_TRUE(hmg.ToSource(x, y, s2, t2));
      EXPECT_NEAR(s2, s, 1e-9);
      EXPECT_NEAR(t2, t, 1e-9);
    }
  }
  // All four corners lie on one line, so no invertible mapping exists.
  const double line[4][2] = {{0, 0}, {0.3, 0.3}, {0.6, 0.6}, {1, 1}};
  ktx::Homography flat;
  EXPECT_FALSE(flat.FromCorners(line));
}

TEST(KtxWarp, RectanglesRunAsExactChains) {
  const int W = 6, H = 4;
  const auto ramp = Ramp(W, H);
  Buf src(24, W, H, Rgb(ramp));
  auto at = [&](int x, int y) { return ramp[size_t(y * W + x)]; };

  const Warped same = WarpRgb(src.h, {{{0, 0}, {W, 0}, {W, H}, {0, H}}}, 2);
  EXPECT_EQ(same.values, ramp);

  // The source's top left goes to the top right, so the first destination pixel comes from the
  // last source column.
  const Warped mirror = WarpRgb(src.h, {{{W, 0}, {0, 0}, {0, H}, {W, H}}}, 2);
  ASSERT_EQ(mirror.code, KTX_OK);
  EXPECT_EQ(mirror.values[0], at(W - 1, 0));
  const Warped upside = WarpRgb(src.h, {{{0, H}, {W, H}, {W, 0}, {0, 0}}}, 2);
  EXPECT_EQ(upside.values[0], at(0, H - 1));
  const Warped half = WarpRgb(src.h, {{{W, H}, {0, H}, {0, 0}, {W, 0}}}, 2);
  EXPECT_EQ(half.values[0], at(W - 1, H - 1));

  const Warped bigMirror = WarpRgb(src.h, {{{2 * W, 0}, {0, 0}, {0, 2 * H}, {2 * W, 2 * H}}}, 1);
  EXPECT_EQ(bigMirror.w, 2 * W);
  EXPECT_EQ(bigMirror.h, 2 * H);
  EXPECT_EQ(bigMirror.values[0], at(W - 1, 0));

  // Vertical first, upside down: a counter-clockwise quarter turn.
  const Warped ccw = WarpRgb(src.h, {{{0, W}, {0, 0}, {H, 0}, {H, W}}}, 2);
  ASSERT_EQ(ccw.code, KTX_OK);
  // The source's top edge now runs along a vertical side, so width and height change places: 6 x 4
  // becomes 4 x 6.
  EXPECT_EQ(ccw.w, H);
  EXPECT_EQ(ccw.h, W);
  EXPECT_EQ(ccw.values[0], at(W - 1, 0));
  const Warped cw = WarpRgb(src.h, {{{H, 0}, {H, W}, {0, W}, {0, 0}}}, 2);
  EXPECT_EQ(cw.values[0], at(0, H - 1));

  // Transposed: a 270-degree turn and a vertical flip.
  const Warped transposed = WarpRgb(src.h, {{{0, 0}, {0, W}, {H, W}, {H, 0}}}, 2);
  ASSERT_EQ(transposed.code, KTX_OK);
  for (int y = 0; y < W; ++y)
    for (int x = 0; x < H; ++x) ASSERT_EQ(transposed.values[size_t(y * H + x)], at(y, x)) << x << "," << y;

  const Warped turnedSmaller = WarpRgb(src.h, {{{0, 3}, {0, 0}, {2, 0}, {2, 3}}}, 2);
  EXPECT_EQ(turnedSmaller.w, 2);
  EXPECT_EQ(turnedSmaller.h, 3);
}

TEST(KtxWarp, TrapezoidFillsOutsideAndBlendsEdges) {
  Buf src(24, 100, 50, Rgb(std::vector<int>(5000, 100)));
  for (int q : {1, 2, 4}) {
    // The left edge runs from (0, 0) to (20, 50), so at the centre of row 49 it stands at x = 19.8
    // and column 0 lies outside.
    const Warped t = WarpRgb(src.h, {{{0, 0}, {100, 0}, {80, 50}, {20, 50}}}, q);
    ASSERT_EQ(t.code, KTX_OK) << q;
    EXPECT_EQ(t.w, 100);
    EXPECT_EQ(t.h, 50);
    EXPECT_EQ(t.values[size_t(49 * 100 + 0)], 250) << q;   // left triangle
    EXPECT_EQ(t.values[size_t(49 * 100 + 99)], 250) << q;  // right triangle
    EXPECT_EQ(t.values[size_t(25 * 100 + 50)], 100) << q;  // inside
    // Nearest neighbour does not mix pixels. The other methods blend 100 with the fill 250 along
    // the slanted left edge, which stays within the first 25 columns.
    if (q != 1) {
      int blended = 0;
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 25; ++x) {
          const int v = t.values[size_t(y * 100 + x)];
          if (v > 100 && v < 250) ++blended;
        }
      EXPECT_GT(blended, 20) << q;
    }
  }
}

TEST(KtxWarp, Failures) {
  Buf src(24, 10, 10);
  // Points on one line span no area, whether their bounding box is 10 x 10 or, as in the next
  // case, has no height.
  const Warped line = WarpRgb(src.h, {{{0, 0}, {5, 5}, {10, 10}, {2, 2}}}, 2);
  EXPECT_EQ(line.code, KTX_BAD_PARAMETER);
  EXPECT_EQ(line.error.nLine, 1500);
  const Warped flatLine = WarpRgb(src.h, {{{0, 0}, {5, 0}, {10, 0}, {2, 0}}}, 2);
  EXPECT_EQ(flatLine.error.nLine, 1500);

  Buf wideMask(16, 10, 10);
  const Warped badMask = WarpRgb(src.h, {{{0, 0}, {10, 0}, {8, 10}, {2, 10}}}, 2, wideMask.h);
  EXPECT_EQ(badMask.code, KTX_BAD_PARAMETER);
  EXPECT_EQ(badMask.error.nLine, 1524);
  EXPECT_EQ(badMask.created, 1);  // the destination made before the check was freed again

  const Warped quality = WarpRgb(src.h, {{{0, 0}, {10, 0}, {8, 10}, {2, 10}}}, 8);
  EXPECT_EQ(quality.code, KTX_BAD_PARAMETER);
  // Quality 8, which the resize tests use, is refused here without naming a module.
  EXPECT_EQ(quality.error.nModule, 0);

  // Corners left of and above the origin, and far from it.
  const Warped negative = WarpRgb(src.h, {{{-70000, -5}, {-69990, -5}, {-69992, 5}, {-69998, 5}}}, 2);
  EXPECT_EQ(negative.code, KTX_OK);
  // The width is -69990 - -70000 = 10: the extent of the corners counts, not their distance from
  // the origin.
  EXPECT_EQ(negative.w, 10);
}

TEST(KtxWarp, MaskIsWarpedAlong) {
  Buf src(24, 10, 10, Rgb(std::vector<int>(100, 60)));
  Buf mask(8, 10, 10, std::vector<BYTE>(100, 255));
  WarpParam p{{{0, 0}, {10, 0}, {8, 10}, {2, 10}}, {0, 0, 0}};
  Request r(src.h, 1, p);
  // Request is used directly because WarpRgb frees the destination mask without returning its
  // pixels.
  r.ctx.hSrcMask = mask.h;
  ASSERT_EQ(r.Run(KTX_WARP), KTX_OK);
  Buf dest(r.ctx.hDest), destMask(r.ctx.hDestMask);
  ASSERT_NE(destMask.h, nullptr);
  const auto m = destMask.Pixels();
  EXPECT_EQ(m[5 * 10 + 5], 255);
  // At the centre of row 9 the left edge stands at 2 * 9.5 / 10 = 1.9, so column 0 is outside and
  // its mask value is 0.
  EXPECT_EQ(m[9 * 10 + 0], 0);
}
