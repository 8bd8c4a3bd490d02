/*
 * Draws one run into a real wxMemoryDC through a DisplayDc handle, then reads pixels inside and
 * outside the area. The handle works only while its DisplayDc lives, which a second run checks.
 */
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "k32Base/k32Display.h"
#include "k32Base/k32DisplayWx.h"

namespace {

TEST(K32DisplayWx, RowsAreDrawnIntoTheirAreaOfAMemoryDc) {
  wxBitmap bitmap(20, 10, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  HDC stale = nullptr;
  {
    k32display::DisplayDc handle(dc);
    stale = handle.Handle();
    HANDLE d = nullptr;
    ASSERT_TRUE(disp32ShowInit(&d, handle.Handle(), 24, 4, 2, 8, 5, nullptr, 0, nullptr));
    std::vector<BYTE> rows(4 * 3 * 3);
    for (size_t i = 0; i < rows.size(); i += 3) rows[i] = 255;  // red
    ASSERT_TRUE(disp32ShowData(d, rows.data(), 0, 0, 3, 12));
    ASSERT_TRUE(disp32ShowEnd(d));
  }
  // The bitmap has to leave the device context before its pixels are read.
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  EXPECT_EQ(image.GetRed(5, 3), 255);
  EXPECT_EQ(image.GetGreen(5, 3), 0);
  EXPECT_EQ(image.GetGreen(3, 3), 255);  // left of the area: untouched
  EXPECT_EQ(image.GetGreen(5, 6), 255);  // below it

  // A device context that is gone is refused.
  HANDLE d = nullptr;
  // Opening a run and adding rows succeed even with this handle; the refusal comes at the end,
  // when drawing looks it up.
  ASSERT_TRUE(disp32ShowInit(&d, stale, 24, 0, 0, 1, 1, nullptr, 0, nullptr));
  const BYTE px[3] = {0, 0, 0};
  ASSERT_TRUE(disp32ShowData(d, px, 0, 0, 1, 3));
  EXPECT_FALSE(disp32ShowEnd(d));
}

}  // namespace
