/*
 * Scales a size to fit a box.
 */
#include "FitSize.h"

#include <cmath>

namespace bufwrap {

SIZE FitSize(int width, int height, int maxWidth, int maxHeight) {
  if (width <= 0 || height <= 0) return {0, 0};
  // 10 x 3 into 4 x 4: the scales are 0.4 and 1.33, so 0.4 wins and the sides become 4 and
  // ceil(1.2) = 2.
  const double sx = static_cast<double>(maxWidth) / width;
  const double sy = static_cast<double>(maxHeight) / height;
  const double scale = sx < sy ? sx : sy;
  const volatile double w = width * scale;  // rounded to double before the ceiling
  const volatile double h = height * scale;
  return {static_cast<LONG>(std::ceil(w)), static_cast<LONG>(std::ceil(h))};
}

}  // namespace bufwrap
