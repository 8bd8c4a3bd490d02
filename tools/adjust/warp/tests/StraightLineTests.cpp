// The radial correction straightens lines: a grid drawn bent the way the
// correction's own lens model says comes out with straight lines.
#include <gtest/gtest.h>

#include "StraightLines.h"
#include "WarpTestImages.h"
#include "warp/WarpDriver.h"

using namespace warptest;

namespace {

// Swaps columns and rows, so that HorizontalLines, which follows lines from left to right only,
// can measure the vertical lines as well. Pixel (x, y) of p lands in row x, column y of the
// result, whose width is p.h.
GridPicture Transposed(const GridPicture& p) {
  GridPicture t{p.h, p.w, std::vector<uint8_t>(p.rgb.size())};
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      for (int c = 0; c < 3; ++c)
        t.rgb[(size_t(x) * size_t(t.w) + size_t(y)) * 3 + size_t(c)] =
            p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3 + size_t(c)];
  return t;
}

// Answers 0 both for perfectly straight lines and when no line was found, so an upper bound on the
// result proves something only together with a check of count.
double WorstLine(const GridPicture& p, size_t* count = nullptr) {
  double worst = 0;
  const auto lines = HorizontalLines(p, 12);
  for (const LineFit& l : lines) worst = std::max(worst, l.deviation);
  if (count) *count = lines.size();
  return worst;
}

GridPicture Corrected(const GridPicture& p, double ax, double ay, int rescale) {
  tagSPHERICALPARAM sp{};
  sp.nSize = sizeof sp;
  // The centre has to agree with BentGrid, which bends its lines about the middle of the picture.
  sp.dCenterX = sp.dCenterY = 50;
  sp.dAmountX = ax;
  sp.dAmountY = ay;
  tagTRAPEZOIDPARAM tp{};
  tp.nSize = sizeof tp;
  tp.dRefX = tp.dRefY = 50;
  tp.crBackground = 0xFFFFFF;
  tp.bRescale = rescale;
  Buf src(MakeBuffer(Image{p.w, p.h, p.rgb}));
  Buf out;
  CWarpContext ctx;
  tagWARPJOB job{src.get(), out.out(), &sp, &tp, IMGTYPE_RGB24, nullptr, nullptr, nullptr};
  EXPECT_EQ(WarpDriver(ctx, &job), WARP_OK);
  // The expectation above does not end the function. An empty picture yields no lines, so the line
  // count in the test fails instead of a null buffer being read.
  if (!out.get()) return {};
  Image img = ReadBuffer(out.get());
  return GridPicture{img.w, img.h, std::move(img.rgb)};
}

}  // namespace

TEST(StraightLines, CorrectionStraightensAGridBentByItsOwnLensModel) {
  struct Case {
    double ax, ay;
    int rescale;
  };
  for (const Case c : {Case{6, 6, 1}, Case{6, 6, 0}, Case{10, 10, 1}, Case{-6, -6, 1},
                       Case{-10, -10, 1}, Case{8, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.ax << ", " << c.ay << (c.rescale ? " rescaled" : ""));
    const GridPicture bent = BentGrid(480, 360, 40, c.ax, c.ay);
    ASSERT_FALSE(bent.rgb.empty());
    // The input must be visibly bent in at least one direction, or the limit of 0.5 below could be
    // met without any correction.
    EXPECT_GT(std::max(WorstLine(bent), WorstLine(Transposed(bent))), 0.9);
    const GridPicture after = Corrected(bent, c.ax, c.ay, c.rescale);
    // Every line comes out straight to well under a pixel, across and down.
    for (const GridPicture& p : {after, Transposed(after)}) {
      size_t lines = 0;
      EXPECT_LT(WorstLine(p, &lines), 0.5);
      EXPECT_GE(lines, 5u);
    }
  }
}

TEST(StraightLines, MeasureFindsAStraightGridStraight) {
  GridPicture grid{300, 200, std::vector<uint8_t>(300 * 200 * 3, 255)};
  for (int y = 0; y < grid.h; ++y)
    for (int x = 0; x < grid.w; ++x)
      if (x % 40 < 2 || y % 40 < 2)
        std::fill_n(&grid.rgb[(size_t(y) * size_t(grid.w) + size_t(x)) * 3], 3, uint8_t(0));
  size_t lines = 0;
  // Each line fills two rows, such as 40 and 41, so its weighted centre is 40.5 in each measured
  // column and the fit leaves no residue.
  EXPECT_LT(WorstLine(grid, &lines), 0.01);
  EXPECT_EQ(lines, 4u);  // the rows of lines 40 .. 160; 0 lies in the margin
}
