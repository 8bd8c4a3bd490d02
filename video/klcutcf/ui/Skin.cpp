#include "Skin.h"

#include <wx/dcclient.h>
#include <wx/window.h>

#include "TrimTexts.h"
#include "klcutcf/SkinDraw.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"

namespace klcutcf::ui {

wxBitmap SkinBitmap(unsigned id) {
  static CSkinCache<wxBitmap> cache(
      [](unsigned bitmapId) {
        static const HINSTANCE library = LoadResourceLibrary(kTrimResourceLibrary);
        return library ? platform::LoadResourceBitmap(library, bitmapId) : wxBitmap();
      },
      [](const wxBitmap& bitmap) { return bitmap.IsOk(); });
  return cache.Get(id);
}

bool TileSkin(wxDC& dc, const wxRect& rect, const wxBitmap& bitmap) {
  if (!bitmap.IsOk()) return false;
  const TileRect area{rect.x, rect.y, rect.width, rect.height};
  dc.SetClippingRegion(rect);
  for (const TileRect& cell : TileCells(area, bitmap.GetWidth(), bitmap.GetHeight()))
    dc.DrawBitmap(bitmap, cell.x, cell.y);
  dc.DestroyClippingRegion();
  return true;
}

void UsePanelSkin(wxWindow* window) {
  window->SetBackgroundStyle(wxBG_STYLE_PAINT);
  window->Bind(wxEVT_PAINT, [window](wxPaintEvent&) {
    wxPaintDC dc(window);
    const wxRect all(window->GetClientSize());
    if (!TileSkin(dc, all, SkinBitmap(kPanelTile))) {
      dc.SetBackground(wxBrush(window->GetBackgroundColour()));
      dc.Clear();
    }
  });
}

}  // namespace klcutcf::ui
