// The print layouts' geometry: page counts, cells and frames, how large a
// picture prints and which part of it lands where, date stamps, and the
// bands a large picture is sent in.
#include <gtest/gtest.h>

#include <tuple>

#include "print/PrintGeometry.h"

using namespace printgeo;

namespace {

std::tuple<LONG, LONG, LONG, LONG> R(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}
std::tuple<LONG, LONG, LONG, LONG> R(LONG l, LONG t, LONG r, LONG b) { return {l, t, r, b}; }

// --- Print items -----------------------------------------------------------

TEST(PrintItems, ReductionKeepsAspectAndNeverEnlarges) {
  struct Case {
    int w, h, tw, th, ew, eh;
  };
  const Case cases[] = {
      {3000, 2000, 1000, 1000, 1000, 666},
      {2000, 3000, 1000, 1000, 666, 1000},
      {500, 400, 1000, 1000, 500, 400},
      {2000, 2000, 1000, 800, 800, 800},  // square: the height decides
      {1200, 100, 1000, 1000, 1000, 83},  // wider only
  };
  for (const Case& c : cases) {
    const SIZE s = ReducedSize(c.w, c.h, c.tw, c.th);
    EXPECT_EQ(s.cx, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(s.cy, c.eh) << c.w << "x" << c.h;
  }
}

TEST(PrintItems, PreviewLoadsWideTargetsWithinTheLimits) {
  EXPECT_EQ(R(LoadTarget({0, 0, 1600, 800}, true, 800, 600)), R(0, 100, 800, 500));
  // 700 wide is kept even though it is taller than 600.
  EXPECT_EQ(R(LoadTarget({10, 10, 710, 1010}, true, 800, 600)), R(10, 10, 710, 1010));
  // Printing loads for the full target.
  EXPECT_EQ(R(LoadTarget({0, 0, 1600, 800}, false, 800, 600)), R(0, 0, 1600, 800));
  // A tall wide target shrinks to the height limit.
  EXPECT_EQ(R(LoadTarget({0, 0, 1000, 1500}, true, 800, 600)), R(200, 0, 600, 600));
}

TEST(PrintItems, LargePicturesGoOutInBandsThatCoverEverything) {
  // Small enough for one call.
  EXPECT_EQ(PrintBands({0, 0, 800, 1000}, {0, 0, 600, 3000}).size(), 1u);
  EXPECT_EQ(PrintBands({0, 0, 800, 2000}, {0, 0, 600, 1049}).size(), 1u);  // 20: one call
  EXPECT_EQ(PrintBands({0, 0, 800, 2000}, {0, 0, 600, 1050}).size(), 21u);

  const auto even = PrintBands({100, 200, 900, 2200}, {0, 0, 600, 3000});
  ASSERT_EQ(even.size(), 40u);
  EXPECT_EQ(R(even.front().dest), R(100, 2150, 900, 2200));  // from the bottom up
  EXPECT_EQ(R(even.front().source), R(0, 2925, 600, 3000));
  EXPECT_EQ(R(even.back().dest), R(100, 200, 900, 250));
  EXPECT_EQ(R(even.back().source), R(0, 0, 600, 75));

  // Heights that do not divide leave no strip undrawn and no row twice.
  for (const auto& [dh, sh] : {std::pair{2010, 3001}, std::pair{2049, 1333}, std::pair{1999, 5000}}) {
    const auto bands = PrintBands({0, 0, 10, dh}, {0, 0, 10, sh});
    ASSERT_GT(bands.size(), 20u);
    LONG dTop = dh, sTop = sh;
    for (const auto& b : bands) {
      EXPECT_EQ(b.dest.bottom, dTop);
      EXPECT_EQ(b.source.bottom, sTop);
      EXPECT_GT(b.dest.bottom, b.dest.top);
      EXPECT_GT(b.source.bottom, b.source.top);
      dTop = b.dest.top;
      sTop = b.source.top;
    }
    EXPECT_EQ(dTop, 0) << dh;
    EXPECT_EQ(sTop, 0) << sh;
  }
}

// --- Card layout -----------------------------------------------------------

TEST(CardLayout, CardUsesTheLargerUnprintableMarginOnBothSides) {
  // Letter at 600 dpi, 75 units unprintable on the left and 100 on the right,
  // 60 at the top and 90 at the bottom.
  const RECT drawing{0, 0, 5100 - 75 - 100, 6600 - 60 - 90};
  EXPECT_EQ(R(CardRect(5100, 6600, 75, 60, drawing, 0)), R(100, 90, 2450, 3210));
  EXPECT_EQ(R(CardRect(5100, 6600, 75, 60, drawing, 1)), R(100, 90, 5000, 3210));
}

TEST(CardLayout, PictureTurnsToTheCardAndCropsAtItsOwnSize) {
  const RECT quarter{100, 90, 2450, 3210};  // higher than wide
  const RECT half{100, 90, 5000, 3210};     // wider than high
  CardOptions crop{1, 0, 0};
  // 72 dpi (2834 pixels per metre) at 600 dpi: S = 0.12, drawn 8.33 times.
  PicturePlan p = PlanCard(300, 200, 2834, 2834, half, 75, 60, 600, 600, crop);
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.quarterTurn);
  EXPECT_FALSE(p.halfTurn);
  // 2834 is a hair under 72 dpi: the last column may round away.
  EXPECT_EQ(p.source.left, 0);
  EXPECT_GE(p.source.right, 299);
  EXPECT_EQ(p.dest.right - p.dest.left, 2500);  // 300 / 0.12
  EXPECT_EQ(p.dest.left, 100 - 75);             // smaller than the card: top-left
  EXPECT_EQ(p.dest.top, 90 - 60);

  p = PlanCard(300, 200, 2834, 2834, quarter, 75, 60, 600, 600, crop);
  EXPECT_TRUE(p.quarterTurn);

  // Larger than the card: centred part of the picture, cropped to the card.
  p = PlanCard(6000, 4000, 11811, 11811, half, 0, 0, 600, 600, CardOptions{1, 1, 1});
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.halfTurn);
  EXPECT_EQ(R(p.dest), R(half));
  const LONG sw = p.source.right - p.source.left;
  EXPECT_NEAR(sw, 4900 * 0.5, 2);  // 300 dpi picture at 600 dpi
  EXPECT_EQ(p.source.left, (6000 - sw) / 2);
}

