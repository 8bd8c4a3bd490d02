#pragma once
// Skin bitmaps of the trim dialog from the module's resource library,
// loaded once for the process, and tiling them over a rectangle.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

class wxWindow;

namespace klcutcf::ui {

// The panels' background tile.
constexpr unsigned kPanelTile = 10001;

// The cached bitmap of `id` (not usable when the library has none).
wxBitmap SkinBitmap(unsigned id);
// Tiles the bitmap over the rectangle from its top-left corner; false
// (nothing drawn) when the bitmap is not usable.
bool TileSkin(wxDC& dc, const wxRect& rect, const wxBitmap& bitmap);
// Merges a w x h block of src (from sx, sy) over dst at (dx, dy) through
// the block of the mask's red channel (copied when the mask is not usable),
// cut to both images.
void MergeBlock(wxImage& dst, int dx, int dy, const wxImage& src, int sx, int sy, int w, int h, const wxImage& mask);
// Paints the window's background with the panel tile (or its background
// colour when the tile is missing) before its children are drawn.
void UsePanelSkin(wxWindow* window);
// What the parent's panel skin paints under the child (its tile, or its
// background colour), as a picture of the child's size.
wxImage ParentBackgroundUnder(wxWindow* child);

}  // namespace klcutcf::ui
