// Special icons, DIBs drawn into cells and the wait cursor.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/utils.h>

#include "AppDialogsFixture.h"
#include "appdialogs/ItemIconImages.h"
#include "platform/ui/Dib.h"

namespace {

// Every pixel has the same colour, so stretching the DIB to another size still leaves 220 in the
// red channel and the test can compare exactly.
std::vector<uint8_t> RedDib(int w, int h) {
  platform::ui::DibPixels p;
  p.width = w;
  p.height = h;
  for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {220, 10, 10, 255});
  std::vector<uint8_t> dib;
  platform::ui::EncodePackedDib(p, {}, dib);
  return dib;
}

wxColour At(const wxBitmap& bmp, int x, int y) {
  wxImage img = bmp.ConvertToImage();
  return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

}  // namespace

using ItemIconImages = AppDialogsFixture;

TEST_F(ItemIconImages, DibsAreDrawnIntoTheirCellsResampledWhenNeeded) {
  wxBitmap bmp(20, 20);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const auto dib = RedDib(4, 4);
  EXPECT_EQ(DrawDibToDevice(dc, 0, 0, 4, 4, dib), 4);     // same size: drawn as it is
  EXPECT_EQ(DrawDibToDevice(dc, 8, 8, 12, 10, dib), 10);  // resampled to the cell
  EXPECT_EQ(DrawDibToDevice(dc, 0, 0, 4, 4, std::span<const uint8_t>(dib.data(), 20)), 0);
  // The bitmap has to leave the DC before ConvertToImage reads its pixels.
  dc.SelectObject(wxNullBitmap);
  EXPECT_EQ(At(bmp, 1, 1).Red(), 220);
  // The second cell starts at (8, 8) and is 12 by 10, so (19, 17) is its last pixel; (6, 6) lies
  // between the two cells.
  EXPECT_EQ(At(bmp, 19, 17).Red(), 220);
  EXPECT_EQ(At(bmp, 6, 6), *wxWHITE);
}

TEST_F(ItemIconImages, SpecialIconsFallBackToTheApplicationsIcon) {
  EXPECT_FALSE(GetSpecialIcon(-1).IsOk());
  EXPECT_FALSE(GetSpecialIcon(-10).IsOk());
  wxImageList list(16, 16);
  AddSpecialIcons(list);
  EXPECT_EQ(list.GetImageCount(), 8);
  DestroySpecialIcons();

  // The wait starts through wxWidgets itself, so EndWaitCursor has to lower the same busy count
  // that wxIsBusy reads.
  wxBeginBusyCursor();
  EXPECT_TRUE(wxIsBusy());
  EndWaitCursor();
  EXPECT_FALSE(wxIsBusy());
  EndWaitCursor();  // without a wait cursor: nothing
}