TEST(CardLayout, FitPrintsTheWholePictureCentredAndSurvivesMissingResolutions) {
  const RECT half{100, 90, 5000, 3210};
  PicturePlan p = PlanCard(3000, 2000, 0, 0, half, 0, 0, 600, 600, CardOptions{0, 0, 1});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(R(p.source), R(0, 0, 3000, 2000));
  EXPECT_EQ(p.dest.bottom - p.dest.top, 3120);  // the card's height decides
  EXPECT_EQ(p.dest.top, 90);
  EXPECT_EQ(p.dest.left - 100, 5000 - p.dest.right);  // centred across

  // No resolution in the picture or from the printer: 96 dpi, not a
  // division by zero.
  p = PlanCard(960, 480, 0, 0, half, 0, 0, 0, 0, CardOptions{1, 0, 1});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.dest.right - p.dest.left, 960);
}

// --- Image layout ----------------------------------------------------------

TEST(ImageLayout, PagesAndPicturesOfCellsWithCopies) {
  EXPECT_EQ(ImagePageCount(5, 2, 4), 3);
  EXPECT_EQ(ImagePageCount(4, 1, 4), 1);
  EXPECT_EQ(ImagePageCount(7, 3, 6), 4);
  EXPECT_EQ(ImagePageCount(0, 1, 1), 0);
  // Page 3 of five pictures twice, four per page: the fifth twice, two empty.
  const int expected[] = {4, 4, -1, -1};
  for (int cell = 0; cell < 4; ++cell)
    EXPECT_EQ(ImagePictureIndex(3, cell, 4, 2, 5), expected[cell]) << cell;
  EXPECT_EQ(ImagePictureIndex(1, 1, 4, 2, 5), 0);
  EXPECT_EQ(ImagePictureIndex(1, 2, 4, 2, 5), 1);
}

