#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "warp/SphericalFit.h"
#include "warp/TrapezoidFit.h"
#include "warp/WarpDriver.h"

namespace {

// The width (or height) of the target outline for coefficients k1 and k2,
// measured over every pixel of the border columns (rows).
double WidthGrowth(double kx1, double kx2, int w, int h, double cx, double cy) {
  double least = 1e300, greatest = -1e300;
  for (int i = 0; i < h; ++i) {
    const double dy = i * 200.0 / h - cy;
    for (int j : {0, w - 1}) {
      const double dx = j * 200.0 / w - cx, r2 = dx * dx + dy * dy;
      const double X = j + w / 200.0 * dx * (kx1 * r2 + kx2 * r2 * r2);
      least = std::min(least, X);
      greatest = std::max(greatest, X);
    }
  }
  return (greatest - least + 1 - w) / w * 100;
}

}  // namespace

TEST(SphericalFit, FindsTheCoefficientsOfTheRequestedGrowth) {
  struct Case {
    double amountX, amountY;
    int iterationsX;       // 0: not checked
    double kx1, tolerance;
    double growth;         // the width growth reached
  };
  const Case cases[] = {
      {10, 0, 13, 4.18e-6, 0.01e-6, 10},
      {-10, 0, 0, -9.1e-6, 0.1e-6, -10},
      {60, 0, 0, 2e-5, 0.01e-5, 47.9},  // beyond reach: at the bounds' limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amountX);
    double kx1, kx2, ky1, ky2;
    SphericalFitInfo info;
    ASSERT_EQ(FitSphericalDistortion(100, 100, 200, 200, 1000, 800, c.amountX, c.amountY, kx1,
                                     kx2, ky1, ky2, &info),
              0);
    if (c.iterationsX) {
      EXPECT_EQ(info.iterationsX, c.iterationsX);
    }
    EXPECT_NEAR(kx1, c.kx1, c.tolerance);
    EXPECT_DOUBLE_EQ(kx2, kx1 * 1e-5);
    EXPECT_EQ(ky1, 0);
    EXPECT_EQ(ky2, 0);
    EXPECT_NEAR(WidthGrowth(kx1, kx2, 1000, 800, 100, 100), c.growth,
                c.amountX == 60 ? 0.1 : 0.011);
  }
  // The vertical axis is fitted alike, and nothing is fitted for 0.
  double kx1, kx2, ky1, ky2;
  ASSERT_EQ(FitSphericalDistortion(100, 100, 200, 200, 800, 1000, 0, 10, kx1, kx2, ky1, ky2), 0);
  EXPECT_EQ(kx1, 0);
  EXPECT_NEAR(ky1, 4.18e-6, 0.01e-6);
  // Numbers that are not numbers are refused.
  EXPECT_EQ(FitSphericalDistortion(100, 100, 200, 200, 1000, 800, NAN, 0, kx1, kx2, ky1, ky2), 1);
  EXPECT_EQ(FitSphericalDistortion(INFINITY, 100, 200, 200, 1000, 800, 5, 0, kx1, kx2, ky1, ky2),
            1);
}

TEST(TrapezoidFit, SideAmountNarrowsOneEdgeUntilTheHeightGrowsByIt) {
  for (double side : {10.0, -10.0}) {
    SCOPED_TRACE(side);
    double m[9];
    TrapezoidFitInfo info;
    ASSERT_EQ(FitTrapezoid(50, 50, 1000, 800, side, 0, m, &info), 0);
    EXPECT_EQ(info.iterations, 14);
    EXPECT_NEAR(info.s, 0.909, 0.001);
    EXPECT_GT(info.t, 0.99);
    EXPECT_LT(info.t, 1.0);
    EXPECT_NEAR(info.pctY, 10.0, 0.005);
    EXPECT_LT(std::fabs(info.pctX), 0.01);
    // The moving edge is the one that grows: the right corners spread for
    // +10, the left ones for -10.
    double c0, r0, c1, r1;
    const double u = side > 0 ? 1 : 0;
    ASSERT_EQ(QuadToSquarePoint(m, u, 0, 1000, 800, c0, r0), 0);
    ASSERT_EQ(QuadToSquarePoint(m, u, 1, 1000, 800, c1, r1), 0);
    EXPECT_GT(r1 - r0, 799 * 1.09);
    ASSERT_EQ(QuadToSquarePoint(m, 1 - u, 0, 1000, 800, c0, r0), 0);
    ASSERT_EQ(QuadToSquarePoint(m, 1 - u, 1, 1000, 800, c1, r1), 0);
    EXPECT_NEAR(r1 - r0, 799, 1);
  }
}

