#include "browser/CellGeometry.h"

#include <algorithm>

#include "platform/ByteOrder.h"

int IsSizeMatch(ThumbSize cell, std::span<const uint8_t> dib) {
  constexpr size_t kInfoHeaderSize = 40;
  if (dib.size() < kInfoHeaderSize) return 0;
  const int32_t width = static_cast<int32_t>(platform::LoadLE32(dib.data() + 4));
  const int32_t height = static_cast<int32_t>(platform::LoadLE32(dib.data() + 8));
  // A top-down DIB states its height negative.
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  return width == cell.width || rows == cell.height ? 1 : 0;
}

int IsSizeMatch(int cellWidth, int cellHeight, std::span<const uint8_t> dib) {
  return IsSizeMatch(ThumbSize{cellWidth, cellHeight}, dib);
}

ThumbSize FitToCell(ThumbSize picture, ThumbSize cell) {
  if (picture.width <= 0 || picture.height <= 0 || cell.width <= 0 || cell.height <= 0)
    return {std::max(picture.width, 1), std::max(picture.height, 1)};
  // In whole numbers, so the limiting side is exactly the cell's (a
  // floating-point scale can land one pixel short, and the thumbnail would
  // then never match its cell).
  const int64_t w = picture.width, h = picture.height;
  if (w * cell.height >= h * cell.width) return {cell.width, static_cast<int>(std::max<int64_t>(1, h * cell.width / w))};
  return {static_cast<int>(std::max<int64_t>(1, w * cell.height / h)), cell.height};
}
