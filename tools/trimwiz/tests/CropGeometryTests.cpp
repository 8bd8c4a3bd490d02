// The crop wizard's arithmetic: the preview's fit, preview rectangles in
// picture pixels, print sizes and units, and the paper.
#include <gtest/gtest.h>

#include <cstdlib>

#include "trimwiz/CropGeometry.h"

using namespace trimwiz;

TEST(CropGeometry, PreviewFitsThePaneKeepingItsAspect) {
  struct Case {
    int w, h, paneW, paneH, wantW, wantH;
  } cases[] = {
      {100, 50, 128, 128, 100, 50},    // fits: unscaled
      {1000, 500, 128, 128, 128, 64},  // wide
      {500, 1000, 128, 128, 64, 128},  // tall
      {1000, 900, 200, 100, 111, 100}, // wide, then held by the pane's height
      {5000, 1, 128, 128, 128, 1},     // a side never below 1
  };
  for (const Case& c : cases) {
    const SIZE s = FitPreview(c.w, c.h, c.paneW, c.paneH);
    EXPECT_EQ(s.cx, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(s.cy, c.wantH) << c.w << "x" << c.h;
  }
  const SIZE s = FitPreview(1000, 500, 128, 128);
  EXPECT_DOUBLE_EQ(double(s.cx) / 1000, 0.128);
}

TEST(CropGeometry, PreviewRectanglesBecomePicturePixels) {
  const RECT extent{0, 0, 128, 64};
  // The whole preview is the whole picture, not a pixel less.
  RECT r = PreviewToPicture(extent, 0.128, 0.128, 1000, 500, &extent);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1000);
  EXPECT_EQ(r.bottom, 500);
  // Without the extent rule (page 1) the plain conversion is used.
  r = PreviewToPicture(RECT{0, 0, 128, 64}, 0.128, 0.128, 1000, 500, nullptr);
  EXPECT_EQ(r.right, 999);
  EXPECT_EQ(r.bottom, 499);
  // Edges that convert to negative values start at 0; an empty width grows.
  r = PreviewToPicture(RECT{0, 0, 0, 10}, 1.0, 1.0, 100, 50, nullptr);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1);
  // A rectangle beyond the picture is clipped to it.
  r = PreviewToPicture(RECT{90, 40, 300, 300}, 1.0, 1.0, 100, 50, nullptr);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
}

TEST(CropGeometry, PrintSizesAndUnits) {
  // 640 x 450 at 96 dpi: 6.6667 - 0.005 and 4.6875 - 0.005, two decimals.
  EXPECT_DOUBLE_EQ(PrintSize(640, 96, 1.0, kUnitInch), 6.66);
  EXPECT_DOUBLE_EQ(PrintSize(450, 96, 1.0, kUnitInch), 4.68);
  // Inches to centimetres and back.
  const double cm = Round2(ConvertUnit(6.66, kUnitInch, kUnitCm));
  EXPECT_DOUBLE_EQ(cm, 16.92);
  EXPECT_DOUBLE_EQ(Round2(ConvertUnit(cm, kUnitCm, kUnitInch)), 6.66);
  EXPECT_DOUBLE_EQ(ConvertUnit(3.3, kUnitCm, kUnitCm), 3.3);
  // 5 inches at 96 dpi print 480 pixels; 2.54 cm is one inch.
  EXPECT_EQ(PrintTargetPixels(5.0, 1.0, kUnitInch, 96), 480);
  EXPECT_EQ(PrintTargetPixels(2.54, 1.0, kUnitCm, 300), 300);
  EXPECT_EQ(PrintTargetPixels(0.0, 1.0, kUnitInch, 96), 1);
  EXPECT_EQ(SizeToPixels(2.0, kUnitInch, 150), 300);
  EXPECT_EQ(RangeText(kUnitInch, 6.66), "(0.10.. 6.66)");
  EXPECT_EQ(RangeText(kUnitCm, 16.92), "(0.25.. 16.92)");
  EXPECT_DOUBLE_EQ(LeastSize(kUnitCm), 0.25);
}

TEST(CropGeometry, PartialTextsAreNotValuesYet) {
  for (const char* t : {"0", "0."}) {
    EXPECT_TRUE(IsPartialSize(t, kUnitInch)) << t;
    EXPECT_TRUE(IsPartialSize(t, kUnitCm)) << t;
  }
  EXPECT_TRUE(IsPartialSize("0.2", kUnitCm));
  EXPECT_FALSE(IsPartialSize("0.2", kUnitInch));
  EXPECT_FALSE(IsPartialSize("0.25", kUnitCm));
}

TEST(CropGeometry, UnitFollowsTheLocalesMeasurement) {
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  // The C locale measures in metric units.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(UnitFromLocale(), kUnitCm);
  // A locale that is not installed cannot be read: inches.
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(UnitFromLocale(), kUnitInch);
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST(CropGeometry, PaperIsA4WithoutAPrinter) {
  SetDefaultPaperProvider(nullptr);
  PaperInfo p = DefaultPrinterPaper();
  EXPECT_EQ(p.code, 9);
  EXPECT_DOUBLE_EQ(Round2(TenthMmToInches(p.widthTenthMm)), 8.27);
  EXPECT_DOUBLE_EQ(Round2(TenthMmToInches(p.heightTenthMm)), 11.69);
  // A provider that finds no printer: A4 as well.
  SetDefaultPaperProvider([](PaperInfo&) { return false; });
  EXPECT_EQ(DefaultPrinterPaper().code, 9);
  // Custom paper of a printer: codes of 256 and more are custom (0).
  SetDefaultPaperProvider([](PaperInfo& paper) {
    paper = PaperInfo{300, 1000, 1500};
    return true;
  });
  p = DefaultPrinterPaper();
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.widthTenthMm, 1000);
  SetDefaultPaperProvider(nullptr);
  // A4 drawn in 296 x 332: held by the height, then the width.
  const SIZE s = FitPaper(8.27, 11.69, 296, 332);
  EXPECT_EQ(s.cy, 332);
  EXPECT_EQ(s.cx, 234);
  const SIZE wide = FitPaper(11.69, 8.27, 100, 300);
  EXPECT_EQ(wide.cx, 100);
  EXPECT_EQ(wide.cy, 70);
}