TEST(TrapezoidFit, ZeroAmountsAndReferencesOutsideThePicture) {
  double m[9];
  ASSERT_EQ(FitTrapezoid(50, 50, 1000, 800, 0, 0, m), 0);
  double col, row;
  ASSERT_EQ(QuadToSquarePoint(m, 0.25, 0.75, 1000, 800, col, row), 0);
  EXPECT_DOUBLE_EQ(col, 0.25 * 999);
  EXPECT_DOUBLE_EQ(row, 0.75 * 799);

  // The right edge cannot narrow towards a row far above the picture; the
  // left edge is clamped instead and reaches the growth.
  EXPECT_EQ(FitTrapezoid(50, -500, 1000, 800, 10, 0, m), 1);
  TrapezoidFitInfo info;
  ASSERT_EQ(FitTrapezoid(50, -500, 1000, 800, -10, 0, m, &info), 0);
  EXPECT_NEAR(info.pctY, 10, 0.2);

  // A top/bottom amount with the reference left of the picture.
  ASSERT_EQ(FitTrapezoid(-50, 50, 1000, 800, 0, 8, m, &info), 0);
  EXPECT_NEAR(info.pctX, 8, 0.2);

  // Not numbers: refused, and an iteration count that stays bounded.
  EXPECT_EQ(FitTrapezoid(NAN, 50, 1000, 800, 10, 0, m), 1);
  EXPECT_EQ(FitTrapezoid(50, 50, 1000, 800, 10, INFINITY, m), 1);
}

TEST(TrapezoidFit, SquareToQuadAgreesWithOpenCv) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  for (int n = 0; n < 50; ++n) {
    double q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& p : q) p[0] += jitter(rng), p[1] += jitter(rng);
    double m[9];
    ASSERT_TRUE(SquareToQuad(q, m));
    const cv::Point2f from[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const cv::Point2f to[4] = {{float(q[0][0]), float(q[0][1])}, {float(q[1][0]), float(q[1][1])},
                               {float(q[2][0]), float(q[2][1])}, {float(q[3][0]), float(q[3][1])}};
    const cv::Mat ref = cv::getPerspectiveTransform(from, to, cv::DECOMP_SVD);
    // OpenCV's matrix is column-vector, ours row-vector: ours is its
    // transpose, both normalised to a bottom-right 1.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c * 3 + r], ref.at<double>(r, c), 2e-5);
    // And the inverse sends the corners home.
    for (int k = 0; k < 4; ++k) {
      double col, row;
      ASSERT_EQ(QuadToSquarePoint(m, q[k][0], q[k][1], 2, 2, col, row), 0);
      EXPECT_NEAR(col, from[k].x, 1e-9);
      EXPECT_NEAR(row, from[k].y, 1e-9);
    }
  }
  // Three corners in a line span no plane.
  const double flat[4][2] = {{0, 0}, {0.5, 0}, {1, 0}, {0, 1}};
  double m[9] = {};
  EXPECT_FALSE(SquareToQuad(flat, m));
}

TEST(SphericalFit, MapsAreExactWithoutCorrectionAndStopWhenCancelled) {
  const int w = 30, h = 20;
  std::vector<double> mx(w * h, -7), my(w * h, -7);
  CWarpContext ctx;
  ASSERT_EQ(ComputeSphericalMap(ctx, 100, 100, 0, 0, 0, 0, 200, 200, w, h, mx.data(), my.data(),
                                nullptr, 0, 0.1),
            0);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      ASSERT_EQ(mx[size_t(i * w + j)], j);
      ASSERT_EQ(my[size_t(i * w + j)], i);
    }
  // Escape during the second half: the column map is whole, the row map
  // only partly written.
  std::fill(mx.begin(), mx.end(), -7);
  std::fill(my.begin(), my.end(), -7);
  std::vector<long long> positions;
  DSAIK32PCB pcb{1,
                 [](int, INT_PTR p, INT_PTR, void* d) {
                   static_cast<std::vector<long long>*>(d)->push_back(p);
                   return 1;
                 },
                 &positions, 10, 110};
  ctx.SetEscapeTest([&] { return positions.size() == size_t(h) + 5; });
  EXPECT_EQ(ComputeSphericalMap(ctx, 100, 100, 1e-6, 1e-11, 1e-6, 1e-11, 200, 200, w, h,
                                mx.data(), my.data(), &pcb, 0, 0.1),
            3);
  EXPECT_EQ(std::count(mx.begin(), mx.end(), -7), 0);
  EXPECT_EQ(std::count(my.begin(), my.end(), -7), (h - 6) * w);
  // Reports run over the stage's share of the range: 10 to 20.
  EXPECT_EQ(positions[size_t(h) - 1], 15);
  EXPECT_LE(positions.back(), 20);
}
