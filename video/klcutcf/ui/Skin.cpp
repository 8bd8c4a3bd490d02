/*
 * Loads skin bitmaps by id and paints panels with them: a tile over the client area, then the
 * frame bands, corners after edges. UsePanelSkin keeps a panel's bands, tile and finished picture
 * in the window's client object, so that ParentBackgroundUnder can cut a child's piece out of the
 * same picture. MergeBlock stands apart from this and works on the RGB rows of two wxImages,
 * cutting the block to both before it hands each row to MergeRow.
 */
#include "Skin.h"

#include <algorithm>
#include <vector>

#include <wx/clntdata.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include "TrimTexts.h"
#include "klcutcf/SkinDraw.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"

namespace klcutcf::ui {

wxBitmap SkinBitmap(unsigned id) {
  // The cache is made at the first call and lives until the process ends. The library handle is a
  // static inside the loader, so LoadResourceLibrary runs once even when it fails; from then on
  // each load gives an unusable bitmap.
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
  // DrawBitmap draws the whole bitmap at each cell, so the clipping has to cut the last ones: a 25
  // pixel wide copy put at 50 in a 60 pixel wide rectangle would reach 75.
  dc.SetClippingRegion(rect);
  for (const TileRect& cell : TileCells(area, bitmap.GetWidth(), bitmap.GetHeight()))
    dc.DrawBitmap(bitmap, cell.x, cell.y);
  // This removes the DC's whole clipping region, also one the caller had set before, so a caller
  // that still needs its own must set it again.
  dc.DestroyClippingRegion();
  return true;
}

void MergeBlock(wxImage& dst, int dx, int dy, const wxImage& src, int sx, int sy, int w, int h, const wxImage& mask) {
  if (!dst.IsOk() || !src.IsOk()) return;
  // A start left of dst moves the source start by the same amount: dx -3, sx 0, w 10 become dx 0,
  // sx 3, w 7.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, dst.GetWidth() - dx, src.GetWidth() - sx});
  h = std::min({h, dst.GetHeight() - dy, src.GetHeight() - sy});
  // A negative source start is not shifted as a negative destination is; such a block is dropped
  // whole.
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0) return;
  // The mask is read at the source's coordinates, so it must reach as far as the cut block does; a
  // smaller one counts as no mask at all.
  const bool masked = mask.IsOk() && mask.GetWidth() >= sx + w && mask.GetHeight() >= sy + h;
  std::vector<uint8_t> maskRow(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    uint8_t* d = dst.GetData() + (static_cast<size_t>(dy + y) * dst.GetWidth() + dx) * 3;
    const uint8_t* s = src.GetData() + (static_cast<size_t>(sy + y) * src.GetWidth() + sx) * 3;
    if (masked) {
      const uint8_t* m = mask.GetData() + (static_cast<size_t>(sy + y) * mask.GetWidth() + sx) * 3;
      // MergeRow gets one mask byte per pixel, while the mask image holds three, so the row is
      // gathered first.
      for (int x = 0; x < w; ++x) maskRow[x] = m[x * 3];
    }
    MergeRow(d, s, masked ? maskRow.data() : nullptr, w, nullptr);
  }
}

