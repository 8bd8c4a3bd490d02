// Laying out and rendering calendar pages with the toolkit's cairo and pango
// drawing: every shipped style compared with a small committed reference
// picture (within a tolerance, fonts may differ slightly between machines),
// folded cells and box titles in their places, and a page at print size.
// Set CALENDAR_WRITE_REFERENCES=1 to write the references anew.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/image.h>

#include <wx/dcmemory.h>

#include "calendar/CalPrint.h"
#include "calendar/CalRender.h"
#include "platform/ui/ImageHandlers.h"

namespace {

const std::filesystem::path kReferences = CALENDAR_TEST_DATA;

wxImage Picture() {
  wxImage image(120, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      image.SetRGB(x, y, static_cast<unsigned char>(x * 2), static_cast<unsigned char>(100 + y),
                   static_cast<unsigned char>(200 - x));
  return image;
}

CalTexts Texts() {
  CalTexts t = CalTexts::English();
  t.year = "2025";
  t.month = "March";
  t.monthNumber = 3;
  t.caption = "Spring";
  return t;
}

// Mean absolute difference per channel, 0..255.
double MeanDifference(const wxImage& a, const wxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 255;
  const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += std::abs(int(a.GetData()[i]) - int(b.GetData()[i]));
  return sum / static_cast<double>(n);
}

}  // namespace

TEST(CalRender, EveryShippedStyleMatchesItsReference) {
  platform::ui::EnsureImageHandlers();
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  const bool write = std::getenv("CALENDAR_WRITE_REFERENCES") != nullptr;
  for (int i = 0; i < CAL_STYLE_COUNT; ++i) {
    const bool portrait = i < CAL_SET_SIZE;
    const RECT page = portrait ? RECT{0, 0, 180, 250} : RECT{0, 0, 250, 180};
    CALSTYLE style = styles[static_cast<size_t>(i)];
    style.dwFlags |= CALSTYLE_CAPTION;
    const CalLaidOut lay = LayoutCalendarStyle(style, page, Texts(), wxSize(120, 80), CalTarget::Output);
    const wxImage image = RenderCalendarImage(lay, Texts(), Picture());
    ASSERT_TRUE(image.IsOk());
    const std::filesystem::path ref = kReferences / ("style" + std::to_string(i) + ".png");
    if (write) {
      ASSERT_TRUE(image.SaveFile(ref.string(), wxBITMAP_TYPE_PNG));
      continue;
    }
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(ref.string(), wxBITMAP_TYPE_PNG)) << ref;
    EXPECT_LT(MeanDifference(image, expected), 6.0) << "style " << i;
  }
}

TEST(CalRender, FoldedCellsBoxesAndBackgrounds) {
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  CALSTYLE style = styles[1];  // boxes shown, a gradient
  style.dwFlags |= CALSTYLE_BOXES;
  const CalTexts texts = Texts();
  const RECT page{0, 0, 600, 840};
  CalLaidOut lay = LayoutCalendarStyle(style, page, texts, wxSize(120, 80), CalTarget::Output);
  // March 2025 starts on a Saturday: five week rows and a header.
  EXPECT_EQ(lay.months[0].nFirstColumn, 6);
  EXPECT_EQ(lay.months[0].nRows, 6);
  EXPECT_EQ(lay.months[1].nMonth, 2);
  EXPECT_EQ(lay.months[2].nMonth, 4);
  // The header row is the grid's first row.
  EXPECT_EQ(lay.style.weekday.rc[1], lay.style.days.rc[1]);
  EXPECT_EQ(lay.style.weekday.rc[3] - lay.style.weekday.rc[1], lay.months[0].nRowHeight);
  for (int i : {0, 1, 2, 3, 6}) EXPECT_TRUE(lay.fonts[static_cast<size_t>(i)].IsOk()) << i;
  EXPECT_TRUE(lay.prevFont.IsOk() && lay.nextFont.IsOk() && lay.prevSmall.IsOk());
  EXPECT_TRUE(lay.gridSmall.IsOk());
  EXPECT_LE(lay.gridSmall.GetPixelSize().y, lay.fonts[3].GetPixelSize().y);

  // A box's title band is black, the page outside the items keeps the background.
  const wxImage image = RenderCalendarImage(lay, texts, Picture());
  const int bx = lay.style.prevBox.rc[0] + 2, by = lay.style.prevBox.rc[1] + 1;
  EXPECT_EQ(image.GetRed(bx, by) + image.GetGreen(bx, by) + image.GetBlue(bx, by), 0);

  // Plain background: the thumbnail has a black border; an output does not.
  style = styles[0];
  lay = LayoutCalendarStyle(style, RECT{0, 0, 100, 140}, texts, wxSize(120, 80), CalTarget::Output);
  const wxImage thumb = RenderCalendarImage(lay, texts, Picture(), true);
  const wxImage out = RenderCalendarImage(lay, texts, Picture(), false);
  EXPECT_LT(thumb.GetRed(0, 70), 40);
  EXPECT_EQ(out.GetRed(0, 70), GetRValue(style.crBack));
}