TEST(ImageLayout, CellsPerPageAndGaps) {
  const SIZE gap = ImageCellGap(0.25, 0, 300, 300);
  EXPECT_EQ(gap.cx, 75);
  const SIZE cmGap = ImageCellGap(1.0, 1, 600, 600);
  EXPECT_EQ(cmGap.cx, 236);
  EXPECT_EQ(ImageCellGap(0.25, 0, 0, 0).cy, 24);  // no resolution: 96 dpi

  const RECT area{0, 0, 2400, 3000};
  struct Case {
    int perPage;
    std::vector<std::tuple<LONG, LONG, LONG, LONG>> cells;
  };
  const Case cases[] = {
      {1, {R(0, 0, 2400, 3000)}},
      {2, {R(0, 0, 2400, 1462), R(0, 1537, 2400, 2999)}},
      {3, {R(0, 0, 2400, 950), R(0, 1025, 2400, 1975), R(0, 2050, 2400, 3000)}},
      {4, {R(0, 0, 1162, 1462), R(1237, 0, 2399, 1462), R(0, 1537, 1162, 2999),
           R(1237, 1537, 2399, 2999)}},
      {6, {R(0, 0, 1162, 950), R(1237, 0, 2399, 950), R(0, 1025, 1162, 1975),
           R(1237, 1025, 2399, 1975), R(0, 2050, 1162, 3000), R(1237, 2050, 2399, 3000)}},
  };
  for (const Case& c : cases) {
    const auto cells = ImageCells(area, c.perPage, gap);
    ASSERT_EQ(cells.size(), c.cells.size()) << c.perPage;
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(R(cells[i]), c.cells[i]) << c.perPage;
  }
  EXPECT_TRUE(ImageCells({0, 0, 100, 100}, 6, SIZE{60, 60}).empty());
}

TEST(ImageLayout, PrintSizesPositionsAndTurns) {
  ImageOptions fit;
  fit.printSize = 1;
  fit.rotateToFit = false;
  struct Case {
    int position;
    std::tuple<LONG, LONG, LONG, LONG> dest;
  };
  const Case positions[] = {
      {0, R(0, 0, 1500, 1000)}, {4, R(0, 250, 1500, 1250)}, {8, R(0, 500, 1500, 1500)}};
  for (const Case& c : positions) {
    fit.position = c.position;
    const PicturePlan p = PlanImage(3000, 2000, 0, 0, {0, 0, 1500, 1500}, 300, 300, fit);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(R(p.dest), c.dest) << c.position;
    EXPECT_EQ(R(p.source), R(0, 0, 3000, 2000));
  }

  // Turned to match a portrait cell.
  ImageOptions turn;
  turn.printSize = 1;
  PicturePlan p = PlanImage(3000, 2000, 0, 0, {0, 0, 1000, 1500}, 300, 300, turn);
  EXPECT_TRUE(p.quarterTurn);
  EXPECT_EQ(R(p.dest), R(0, 0, 1000, 1500));

  // Photo size entry 3 in a landscape cell: 4 inches high, overflowing the
  // 5.33 inch frame's width; top row shows the picture's top part.
  ImageOptions photo;
  photo.printSize = 2;
  photo.photoSize = 3;
  photo.position = 1;
  p = PlanImage(3000, 2000, 0, 0, {0, 0, 1700, 1300}, 300, 300, photo);
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.quarterTurn);
  EXPECT_EQ(R(p.dest), R(0, 0, 1700, 1200));  // 1800 x 1200 centred, cut by the cell
  EXPECT_EQ(p.source.left, 83);               // (1800 - 1700) / 2 * 1.667
  EXPECT_EQ(p.source.top, 0);

  // Custom 6 x 4 cm at 600 dpi: a 1417 x 944 frame, picture anchored at its
  // bottom-left corner.
  ImageOptions custom;
  custom.printSize = 3;
  custom.metrics = 1;
  custom.width = 6;
  custom.height = 4;
  custom.position = 0;
  p = PlanImage(3000, 3000, 0, 0, {0, 0, 3000, 3000}, 600, 600, custom);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(R(p.dest), R(0, 0, 1417, 944));
  EXPECT_EQ(p.source.left, 0);
  EXPECT_EQ(p.source.bottom, 3000);

  // Own resolution: a 300 dpi picture at 600 dpi prints twice its pixels; a
  // printer without resolution falls back to 96 dpi.
  ImageOptions own;
  own.printSize = 0;
  own.position = 0;
  own.rotateToFit = false;
  p = PlanImage(600, 400, 11811, 11811, {0, 0, 3000, 3000}, 600, 600, own);
  EXPECT_EQ(p.dest.right, 1200);
  p = PlanImage(600, 400, 0, 0, {0, 0, 3000, 3000}, 0, 0, own);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.dest.right, 600);
}

