/*
 * Checks the two-pass mesh warp, from its line helpers up to whole pictures. The maps say where
 * each input pixel goes; the warp resamples the rows first and then the columns of that result.
 * The picture tests go through Warp, which wraps the input in a buffer, and read the output back
 * to compare pixels, while the line tests call ResampleLine24 and InterpolateLinear directly with
 * targets worked out by hand. The last test sets the warp against OpenCV's remap, which needs the
 * opposite mapping, so each mapping there comes as a forward and inverse pair.
 */
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgproc.hpp>
#include <random>

#include "WarpTestImages.h"
#include "warp/MeshWarp.h"
#include "warp/TrapezoidFit.h"
#include "warp/WarpDriver.h"

using namespace warptest;

namespace {

struct Maps {
  std::vector<double> mx, my;
};

Maps IdentityMaps(int w, int h) {
  Maps m{std::vector<double>(size_t(w) * size_t(h)), std::vector<double>(size_t(w) * size_t(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      m.mx[size_t(y) * size_t(w) + size_t(x)] = x;
      m.my[size_t(y) * size_t(w) + size_t(x)] = y;
    }
  return m;
}

// The source buffer lives only for this call, while out stays with the caller, who can read it
// afterwards to see whether a refused or cancelled warp touched it. The defaults ask for 24-bit
// colour with no order check and no progress reports.
int Warp(CWarpContext& ctx, const Image& in, HBUF32 out, const Maps& m, int type = 2,
         int check = 0, DSAIK32PCB* pcb = nullptr) {
  Buf src(MakeBuffer(in));
  return MeshWarpTwoPass(ctx, src.get(), out, type, m.mx.data(), m.my.data(), check, pcb, 0.2,
                         1.0);
}

// Signal-to-noise ratio in decibels over the covered pixels, leaving out a frame of margin pixels.
// The count is checked because an empty mask would leave nothing to compare.
double Psnr(const Image& a, const cv::Mat& b, int margin, const std::vector<uint8_t>& covered) {
  double sum = 0;
  long count = 0;
  for (int y = margin; y < a.h - margin; ++y)
    for (int x = margin; x < a.w - margin; ++x) {
      if (!covered[size_t(y) * size_t(a.w) + size_t(x)]) continue;
      const cv::Vec3b& q = b.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) {
        const double d = double(a.At(x, y)[c]) - q[c];
        sum += d * d;
      }
      count += 3;
    }
  EXPECT_GT(count, 0);
  // A root mean square error of 2.55 levels gives 10 * log10(10000) = 40 dB. Equal pictures divide
  // by 0 and give infinity, which still passes a lower limit.
  return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

}  // namespace

TEST(MeshWarp, IdentityKeepsEveryPixelButTheLastOfEachLine) {
  const Image in = Random(17, 13, 5);
  CWarpContext ctx;
  Buf out(MakeBuffer(Image{17, 13, {}}));
  ASSERT_EQ(Warp(ctx, in, out.get(), IdentityMaps(17, 13)), MESH_OK);
  const Image got = ReadBuffer(out.get());
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 17; ++x) {
      // The last pixel of a line repeats the one before it.
      const int sx = std::min(x, 15), sy = std::min(y, 11);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(got.At(x, y)[c], in.At(sx, sy)[c]) << x << "," << y;
    }
}

TEST(MeshWarp, ResampleLineShiftsAndAverages) {
  CWarpScratch scratch;
  std::vector<uint8_t> in, out(8 * 3);
  std::vector<double> t;
  for (int i = 0; i < 8; ++i) {
    in.insert(in.end(), {uint8_t(10 * (i + 1)), uint8_t(10 * (i + 1)), 0});
    // Input i goes to output i + 3: output 3 takes input 0 (10), output 7 takes input 4 (50), and
    // inputs 5 to 7 land past the end of the line.
    t.push_back(i + 3);
  }
  ASSERT_EQ(ResampleLine24(scratch, t.data(), in.data(), 8, out.data(), 8, 0), 0);
  const int expected[8] = {10, 0, 0, 10, 20, 30, 40, 50};  // 10, -9, 0 before clamping
  for (int j = 0; j < 8; ++j) EXPECT_EQ(out[size_t(j) * 3], expected[j]) << j;

  // Halving the line averages pairs: output j covers input [2j, 2j + 2).
  std::vector<double> half;
  for (int i = 0; i < 8; ++i) half.push_back(i / 2.0);
  std::vector<uint8_t> four(4 * 3);
  ASSERT_EQ(ResampleLine24(scratch, half.data(), in.data(), 8, four.data(), 4, 0), 0);
  // Inputs 0 and 1 average to (10 + 20) / 2 = 15, and the next pairs to 35 and 55. The index moves
  // by 3 because each pixel has three channels.
  EXPECT_EQ(four[0], 15);
  EXPECT_EQ(four[3], 35);
  EXPECT_EQ(four[6], 55);

  // Targets stepping backwards inside the line: refused only with the check.
  std::vector<double> back = {0, 1, 2, 1.5, 4, 5, 6, 7};
  EXPECT_EQ(ResampleLine24(scratch, back.data(), in.data(), 8, out.data(), 8, 1), 5);
  EXPECT_EQ(ResampleLine24(scratch, back.data(), in.data(), 8, out.data(), 8, 0), 0);
}

TEST(MeshWarp, ResampleLineSurvivesDegenerateAndWildTargets) {
  CWarpScratch scratch;
  std::vector<uint8_t> in(6 * 3, 100), out(9 * 3, 7);
  const std::vector<std::vector<double>> lines = {
      {2, 2, 2, 2, 2, 2},                   // every segment of no length
      {0, 0, 1, 1, 5, 5},                   // some
      {0, 1e-300, 2e-300, 3, 4, 1e300},     // footprints without measure
      {NAN, 1, 2, NAN, 4, 5},               // not numbers
      {-1e308, 0, 1, 2, 3, 1e308},          // far beyond both ends
  };
  for (const auto& t : lines) {
    ASSERT_EQ(ResampleLine24(scratch, t.data(), in.data(), 6, out.data(), 9, 0), 0);
  }
  // Fewer than two input pixels.
  ASSERT_EQ(ResampleLine24(scratch, lines[0].data(), in.data(), 1, out.data(), 9, 0), 0);
  // Index 24 is the first channel of the ninth and last output pixel, so the colour of the single
  // input pixel must reach the end of the line.
  EXPECT_EQ(out[24], 100);

  // Random lines of random lengths, targets anywhere (the sanitizers watch
  // every read and write).
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(-50, 150);
  const double odd[] = {NAN, INFINITY, -INFINITY, 0, 1e300, -1e300};
  for (int round = 0; round < 500; ++round) {
    const int n = 2 + int(rng() % 60), m = 1 + int(rng() % 60);
    std::vector<double> t(static_cast<size_t>(n));
    double last = pos(rng);
    for (double& v : t) {
      const unsigned pick = rng() % 20;
      // One target in 20 is an odd value and three in 20 jump anywhere; the others advance a
      // running position by at most 3.75. Neither exception changes that position, so the line
      // carries on from where it was.
      v = pick == 0 ? odd[rng() % 6] : pick < 4 ? pos(rng) : (last += std::fabs(pos(rng)) / 40);
    }
    std::vector<uint8_t> line(size_t(n) * 3, 50), result(size_t(m) * 3);
    ASSERT_EQ(ResampleLine24(scratch, t.data(), line.data(), n, result.data(), m, 0), 0);
  }
}

TEST(MeshWarp, InterpolateLinearExtrapolatesBothEnds) {
  const double xs[] = {2, 4, 7}, ys[] = {10, 20, 50};
  const double qs[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};
  double out[9] = {};
  ASSERT_EQ(InterpolateLinear(xs, ys, 3, qs, out, 9), 1);
  // Queries outside the points continue the nearest segment: 0 gives 10 - 2 * 5 = 0 with the first
  // slope of 5, and 9 gives 50 + 2 * 10 = 70 with the last slope of 10.
  const double expected[] = {0, 5, 10, 15, 20, 30, 50, 60, 70};
  for (int j = 0; j < 9; ++j) EXPECT_DOUBLE_EQ(out[j], expected[j]) << j;
  // A single point has no slope, so its value holds everywhere. With no points at all the answer
  // is 0 and the output keeps its old contents.
  EXPECT_EQ(InterpolateLinear(xs, ys, 1, qs, out, 3), 1);
  EXPECT_EQ(out[2], 10);
  out[0] = -5;
  EXPECT_EQ(InterpolateLinear(xs, ys, 0, qs, out, 3), 0);
  EXPECT_EQ(out[0], -5);
}

TEST(MeshWarp, RefusesWhatItCannotWarp) {
  const Image in = Random(8, 8, 2);
  CWarpContext ctx;
  Image blank{8, 8, std::vector<uint8_t>(8 * 8 * 3, 77)};
  Buf out(MakeBuffer(blank));
  const Maps id = IdentityMaps(8, 8);
  // Only 24-bit colour is warped; 8-bit grey and other types leave the output.
  for (int type : {8, 32, 1}) EXPECT_EQ(Warp(ctx, in, out.get(), id, type), MESH_BAD_TYPE);
  EXPECT_EQ(ReadBuffer(out.get()).rgb, blank.rgb);
  // A 24-bit type on an 8-bit buffer is refused too.
  Buf grey(MakeBuffer(Image{8, 8, {}}, 8));
  EXPECT_EQ(Warp(ctx, in, grey.get(), id), MESH_BAD_TYPE);
  EXPECT_EQ(Warp(ctx, in, nullptr, id), MESH_NO_TARGETS);
  // Row targets almost all 0.
  Maps flat = id;
  std::fill(flat.my.begin(), flat.my.end(), 0.0);
  EXPECT_EQ(Warp(ctx, in, out.get(), flat), MESH_NO_TARGETS);
  // Backwards column targets with the order check.
  Maps back = id;
  // The first row's targets become 0, 1, 4, 3, 2, 5, 6, 7. One disordered row is enough to refuse
  // the whole warp.
  std::swap(back.mx[2], back.mx[4]);
  EXPECT_EQ(Warp(ctx, in, out.get(), back, 2, 1), MESH_BACKWARDS);
}

TEST(MeshWarp, CancelInTheSecondPassLeavesTheOutput) {
  const Image in = Random(20, 10, 3);
  Image blank{20, 10, std::vector<uint8_t>(20 * 10 * 3, 9)};
  Buf out(MakeBuffer(blank));
  CWarpContext ctx;
  int reports = 0;
  // The callback and this test share the counter, so Escape appears to go down at the 15th report.
  // Five columns are done by then, yet none of them may show in the output.
  ctx.SetEscapeTest([&] { return reports >= 10 + 5; });  // 10 rows, then 5 columns
  DSAIK32PCB pcb{1, [](int, INT_PTR, INT_PTR, void* d) { return ++*static_cast<int*>(d), 1; },
                 &reports, 0, 100};
  EXPECT_EQ(Warp(ctx, in, out.get(), IdentityMaps(20, 10), 2, 0, &pcb), MESH_CANCELLED);
  EXPECT_EQ(reports, 15);
  EXPECT_EQ(ReadBuffer(out.get()).rgb, blank.rgb);
}

TEST(MeshWarp, ScratchGrowsAndIsReleased) {
  CWarpContext ctx;
  Buf small(MakeBuffer(Image{10, 10, {}}));
  ASSERT_EQ(Warp(ctx, Random(10, 10, 1), small.get(), IdentityMaps(10, 10)), MESH_OK);
  const size_t first = ctx.Scratch().acc.size();
  Buf large(MakeBuffer(Image{30, 20, {}}));
  ASSERT_EQ(Warp(ctx, Random(30, 20, 1), large.get(), IdentityMaps(30, 20)), MESH_OK);
  EXPECT_GT(ctx.Scratch().acc.size(), first);
  ReleaseWarpScratch(ctx.Scratch());
  // The capacity is checked, not the size, because a vector that is merely cleared keeps its
  // memory. The warp after this must be able to allocate the scratch anew.
  EXPECT_EQ(ctx.Scratch().acc.capacity(), 0u);
  EXPECT_EQ(ctx.Scratch().inter.capacity(), 0u);
  ASSERT_EQ(Warp(ctx, Random(10, 10, 1), small.get(), IdentityMaps(10, 10)), MESH_OK);
}

// The mesh warp and OpenCV's remap, given the same mapping (forward to us,
// inverse to remap), agree inside the covered area.
TEST(MeshWarp, AgreesWithOpenCvRemap) {
  const int w = 240, h = 180;
  const Image in = Smooth(w, h);
  // Forward takes an input position to its output position, as the mesh warp wants; inverse takes
  // an output position back to the input, as remap wants. The two must undo each other, or the
  // pictures differ through no fault of the warp.
  struct Mapping {
    const char* name;
    std::function<void(double, double, double&, double&)> forward, inverse;
  };
  // A projective map: forward through the inverse of a trapezoid matrix,
  // backward through the matrix itself.
  double m[9];
  // The quadrilateral's right edge runs from 0.06 to 0.9 of the height. Forward stretches it to
  // the full height, so on the right edge row 0.06 * 179 = 10.74 goes to row 0.
  const double q[4][2] = {{0, 0}, {1, 0.06}, {1, 0.9}, {0, 1}};
  ASSERT_TRUE(SquareToQuad(q, m));
  auto toQuad = [&](double x, double y, double& X, double& Y) {
    const double u = x / (w - 1), v = y / (h - 1);
    // The point is a row vector (u, v, 1) multiplied by the matrix, so the third column gives the
    // perspective divisor.
    const double z = u * m[2] + v * m[5] + m[8];
    X = (u * m[0] + v * m[3] + m[6]) / z * (w - 1);
    Y = (u * m[1] + v * m[4] + m[7]) / z * (h - 1);
  };
  auto fromQuad = [&](double x, double y, double& X, double& Y) {
    QuadToSquarePoint(m, x / (w - 1), y / (h - 1), w, h, X, Y);
  };
  // A radial map (barrel correction), inverted by fixed-point iteration.
  const double k = 2.5e-6, cx = w / 2.0, cy = h / 2.0;
  auto radial = [&](double x, double y, double& X, double& Y) {
    const double dx = x - cx, dy = y - cy, r2 = dx * dx + dy * dy;
    X = x + dx * k * r2;
    Y = y + dy * k * r2;
  };
  auto unradial = [&](double X, double Y, double& x, double& y) {
    x = X, y = Y;
    // Each round subtracts the remaining error of the forward map. The displacement changes slowly
    // across the picture, so the error falls to less than a fifth each time and 50 rounds leave
    // only rounding.
    for (int i = 0; i < 50; ++i) {
      double fx, fy;
      radial(x, y, fx, fy);
      x -= fx - X;
      y -= fy - Y;
    }
  };
  const Mapping mappings[] = {{"projective", fromQuad, toQuad}, {"radial", radial, unradial}};
  for (const Mapping& mp : mappings) {
    SCOPED_TRACE(mp.name);
    Maps maps{std::vector<double>(size_t(w) * h), std::vector<double>(size_t(w) * h)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        mp.forward(x, y, maps.mx[size_t(y) * w + size_t(x)], maps.my[size_t(y) * w + size_t(x)]);
    CWarpContext ctx;
    Buf out(MakeBuffer(Image{w, h, {}}));
    ASSERT_EQ(Warp(ctx, in, out.get(), maps), MESH_OK);
    const Image ours = ReadBuffer(out.get());

    cv::Mat mapX(h, w, CV_32FC1), mapY(h, w, CV_32FC1);
    std::vector<uint8_t> covered(size_t(w) * h);
    for (int Y = 0; Y < h; ++Y)
      for (int X = 0; X < w; ++X) {
        double x, y;
        mp.inverse(X, Y, x, y);
        mapX.at<float>(Y, X) = float(x);
        mapY.at<float>(Y, X) = float(y);
        // Only pixels whose source lies at least 3 pixels inside the picture count, here columns 3
        // to 236. Nearer the border the two methods fill in differently: the warp repeats the last
        // pixel of a line, and remap replicates the edge.
        covered[size_t(Y) * w + size_t(X)] = x >= 3 && y >= 3 && x <= w - 4 && y <= h - 4;
      }
    // The matrix header uses the image's own bytes without copying them, so the image must outlive
    // it. The cast is needed because the constructor takes a non-const pointer; remap only reads
    // its source.
    const cv::Mat src(h, w, CV_8UC3, const_cast<uint8_t*>(in.rgb.data()));
    cv::Mat ref;
    cv::remap(src, ref, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    EXPECT_GE(Psnr(ours, ref, 3, covered), 40.0);
  }
}
