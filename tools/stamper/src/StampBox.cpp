/*
 * Does the integer arithmetic for a rectangle dragged by its handles: rounding, clamping, resizing
 * from a fixed corner or edge, and refitting to a ratio. RestoreBoxRatio builds on the others: it
 * derives the missing side with RoundStamp, applies it with SetBoxFromSize and lets ClampBox tell
 * whether the result was cut. Nothing is kept between calls.
 */
#include "stamper/StampBox.h"

#include <algorithm>
#include <cmath>

namespace stamper {

int RoundStamp(double value) {
  // Works on the magnitude, so -2.5 gives -3 just as 2.5 gives 3; 2.4999999 becomes 3.0000009
  // before the floor and also gives 3.
  const double m = std::floor(std::fabs(value) + 0.5 + 1e-6);
  return int(value < 0 ? -m : m);
}

bool ClampBox(Box& box, const Box& bounds, int keepWidth, int keepHeight) {
  const Box before = box;
  if (box.left < bounds.left) {
    box.left = bounds.left;
    if (keepWidth > 0) box.right = box.left + keepWidth;
  }
  // Tested after the left edge, so a kept width larger than the bounds ends flush right, with its
  // left edge outside them.
  if (box.right > bounds.right) {
    box.right = bounds.right;
    if (keepWidth > 0) box.left = box.right - keepWidth;
  }
  if (box.top < bounds.top) {
    box.top = bounds.top;
    if (keepHeight > 0) box.bottom = box.top + keepHeight;
  }
  if (box.bottom > bounds.bottom) {
    box.bottom = bounds.bottom;
    if (keepHeight > 0) box.top = box.bottom - keepHeight;
  }
  return !(box == before);
}

void SetBoxFromSize(Box& box, int handle, int a, int b) {
  switch (handle) {
    case 0:
      box.top = box.bottom - b;
      box.left = box.right - a;
      break;
    case 1:
    case 4:
      box.top = box.bottom - b;
      box.right = box.left + a;
      break;
    case 3:
    case 7:
      box.bottom = box.top + b;
      box.left = box.right - a;
      break;
    case 2:
    case 5:
    case 6:
      box.bottom = box.top + b;
      box.right = box.left + a;
      break;
    default: break;
  }
}

void RestoreBoxRatio(Box& box, const Box& bounds, int handle, double r) {
  if (handle < 0 || handle >= kHandleInside) return;
  const bool heightLed = (r < 1 && handle != 5 && handle != 7) || handle == 4 || handle == 6;
  int a = 0, b = 0;
  if (heightLed) {
    b = box.Height();
    a = std::max(1, RoundStamp(r * b));
  } else {
    a = box.Width();
    // A ratio near zero cannot be divided by, so a fixed height stands in.
    b = std::fabs(r) > 1e-9 ? std::max(1, RoundStamp(a / r)) : 10;
  }
  SetBoxFromSize(box, handle, a, b);
  if (!ClampBox(box, bounds)) return;
  // Cut at the bounds: the side that was cut keeps its cut length and the
  // other follows the ratio, so that the box fits and keeps its shape.
  const int cutWidth = box.Width(), cutHeight = box.Height();
  // With ratio 2, a 100 x 50 box cut to 60 wide has 60 < 100, so the width leads and the height
  // becomes 30.
  if (std::fabs(r) > 1e-9 && cutWidth < RoundStamp(r * cutHeight)) {
    a = cutWidth;
    b = std::max(1, RoundStamp(cutWidth / r));
  } else {
    b = cutHeight;
    a = std::max(1, RoundStamp(r * cutHeight));
  }
  SetBoxFromSize(box, handle, a, b);
  ClampBox(box, bounds);
}

bool ZoomAllowed(int pictureWidth, int pictureHeight, double zoom) {
  const double w = pictureWidth * zoom, h = pictureHeight * zoom;
  return std::max(w, h) <= kZoomMaxSide && std::min(w, h) >= kZoomMinSide;
}

}  // namespace stamper
