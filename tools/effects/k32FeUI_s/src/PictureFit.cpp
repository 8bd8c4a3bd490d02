/*
 * Scales a picture to fit a box with 12 pixels kept free across and down, and spaces points by
 * eighths of a turn on an ellipse. A picture that already fits keeps its size with scale 1.
 */
#include "k32FeUI_s/PictureFit.h"

#include <cmath>

namespace k32feui {

FitResult FitSizeKeepAspect(int boxWidth, int boxHeight, int width, int height) {
  const int availW = boxWidth - 12, availH = boxHeight - 12;
  if (width <= 0 || height <= 0 || availW <= 0 || availH <= 0) return {1, 1, 1.0};
  FitResult r{};
  // The 64-bit cross products compare the proportions without division or int overflow. A 200 by
  // 100 picture in a 112 by 112 box takes the other branch: 100 by 50, scale 2, which is source
  // size over shown size.
  if (static_cast<long long>(width) * availH < static_cast<long long>(height) * availW) {
    r.height = availH;
    r.width = static_cast<int>((static_cast<long long>(width) * availH + height / 2) / height);
    r.scale = static_cast<double>(height) / availH;
  } else {
    r.width = availW;
    r.height = static_cast<int>((static_cast<long long>(height) * availW + width / 2) / width);
    r.scale = static_cast<double>(width) / availW;
  }
  if (r.width < 1) r.width = 1;
  if (r.height < 1) r.height = 1;
  return r;
}

FitResult FitPictureToBox(int boxWidth, int boxHeight, int width, int height) {
  if (width > boxWidth - 12 || height > boxHeight - 12) return FitSizeKeepAspect(boxWidth, boxHeight, width, height);
  return {width, height, 1.0};
}

DirPoint DirButtonCentre(int i, int n, int halfWidth, int halfHeight) {
  (void)n;
  const double a = (i - 3) * 0.785398;
  return {static_cast<int>((1 + 2.0 / 3.0 * std::cos(a)) * halfWidth),
          static_cast<int>((1 + 2.0 / 3.0 * std::sin(a)) * halfHeight)};
}

}  // namespace k32feui
