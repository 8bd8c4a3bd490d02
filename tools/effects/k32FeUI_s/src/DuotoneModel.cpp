#include "k32FeUI_s/DuotoneModel.h"

#include <algorithm>

namespace k32feui {

int ClampPercent(int value) { return std::clamp(value, 0, 100); }

void DuotoneMarkers::SetGradient(int left, int right) {
  left_ = left;
  right_ = std::max(left, right);
  Place(level1_, level2_);
}

void DuotoneMarkers::Place(int level1, int level2) {
  level1_ = std::clamp(level1, 0, 255);
  level2_ = std::clamp(level2, 0, 255);
  const int w = right_ - left_;
  edge1_ = left_ + w * level1_ / 255;
  edge2_ = left_ + w * level2_ / 255;
  if (edge1_ == edge2_) {
    if (edge1_ >= right_) --edge1_;
    else ++edge2_;
  }
}

int DuotoneMarkers::BeginDrag(int x) {
  const int stripLeft = left_ - kWidth, stripRight = right_ + kWidth;
  int markerLeft = 0, markerRight = 0;
  if (x >= edge1_ - kWidth && x < edge1_) {
    drag_ = 1;
    markerLeft = edge1_ - kWidth;
    markerRight = edge1_;
  } else if (x >= edge2_ && x < edge2_ + kWidth) {
    drag_ = 2;
    markerLeft = edge2_;
    markerRight = edge2_ + kWidth;
  } else {
    return drag_ = 0;
  }
  grab_ = x - markerLeft;
  rightDistance_ = markerRight - x;
  lowest_ = stripLeft + grab_ + (drag_ == 1 ? 1 : 8);
  highest_ = stripRight - rightDistance_ - (drag_ == 1 ? 8 : 1);
  lastX_ = x;
  return drag_;
}

bool DuotoneMarkers::DragTo(int x, int& level1, int& level2) {
  const int w = right_ - left_;
  if (!drag_ || w <= 0) return false;
  x = std::clamp(x, lowest_, std::max(lowest_, highest_));
  if (x == lastX_) return false;
  if (drag_ == 1) {
    edge1_ = x + rightDistance_;
    if (edge1_ > edge2_) edge2_ = edge1_;
  } else {
    edge2_ = x - grab_;
    if (edge2_ < edge1_) edge1_ = edge2_;
  }
  int l1 = std::clamp((edge1_ - left_) * 255 / w, 0, 255);
  int l2 = std::clamp((edge2_ - left_) * 255 / w, 0, 255);
  if (l1 == l2) {
    if (l2 == 255) l1 = 254;
    else ++l2;
  }
  if (l1 == level1_ && l2 == level2_) return false;
  level1_ = level1 = l1;
  level2_ = level2 = l2;
  lastX_ = x;
  return true;
}

}  // namespace k32feui
