#include "metadata/FitAspectRect.h"

#include <cmath>

namespace metadata {

BOOL FitAspectRect(int width, int height, int anchor, float ratio, RECT* out) {
  // A ratio of 0 would give a cut without width; NaN compares false.
  if (!out || !(ratio > 0) || !std::isfinite(ratio) || width <= 0 || height <= 0) return FALSE;
  const double w = width, h = height;
  int cutW = width, cutH = height;
  if (w / h > static_cast<double>(ratio)) {
    cutW = static_cast<int>(h * static_cast<double>(ratio));
  } else {
    cutH = static_cast<int>(w / static_cast<double>(ratio));
  }
  // A very thin ratio still leaves one row or column.
  if (cutW < 1) cutW = 1;
  if (cutH < 1) cutH = 1;
  if (anchor < 0 || anchor > 8) anchor = 4;
  const int dx = width - cutW, dy = height - cutH;
  const int column = anchor % 3, row = anchor / 3;
  out->left = column == 0 ? 0 : column == 1 ? dx / 2 : dx;
  out->top = row == 0 ? 0 : row == 1 ? dy / 2 : dy;
  out->right = out->left + cutW;
  out->bottom = out->top + cutH;
  return TRUE;
}

}  // namespace metadata
