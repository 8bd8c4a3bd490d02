/*
 * Computes where the thumbnails of a scrolling grid lie and which of them a point or a scroll
 * position meets. The grid is made of equal slots, Spacing() in size; each holds a cell with a
 * strip below it. Slot, Cell and HitTest work in content coordinates, with the scroll offset not
 * subtracted, while PictureRect, IconRect and LabelRect are relative to the cell. Nothing is
 * cached, so a changed cell size or client width takes effect on the next call.
 */
#include "browserlist/ListGeometry.h"

#include <algorithm>

#include "browser/CellGeometry.h"

namespace browserui {

void CThumbGeometry::SetCellSize(int width, int height) {
  cellWidth_ = std::max(kMinCell, width);
  cellHeight_ = std::max(kMinCell, height);
}

Size CThumbGeometry::Spacing() const {
  return {cellWidth_ + kGapX, cellHeight_ + std::max(20, Strip())};
}

Size CThumbGeometry::ImageArea() const {
  return {cellWidth_ - 8, cellHeight_ - 8 - (showInfo_ ? kInfoLine : 0)};
}

// One column remains even if the client is narrower than a slot, which also keeps the divisions by
// perRow valid.
int CThumbGeometry::ItemsPerRow() const { return std::max(1, clientWidth_ / Spacing().width); }

int CThumbGeometry::RowCount(int32_t itemCount) const {
  if (itemCount <= 0) return 0;
  const int perRow = ItemsPerRow();
  // Rounds up: 10 items at 4 per row give 13 / 4 = 3 rows.
  return static_cast<int>((itemCount + perRow - 1) / perRow);
}

int CThumbGeometry::ContentHeight(int32_t itemCount) const {
  return RowCount(itemCount) * Spacing().height;
}

Rect CThumbGeometry::Slot(int32_t index) const {
  const Size s = Spacing();
  const int perRow = ItemsPerRow();
  return {static_cast<int>(index % perRow) * s.width, static_cast<int>(index / perRow) * s.height, s.width,
          s.height};
}

Rect CThumbGeometry::Cell(int32_t index) const {
  // The cell sits centred in the slot's icon part (the slot less its strip).
  const Rect slot = Slot(index);
  const int iconBottom = slot.y + cellHeight_;
  // The vertical terms cancel out, so the cell starts one pixel below the slot's top; sideways it
  // is centred in the slot.
  return {(slot.x + slot.Right() - cellWidth_) / 2, (slot.y + iconBottom - cellHeight_) / 2 + 1, cellWidth_,
          cellHeight_};
}

Rect CThumbGeometry::CellWithStrip(int32_t index, int32_t itemCount) const {
  Rect r = Cell(index);
  // True for an item with none directly below it, which can also be in the last row but one: with
  // 10 items at 4 per row, item 6 counts.
  const bool lastRow = index + ItemsPerRow() >= itemCount;
  r.height += (showLabels_ || lastRow) ? kGapY + kTextLine : kGapY;
  return r;
}

int32_t CThumbGeometry::HitTest(int x, int y, int32_t itemCount) const {
  if (x < 0 || y < 0 || itemCount <= 0) return -1;
  const Size s = Spacing();
  const int perRow = ItemsPerRow();
  const int col = x / s.width;
  // The space right of the last column belongs to no item; without this check it would hit the
  // first items of the next row.
  if (col >= perRow) return -1;
  // Computed in 64 bits so that a y far below the content cannot overflow before the range check.
  const int64_t index = static_cast<int64_t>(y / s.height) * perRow + col;
  if (index >= itemCount) return -1;
  // Only the cell and its label strip count, not the gaps between slots.
  const Rect r = CellWithStrip(static_cast<int32_t>(index), itemCount);
  // Height is set here and not taken from r, so the full strip counts in every row, with labels
  // shown or not.
  if (!Rect{r.x, r.y, r.width, cellHeight_ + kGapY + kTextLine}.Contains(x, y)) return -1;
  return static_cast<int32_t>(index);
}

// Partly visible rows are included. With rows 100 high, top 150 and height 200, rows 1 to 3 are
// covered; at 4 per row that is first 4 and count 12, less if the items run out.
void CThumbGeometry::VisibleRange(int top, int height, int32_t itemCount, int32_t* first, int32_t* count) const {
  *first = 0;
  *count = 0;
  if (itemCount <= 0 || height <= 0) return;
  const Size s = Spacing();
  const int perRow = ItemsPerRow();
  const int firstRow = std::max(0, top) / s.height;
  const int lastRow = (std::max(0, top) + height - 1) / s.height;
  const int64_t from = static_cast<int64_t>(firstRow) * perRow;
  if (from >= itemCount) return;
  const int64_t to = std::min<int64_t>(itemCount, static_cast<int64_t>(lastRow + 1) * perRow);
  *first = static_cast<int32_t>(from);
  *count = static_cast<int32_t>(to - from);
}

int CThumbGeometry::RowsPerPage(int clientHeight) const {
  return std::max(1, clientHeight / Spacing().height);
}

// Returns the new scroll position, moved as little as needed, or top unchanged if the slot is
// already in view.
int CThumbGeometry::ScrollToShow(int32_t index, int top, int clientHeight) const {
  const Rect slot = Slot(index);
  if (slot.y < top) return slot.y;
  if (slot.Bottom() > top + clientHeight) return std::max(0, slot.Bottom() - clientHeight);
  return top;
}

int CThumbGeometry::VisibleCapacity(int clientWidth, int clientHeight) const {
  const Size area = ImageArea();
  const int w = std::max(kMinCell, area.width);
  const int h = std::max(kMinCell, area.height);
  // An upper estimate, not the exact number in view: it divides by the image area, which is
  // smaller than a slot, and adds 2 each way for partly shown cells.
  return (clientWidth / w + 2) * (clientHeight / h + 2);
}

Rect CThumbGeometry::PictureRect(int thumbWidth, int thumbHeight) const {
  const Size area = ImageArea();
  ThumbSize fit{};
  // A thumbnail without a size leaves fit at zero, giving an empty rectangle in the middle of the
  // area.
  if (thumbWidth > 0 && thumbHeight > 0) fit = FitToCell({thumbWidth, thumbHeight}, {area.width, area.height});
  const int room = cellHeight_ - (showInfo_ ? kInfoLine : 0);
  return {(cellWidth_ - fit.width) / 2, (room - fit.height) / 2, fit.width, fit.height};
}

Rect CThumbGeometry::IconRect(int iconWidth, int iconHeight) const {
  const int room = cellHeight_ - (showInfo_ ? kInfoLine : 0);
  return {(cellWidth_ - iconWidth) / 2, (room - iconHeight) / 2, iconWidth, iconHeight};
}

// Leaves a small margin round the centred text: for a cell 100 wide and text of 60 it runs from 19
// to 82. The right side is capped at the cell's edge, the left is not.
Rect CThumbGeometry::LabelRect(int textWidth) const {
  const int left = (cellWidth_ - textWidth) / 2 - 1;
  const int right = std::min((cellWidth_ + textWidth) / 2 + 2, cellWidth_);
  return {left, cellHeight_ + 1, right - left, kTextLine - 1};
}

// Adds one character at a time and stops at the first candidate that is too wide. If not even one
// character fits, the result is "...", which may itself exceed limit.
std::string FitTextToWidth(std::string_view text, int limit, const std::function<int(std::string_view)>& measure) {
  if (measure(text) <= limit) return std::string(text);
  size_t best = 0;
  size_t at = 0;
  while (at < text.size()) {
    // Moves past the UTF-8 continuation bytes so that a character is never cut in half.
    size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    std::string candidate(text.substr(0, next));
    candidate += "...";
    if (measure(candidate) > limit) break;
    best = next;
    at = next;
  }
  return std::string(text.substr(0, best)) + "...";
}

}  // namespace browserui