void PaintSkinBands(wxDC& dc, const wxSize& size, const std::vector<SkinBand>& bands) {
  // The size of the first usable bitmap listed for a place. A missing corner gives 0 x 0, which
  // lets the edges beside it run to the end of the window.
  auto sizeAt = [&](BandPlace place) {
    for (const SkinBand& band : bands)
      if (band.place == place)
        if (const wxBitmap b = SkinBitmap(band.id); b.IsOk()) return b.GetSize();
    return wxSize(0, 0);
  };
  const wxSize tl = sizeAt(BandPlace::kTopLeft), tr = sizeAt(BandPlace::kTopRight);
  const wxSize bl = sizeAt(BandPlace::kBottomLeft), br = sizeAt(BandPlace::kBottomRight);
  const int w = size.x, h = size.y;
  // The first pass draws everything but the corners, the second the corners alone. Within a pass
  // the list's order holds, so a kWhole band has to stand ahead of the edges or it covers them.
  for (int corners = 0; corners < 2; ++corners)
    for (const SkinBand& band : bands) {
      const wxBitmap b = SkinBitmap(band.id);
      if (!b.IsOk()) continue;
      const int bw = b.GetWidth(), bh = b.GetHeight();
      wxRect area;
      bool corner = false;
      switch (band.place) {
        case BandPlace::kWhole: area = wxRect(0, 0, w, h); break;
        // With w 200 and corners 12 and 8 wide, the top band starts at 12 and is 180 wide. The
        // band's own bitmap gives only its height.
        case BandPlace::kTop: area = wxRect(tl.x, 0, w - tl.x - tr.x, bh); break;
        case BandPlace::kBottom: area = wxRect(bl.x, h - bh, w - bl.x - br.x, bh); break;
        case BandPlace::kLeft: area = wxRect(0, tl.y, bw, h - tl.y - bl.y); break;
        case BandPlace::kRight: area = wxRect(w - bw, tr.y, bw, h - tr.y - br.y); break;
        case BandPlace::kTopLeft: corner = true; area = wxRect(0, 0, bw, bh); break;
        case BandPlace::kTopRight: corner = true; area = wxRect(w - bw, 0, bw, bh); break;
        case BandPlace::kBottomLeft: corner = true; area = wxRect(0, h - bh, bw, bh); break;
        case BandPlace::kBottomRight: corner = true; area = wxRect(w - bw, h - bh, bw, bh); break;
      }
      if (corner != (corners == 1) || area.width <= 0 || area.height <= 0) continue;
      TileSkin(dc, area, b);
    }
}

namespace {

// The skin a window paints under its children, kept on the window so that
// the children can compose their faces over it. It is drawn once into a
// picture of the window's size (again when the size or the fallback colour
// changes); a paint copies the picture.
struct CPanelSkin : wxClientData {
  CPanelSkin(std::vector<SkinBand> b, unsigned t) : bands(std::move(b)), tile(t) {}
  const wxBitmap& Picture(wxWindow* window) {
    const wxSize size = window->GetClientSize();
    const wxColour colour = window->GetBackgroundColour();
    if (size.x <= 0 || size.y <= 0) return picture = wxBitmap();
    // Only size and colour are compared, so a change of bands or tile after the first paint would
    // not show until one of these two changes as well.
    if (picture.IsOk() && picture.GetSize() == size && colour == pictureColour) return picture;
    picture = wxBitmap(size, 24);
    pictureColour = colour;
    wxMemoryDC dc(picture);
    if (!TileSkin(dc, wxRect(size), SkinBitmap(tile))) {
      dc.SetBackground(wxBrush(colour));
      dc.Clear();
    }
    PaintSkinBands(dc, size, bands);
    return picture;
  }
  std::vector<SkinBand> bands;
  unsigned tile;
  wxBitmap picture;
  wxColour pictureColour;
};

}  // namespace

void UsePanelSkin(wxWindow* window, std::vector<SkinBand> bands, unsigned tile) {
  window->SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The window owns the object and deletes the one set before it. Its client object slot is
  // therefore taken: with another object in it the casts here give null and the skin is not
  // painted.
  window->SetClientObject(new CPanelSkin(std::move(bands), tile));
  // The skin is looked up at each paint instead of being captured, so the handler holds no pointer
  // to a replaced object. The wxPaintDC is made in any case, as a paint handler must do to
  // validate the window.
  window->Bind(wxEVT_PAINT, [window](wxPaintEvent&) {
    wxPaintDC dc(window);
    if (auto* skin = dynamic_cast<CPanelSkin*>(window->GetClientObject()))
      if (const wxBitmap& picture = skin->Picture(window); picture.IsOk()) dc.DrawBitmap(picture, 0, 0);
  });
}

wxImage ParentBackgroundUnder(wxWindow* child) {
  const wxSize size = child->GetSize();
  if (size.x <= 0 || size.y <= 0) return wxImage();
  wxWindow* skinned = child->GetParent();
  if (auto* skin = skinned ? dynamic_cast<CPanelSkin*>(skinned->GetClientObject()) : nullptr) {
    // The parent's whole skin cut to the child's place.
    const wxBitmap& picture = skin->Picture(skinned);
    const wxRect place = wxRect(child->GetPosition(), size);
    // GetSubBitmap needs a rectangle inside the bitmap. A child that reaches past the parent's
    // client area goes on to the plain tile or colour below.
    if (picture.IsOk() && wxRect(picture.GetSize()).Contains(place))
      return picture.GetSubBitmap(place).ConvertToImage();
  }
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
  // The remainder of a negative number is negative in C++, hence the second step: at.x -5 with a
  // tile 32 wide gives -5, then 27, a valid column.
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
