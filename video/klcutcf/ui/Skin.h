#pragma once
// Skin bitmaps of the trim dialog from the module's resource library,
// loaded once for the process, and tiling them over a rectangle.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <vector>

class wxWindow;

namespace klcutcf::ui {

// The panels' background tile.
constexpr unsigned kPanelTile = 10001;
// The frame bands of the panels, and of the dialog under them.
constexpr unsigned kBandTopLeft = 14120;
constexpr unsigned kBandTop = 14121;
constexpr unsigned kBandLeft = 14122;
constexpr unsigned kBandTopRight = 14123;
constexpr unsigned kBandRight = 14124;
constexpr unsigned kBandBottomLeft = 14125;
constexpr unsigned kBandBottom = 14126;
constexpr unsigned kBandBottomRight = 14127;
constexpr unsigned kDialogTile = 14128;
constexpr unsigned kDialogBandLeft = 14129;
constexpr unsigned kDialogBandRight = 14130;
constexpr unsigned kDialogBandBottom = 14131;
constexpr unsigned kDialogBandBottomLeft = 14132;
constexpr unsigned kDialogBandBottomRight = 14133;

// The cached bitmap of `id` (not usable when the library has none).
wxBitmap SkinBitmap(unsigned id);
// Tiles the bitmap over the rectangle from its top-left corner; false
// (nothing drawn) when the bitmap is not usable.
bool TileSkin(wxDC& dc, const wxRect& rect, const wxBitmap& bitmap);
// Merges a w x h block of src (from sx, sy) over dst at (dx, dy) through
// the block of the mask's red channel (copied when the mask is not usable),
// cut to both images.
void MergeBlock(wxImage& dst, int dx, int dy, const wxImage& src, int sx, int sy, int w, int h, const wxImage& mask);
// Where a frame band of a panel goes: corners at their corner; the top and
// bottom bands tiled between the corners beside them, the left and right
// bands between the corners above and below them; the whole tiled over
// everything first.
enum class BandPlace { kWhole, kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };
struct SkinBand {
  unsigned id;
  BandPlace place;
};

// Draws the bands over the w x h area: the whole first, corners last. A
// band whose bitmap is missing is left out (and takes no room).
void PaintSkinBands(wxDC& dc, const wxSize& size, const std::vector<SkinBand>& bands);
// Paints the window's background with the tile (or its background colour
// when the tile is missing) and then its frame bands, before its children
// are drawn.
void UsePanelSkin(wxWindow* window, std::vector<SkinBand> bands = {}, unsigned tile = kPanelTile);
// What the parent paints under the child, as a picture of the child's
// size: the parent's whole skin when it uses one, else the panel tile in
// its phase (or the parent's colour).
wxImage ParentBackgroundUnder(wxWindow* child);

}  // namespace klcutcf::ui
