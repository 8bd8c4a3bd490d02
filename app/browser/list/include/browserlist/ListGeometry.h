#pragma once
// Where the thumbnail list puts its cells, labels and pictures, and which
// items a scroll position shows. Pure arithmetic: the window reads it while
// painting and the tests check it without a display.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace browserui {

// Gaps and line heights of the thumbnail view, in pixels.
constexpr int kGapX = 5;
constexpr int kGapY = 2;
constexpr int kTextLine = 15;
constexpr int kInfoLine = 15;
constexpr int kMinCell = 64;
// Height of a report row.
constexpr int kReportRowHeight = 20;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Intersects(const Rect& o) const {
    return width > 0 && height > 0 && o.width > 0 && o.height > 0 && x < o.Right() && o.x < Right() &&
           y < o.Bottom() && o.y < Bottom();
  }
  bool Contains(int px, int py) const { return px >= x && py >= y && px < Right() && py < Bottom(); }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The thumbnail view's layout for a client width: cells of the thumbnail
// size in rows, each item in a slot of the icon spacing, the list's cell
// centred in the slot's top.
class CThumbGeometry {
 public:
  void SetCellSize(int width, int height);
  void SetShowLabels(bool show) { showLabels_ = show; }
  void SetShowInfo(bool show) { showInfo_ = show; }
  void SetClientWidth(int width) { clientWidth_ = width; }

  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  bool ShowLabels() const { return showLabels_; }
  bool ShowInfo() const { return showInfo_; }

  // Icon spacing: cell width + 5 across, cell height + 20 down (the larger
  // of 20 and the label strip).
  Size Spacing() const;
  // Strip under a cell: 17 with labels, else 2.
  int Strip() const { return showLabels_ ? kGapY + kTextLine : kGapY; }
  // Room for the picture: the cell less 8 each way, less the information
  // line while it is shown.
  Size ImageArea() const;
  int ItemsPerRow() const;
  int RowCount(int32_t itemCount) const;
  // Height of everything the list holds.
  int ContentHeight(int32_t itemCount) const;
  // The item's slot and its cell, in content coordinates (not scrolled).
  Rect Slot(int32_t index) const;
  Rect Cell(int32_t index) const;
  // The cell with the strip under it (17 with labels or in the last row).
  Rect CellWithStrip(int32_t index, int32_t itemCount) const;
  // The item whose slot holds the content point, -1 when none.
  int32_t HitTest(int x, int y, int32_t itemCount) const;
  // The items that meet content rows top .. top + height: first and count.
  void VisibleRange(int top, int height, int32_t itemCount, int32_t* first, int32_t* count) const;
  // Rows whose slots end inside a client area of this height.
  int RowsPerPage(int clientHeight) const;
  // The scroll position that shows the item whole, starting from `top`.
  int ScrollToShow(int32_t index, int top, int clientHeight) const;

  // Thumbnails to keep ready for a client area, and for a 1600 x 1200 one.
  int VisibleCapacity(int clientWidth, int clientHeight) const;
  int PageThumbEstimate() const { return VisibleCapacity(1600, 1200); }

  // The picture of a thumbnail of this size inside a cell at (0, 0):
  // fitted to the image area, centred across and in the cell height less
  // the information line.
  Rect PictureRect(int thumbWidth, int thumbHeight) const;
  // An icon of this size centred the same way.
  Rect IconRect(int iconWidth, int iconHeight) const;
  // The label rectangle under a cell at (0, 0) for text of this width.
  Rect LabelRect(int textWidth) const;

 private:
  int cellWidth_ = 96;
  int cellHeight_ = 96;
  bool showLabels_ = true;
  bool showInfo_ = true;
  int clientWidth_ = 0;
};

// The longest start of `text` (whole UTF-8 characters) that still fits
// `limit` with "..." after it, or the text itself when it fits; "..." when
// not even one character fits.
std::string FitTextToWidth(std::string_view text, int limit, const std::function<int(std::string_view)>& measure);

}  // namespace browserui
