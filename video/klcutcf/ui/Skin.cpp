#include "Skin.h"

#include <algorithm>
#include <vector>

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

void MergeBlock(wxImage& dst, int dx, int dy, const wxImage& src, int sx, int sy, int w, int h, const wxImage& mask) {
  if (!dst.IsOk() || !src.IsOk()) return;
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, dst.GetWidth() - dx, src.GetWidth() - sx});
  h = std::min({h, dst.GetHeight() - dy, src.GetHeight() - sy});
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0) return;
  const bool masked = mask.IsOk() && mask.GetWidth() >= sx + w && mask.GetHeight() >= sy + h;
  std::vector<uint8_t> maskRow(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    uint8_t* d = dst.GetData() + (static_cast<size_t>(dy + y) * dst.GetWidth() + dx) * 3;
    const uint8_t* s = src.GetData() + (static_cast<size_t>(sy + y) * src.GetWidth() + sx) * 3;
    if (masked) {
      const uint8_t* m = mask.GetData() + (static_cast<size_t>(sy + y) * mask.GetWidth() + sx) * 3;
      for (int x = 0; x < w; ++x) maskRow[x] = m[x * 3];
    }
    MergeRow(d, s, masked ? maskRow.data() : nullptr, w, nullptr);
  }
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

wxImage ParentBackgroundUnder(wxWindow* child) {
  const wxSize size = child->GetSize();
  if (size.x <= 0 || size.y <= 0) return wxImage();
  wxImage image(size.x, size.y);
  wxWindow* parent = child->GetParent();
  const wxColour colour = parent ? parent->GetBackgroundColour() : child->GetBackgroundColour();
  image.SetRGB(wxRect(size), colour.Red(), colour.Green(), colour.Blue());
  const wxBitmap tile = SkinBitmap(kPanelTile);
  if (!tile.IsOk()) return image;
  // The parent tiles from its own corner: the tile's phase follows the
  // child's place in it.
  const wxImage t = tile.ConvertToImage();
  const int tw = t.GetWidth();
  const int th = t.GetHeight();
  const wxPoint at = child->GetPosition();
  const int ox = ((at.x % tw) + tw) % tw;
  const int oy = ((at.y % th) + th) % th;
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) {
      const int sx = (x + ox) % tw;
      const int sy = (y + oy) % th;
      image.SetRGB(x, y, t.GetRed(sx, sy), t.GetGreen(sx, sy), t.GetBlue(sx, sy));
    }
  return image;
}

}  // namespace klcutcf::ui