TEST(ImageLayout, DateStampShrinksUntilItFitsAndTurnsOnPortraits) {
  EXPECT_EQ(DateStampStart(2, 0, 1).points, 10);
  EXPECT_EQ(DateStampStart(2, 13, 1).insetDivisor, 4);
  EXPECT_EQ(DateStampStart(1, 3, 6).points, 10);
  EXPECT_EQ(DateStampStart(1, 3, 3).insetDivisor, 5);

  // 10 units of text per point, 2 per point high.
  const auto measure = [](int points) { return SIZE{points * 100, points * 20}; };
  StampPlace s = PlaceDateStamp({0, 0, 3000, 2000}, 1, 3, 1, 300, 300, measure);
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(s.turned);
  EXPECT_EQ(s.points, 16);
  EXPECT_EQ(s.at.x, 3000 - 1600 - 50);
  EXPECT_EQ(s.at.y, 2000 - 320 - 50);

  s = PlaceDateStamp({100, 100, 1100, 2000}, 1, 3, 1, 300, 300, measure);
  ASSERT_TRUE(s.ok);
  EXPECT_TRUE(s.turned);
  EXPECT_EQ(s.at.x, 100 + 150);
  EXPECT_EQ(s.at.y, 2000 - 150 - 1600);

  // Too small for any size: shrinks 16, 14, ... 4 and gives up.
  s = PlaceDateStamp({0, 0, 300, 100}, 1, 3, 1, 300, 300, measure);
  EXPECT_FALSE(s.ok);
  s = PlaceDateStamp({0, 0, 1000, 300}, 1, 3, 1, 300, 300, measure);
  ASSERT_TRUE(s.ok);
  EXPECT_LT(s.points, 16);
}

// --- Special layout --------------------------------------------------------

TEST(SpecialLayout, SheetsAndPictures) {
  EXPECT_EQ(SpecialPageCount(7, 3, false), 2);
  EXPECT_EQ(SpecialPictureIndex(2, 0, 3, false), 5);
  EXPECT_EQ(SpecialPictureIndex(2, 1, 3, false), 6);
  EXPECT_EQ(SpecialPageCount(3, 1, true), 3);
  EXPECT_EQ(SpecialPictureIndex(2, 4, 1, true), 1);
  EXPECT_EQ(SpecialNormalisedStyle(9), 0);
  EXPECT_EQ(SpecialFramesPerSheet(9), 2);
  const int perSheet[] = {2, 6, 5, 5, 5, 3};
  for (int style = 0; style < kSpecialArrangements; ++style) {
    EXPECT_EQ(SpecialFramesPerSheet(style), perSheet[style]);
    EXPECT_EQ(SpecialFrames({0, 0, 2400, 3150}, style, 300, 300).size(),
              static_cast<size_t>(perSheet[style]));
  }
}