TEST(CalRender, PrintSizedPageWithEllipticalGradient) {
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  CALSTYLE style = styles[4];
  style.nGradient = 3;
  style.gradient.nShape = 2;
  const RECT page{0, 0, 2889, 3959};
  const CalLaidOut lay = LayoutCalendarStyle(style, page, Texts(), wxSize(1200, 800), CalTarget::Output);
  const wxImage image = RenderCalendarImage(lay, Texts(), Picture().Scale(1200, 800));
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), 2889);
  // The gradient starts at the top left corner in the first colour.
  EXPECT_NEAR(image.GetRed(1, 1), GetRValue(style.gradient.crFirst), 3);
  EXPECT_NEAR(image.GetBlue(1, 1), GetBValue(style.gradient.crFirst), 3);
}

TEST(CalPrint, PageSetupsAndOnePrintedPage) {
  const CALPAGESETUP portrait = DefaultPageSetup(true), landscape = DefaultPageSetup(false);
  EXPECT_EQ(portrait.paperWidth, 2976);
  EXPECT_EQ(portrait.printHeight, 3959);
  EXPECT_EQ(landscape.paperWidth, 4209);
  EXPECT_EQ(landscape.printWidth, 3966);
  EXPECT_EQ(landscape.printHeight, 2882);
  EXPECT_EQ(landscape.orientation, 2);

  // A4 with 10 mm margins at 360 dpi.
  wxPrintData print;
  print.SetPaperId(wxPAPER_A4);
  print.SetOrientation(wxPORTRAIT);
  wxPageSetupDialogData data(print);
  data.SetPaperSize(wxSize(210, 297));
  data.SetMarginTopLeft(wxPoint(10, 10));
  data.SetMarginBottomRight(wxPoint(10, 10));
  const CALPAGESETUP a4 = PageSetupFromData(data);
  EXPECT_EQ(a4.paperWidth, 2976);
  EXPECT_EQ(a4.paperHeight, 4209);
  EXPECT_EQ(a4.offsetX, 142);
  EXPECT_EQ(a4.printWidth, 2976 - 2 * 142);

  // The printout drawn onto a paper-shaped bitmap a tenth of the size: the
  // margin stays white, the page carries the style's background.
  CalStyleArray styles{};
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  CALSTYLE style = styles[5];  // plain background, tinted picture
  CCalendarPrintout printout(style, portrait, Texts(), Picture(), "Calendar");
  wxBitmap paper(298, 421, 24);
  {
    wxMemoryDC dc(paper);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetDC(&dc);
    printout.SetPageSizePixels(298, 421);
    ASSERT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    ASSERT_TRUE(printout.OnPrintPage(1));
    printout.SetDC(nullptr);
  }
  const wxImage page = paper.ConvertToImage();
  EXPECT_EQ(page.GetRed(1, 1), 255);
  EXPECT_EQ(page.GetGreen(1, 1), 255);
  EXPECT_EQ(page.GetRed(149, 417), 255);  // the bottom margin
  const int x = 298 / 2, y = 421 * (42 + 3900) / 4209;  // near the bottom of the printable area
  EXPECT_NEAR(page.GetRed(x, y), GetRValue(style.crBack), 2);
  EXPECT_NEAR(page.GetBlue(x, y), GetBValue(style.crBack), 2);
}
