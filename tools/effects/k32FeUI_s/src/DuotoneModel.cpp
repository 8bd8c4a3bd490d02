/*
 * Turns the two threshold levels of a duotone strip into marker positions and back, and computes
 * the pixels such a dialog shows. Levels run from 0 to 255 and edges are pixels between left_ and
 * right_. Place derives edges from levels; BeginDrag records which marker was hit and how far it
 * may travel, and DragTo then derives levels from the pointer. The remaining functions keep no
 * state and build colours or pixel rows.
 */
#include "k32FeUI_s/DuotoneModel.h"

#include <algorithm>
#include <cmath>

namespace k32feui {

int ClampPercent(int value) { return std::clamp(value, 0, 100); }

void DuotoneMarkers::SetGradient(int left, int right) {
  left_ = left;
  right_ = std::max(left, right);
  Place(level1_, level2_);
}

// Edges must differ or the markers would share one boundary. On a strip from 0 to 100, levels 100
// and 101 both give edge 39, so edge2_ becomes 40; at the right end edge1_ steps back instead.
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
  // Keeping the pointer's offset to both sides of the marker stops it jumping to the pointer. The
  // limits below are pointer positions, so they include these offsets.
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
  // The moved edge has pushed the other along, so both levels are recomputed. Equal levels are
  // split by one, downwards only at 255. The outputs are written only when true is returned.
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

uint32_t HsvToColor(int hue, int saturation, int value) {
  value = std::clamp(value, 0, 255);
  saturation = std::clamp(saturation, 0, 255);
  auto pack = [](int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; };
  if (hue == 32767 || saturation == 0) return pack(value, value, value);
  if (hue > 360) hue -= 360;
  if (hue < 0) hue += 360;
  hue = std::clamp(hue, 0, 360);
  // d is the rounded spread between largest and smallest channel, t its share within the 60-degree
  // sector. Hue 90 at full saturation and value gives d 255, t 128 and red 127, green 255, blue 0.
  const int d = (saturation * value + 127) / 255, p = value - d, t = (d * (hue % 60) + 30) / 60;
  switch (hue / 60) {
    case 1: return pack(value - t, value, p);
    case 2: return pack(p, value, p + t);
    case 3: return pack(p, value - t, value);
    case 4: return pack(p + t, p, value);
    case 5: return pack(value, p, value - t);
    default: return pack(value, p + t, p);  // 0, and 6 for 360
  }
}

std::vector<uint8_t> ColorFieldPixels(int width, int height, bool colour) {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
  auto put = [&](int x, int y, uint32_t c) {
    uint8_t* p = out.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
    p[0] = uint8_t(c);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c >> 16);
  };
  if (!colour) {
    for (int x = 0; x < width; ++x) {
      const int grey = width > 1 ? int(std::lround(x * 255.0 / (width - 1))) : 255;
      for (int y = 0; y < height; ++y) put(x, y, uint32_t(grey) * 0x010101u);
    }
    return out;
  }
  // An odd height gives the extra row to the top, where saturation rises from 0. Full colour first
  // appears on the bottom half's first row, then darkens.
  const int top = (height + 1) / 2, bottom = height / 2;
  const double hueStep = 359.0 / width;
  for (int x = 0; x < width; ++x) {
    const int hue = int(std::lround(x * hueStep));
    for (int y = 0; y < top; ++y) put(x, y, HsvToColor(hue, int(std::lround(y * 255.0 / top)), 255));
    for (int y = 0; y < bottom; ++y)
      put(x, top + y, HsvToColor(hue, 255, 255 - int(std::lround(y * 255.0 / bottom))));
  }
  return out;
}

std::vector<uint8_t> DuotoneRampRow(int width, int channels) {
  if (width <= 0 || channels <= 0) return {};
  std::vector<uint8_t> row(size_t(width) * size_t(channels));
  for (int j = 0; j < width; ++j) {
    // Adding half the divisor rounds to nearest: width 3 gives 0, 128, 255.
    const int grey = width > 1 ? (j * 255 * 2 + (width - 1)) / (2 * (width - 1)) : 255;
    for (int c = 0; c < channels; ++c) row[size_t(j) * size_t(channels) + size_t(c)] = uint8_t(grey);
  }
  return row;
}

}  // namespace k32feui