TEST(SpecialLayout, ArrangementOneOnPortraitAndLandscapeSheets) {
  // Portrait letter, 8 x 10.5 inches printable at 300 dpi.
  auto frames = SpecialFrames({0, 0, 2400, 3150}, 1, 300, 300);
  EXPECT_EQ(R(frames[0].rect), R(200, 281, 1400, 2081));  // 1200 x 1800 in [0,1600]x[0,2363]
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].rect.right - frames[i].rect.left, 600) << i;
    EXPECT_EQ(frames[i].rect.bottom - frames[i].rect.top, 900) << i;
  }
  // Two small frames down the right side, three along the bottom.
  EXPECT_GT(frames[3].rect.left, 1600);
  EXPECT_GT(frames[4].rect.left, 1600);
  EXPECT_GT(frames[1].rect.top, 2100);
  EXPECT_GT(frames[5].rect.top, 2100);
  EXPECT_GT(frames[5].rect.left, 1600);

  // Landscape: the large frame again top-left, lying down.
  frames = SpecialFrames({0, 0, 3150, 2400}, 1, 300, 300);
  EXPECT_EQ(R(frames[0].rect), R(281, 200, 2081, 1400));
  EXPECT_GT(frames[3].rect.top, 1600);   // along the bottom
  EXPECT_GT(frames[1].rect.left, 2100);  // right column
}

TEST(SpecialLayout, PictureFillsItsFrameTurnedWhenNeeded) {
  const SpecialFrame landscape{{100, 100, 1900, 1300}, 4};
  PicturePlan p = PlanSpecial(3000, 2000, landscape, 300, 300);
  ASSERT_TRUE(p.ok);
  EXPECT_FALSE(p.quarterTurn);
  EXPECT_EQ(R(p.dest), R(landscape.rect));
  EXPECT_EQ(R(p.source), R(0, 0, 3000, 2000));

  const SpecialFrame portrait{{0, 0, 1200, 1800}, 4};
  p = PlanSpecial(3000, 2000, portrait, 300, 300);
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.quarterTurn);
  EXPECT_EQ(R(p.dest), R(portrait.rect));
  EXPECT_EQ(R(p.source), R(0, 0, 2000, 3000));

  // A square picture is cut to the frame from its middle.
  p = PlanSpecial(3000, 3000, portrait, 300, 300);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(R(p.dest), R(portrait.rect));
  EXPECT_EQ(p.source.left, 500);
  EXPECT_EQ(p.source.right, 2500);
}

// --- Thumbnail index -------------------------------------------------------

TEST(ThumbnailIndex, PagesCellsAndCaptions) {
  EXPECT_EQ(ThumbPageCount(23, 3, 4), 2);
  EXPECT_EQ(ThumbPageCount(23, 9, 3), 1);
  EXPECT_EQ(ThumbPageCount(24, 3, 4), 2);
  EXPECT_EQ(ThumbPageCount(25, 3, 4), 3);

  auto cells = ThumbCells({0, 0, 2400, 3000}, 7, 1, 300, 300);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(R(cells[0]), R(75, 75, 75 + 257, 3000 - 75));
  EXPECT_EQ(cells[1].left, 75 + 332);

  cells = ThumbCells({0, 0, 2400, 3000}, 3, 4, 300, 300);
  ASSERT_EQ(cells.size(), 12u);
  EXPECT_EQ(cells[3].top, cells[0].bottom + 75);  // row by row
  EXPECT_EQ(cells[3].left, cells[0].left);

  ThumbOptions all;
  all.showIndex = all.showSize = true;
  EXPECT_EQ(all.CaptionLines() * 33, 198);
  EXPECT_EQ(ThumbOptions{}.CaptionLines(), 4);

  EXPECT_EQ(ThumbDescriptionLine("first\r\nsecond"), "first/second");
}

TEST(ThumbnailIndex, PictureSitsAtTheBottomLeftOfItsArea) {
  EXPECT_EQ(R(ThumbPictureRect({10, 10, 410, 610}, 3000, 2000)), R(10, 344, 410, 610));
  EXPECT_EQ(R(ThumbPictureRect({10, 10, 410, 210}, 3000, 2000)), R(10, 10, 310, 210));
  EXPECT_EQ(R(ThumbPictureRect({0, 0, 100, 100}, 0, 10)), R(0, 0, 0, 0));
}

}  // namespace
