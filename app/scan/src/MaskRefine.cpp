/*
 * Softens a polygon selection's mask and merges it with another mask. Refine takes a freshly
 * filled mask, smooths its staircase edges first and then feathers it, enlarging the mask and its
 * rectangle together. The feather rests on box averages from a summed-area table, whose cost per
 * pixel does not grow with the radius. CombineBounds and Combine are independent steps, one for
 * the rectangle and one for the pixels.
 */
#include "MaskRefine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace scan::refine {
namespace {

constexpr int kStageStart = 1;
constexpr int kStageEnd = 4;
// The centre tap is index 3, and BlurMask writes that 3 and the division by 7 as plain numbers, so
// they must change along with this.
constexpr int kTaps = 7;

// A box average of radius r through a summed-area table, rounded up, the
// window clipped to the mask.
Mask BoxAverage(const Mask& src, int r) {
  const int w = src.width, h = src.height;
  // One extra row and column of zeros at the top and left let the sums below run without edge
  // cases.
  std::vector<int64_t> sat(static_cast<size_t>(w + 1) * (h + 1), 0);
  auto S = [&](int x, int y) -> int64_t& { return sat[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) S(x + 1, y + 1) = src.pixels[static_cast<size_t>(y) * w + x] + S(x, y + 1) + S(x + 1, y) - S(x, y);
  Mask out{w, h, std::vector<BYTE>(src.pixels.size())};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(x - r, 0), x1 = std::min(x + r + 1, w), y0 = std::max(y - r, 0), y1 = std::min(y + r + 1, h);
      // The corners are half open: x1 and y1 lie one past the window. At a mask corner with r = 1
      // the window is 2 x 2, so n is 4 and not 9.
      const int64_t sum = S(x1, y1) - S(x0, y1) - S(x1, y0) + S(x0, y0);
      const int64_t n = int64_t{x1 - x0} * (y1 - y0);
      out.pixels[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(std::min<int64_t>((sum + n - 1) / n, 255));
    }
  return out;
}

}  // namespace

// For r = 10, l is 10 * 1.1 / 7, about 1.57, and u is 2: a box pass of radius 2, then 7 x 7
// weighted taps about 1.57 pixels apart, then the same box pass again. The first box gives the
// sparse taps averaged areas to read; the last evens out what they leave.
Mask BlurMask(const Mask& src, int r) {
  if (r < 3) return BoxAverage(src, r);
  double l = r;
  // The limits must stay in descending order, as the first one below r wins. Radii 3 to 8 match
  // none and keep l = r.
  for (auto [above, factor] : {std::pair{100, 1.7}, {70, 1.6}, {50, 1.55}, {30, 1.45}, {20, 1.4}, {12, 1.2}, {8, 1.1}})
    if (r > above) {
      l *= factor;
      break;
    }
  l /= 7;
  const int u = static_cast<int>(std::ceil(l / 2)) + 1;
  const Mask first = BoxAverage(src, u);
  const double sigma = 2.5 * r;
  double weights[kTaps][kTaps], total = 0;
  for (int i = 0; i < kTaps; ++i)
    for (int j = 0; j < kTaps; ++j) {
      const double d = l * std::sqrt(double((i - 3) * (i - 3) + (j - 3) * (j - 3)));
      weights[i][j] = std::exp(-d * d / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
      total += weights[i][j];
    }
  // Cutting the weights to integers makes their sum fall short of 1 << 20, so the division below
  // uses the real sum. That way an area of solid 255 stays 255.
  int64_t iw[kTaps][kTaps], iwSum = 0;
  for (int i = 0; i < kTaps; ++i)
    for (int j = 0; j < kTaps; ++j) iwSum += iw[i][j] = static_cast<int64_t>(weights[i][j] / total * (1 << 20));
  if (iwSum <= 0) return first;
  const int w = src.width, h = src.height;
  Mask conv{w, h, std::vector<BYTE>(src.pixels.size(), 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int64_t sum = 0;
      for (int i = 0; i < kTaps; ++i) {
        // Taps beyond the mask read its edge pixels, unlike the box passes, which shrink their
        // window.
        const int ty = std::clamp(y + static_cast<int>((i - 3) * l), 0, h - 1);
        for (int j = 0; j < kTaps; ++j) {
          const int tx = std::clamp(x + static_cast<int>((j - 3) * l), 0, w - 1);
          sum += iw[i][j] * first.pixels[static_cast<size_t>(ty) * w + tx];
        }
      }
      conv.pixels[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(std::min<int64_t>((sum + iwSum - 1) / iwSum, 255));
    }
  return BoxAverage(conv, u);
}

Mask SmoothMaskEdges(const Mask& mask, BYTE inside) {
  // A staircase corner: an outside pixel with inside pixels on two adjacent
  // sides takes a quarter, an inside pixel with outside pixels on two
  // adjacent sides three quarters; a lone notch takes a half. The first row
  // and the first and last column keep their values.
  const int w = mask.width, h = mask.height;
  Mask out = mask;
  // Reads the source mask and not the output, so pixels already smoothed do not affect their
  // neighbours. Clamping makes the last row its own neighbour below.
  auto in = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
    return mask.pixels[static_cast<size_t>(y) * w + x] == inside;
  };
  for (int y = 1; y < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const bool self = in(x, y);
      const int l = in(x - 1, y) != self, r = in(x + 1, y) != self, u = in(x, y - 1) != self, d = in(x, y + 1) != self;
      const int sides = l + r + u + d;
      BYTE v = self ? 255 : 0;
      // Two differing sides that face each other are a thin line, not a corner, and keep full
      // value; so does a lone pixel that differs on all four sides.
      if (sides == 2 && !(l && r) && !(u && d)) v = self ? 192 : 64;
      else if (sides == 3) v = 127;
      out.pixels[static_cast<size_t>(y) * w + x] = v;
    }
  return out;
}

// Pixels of the mask that `other` does not cover stay as they are, even for 3 and 7, and parts of
// `other` outside the mask are skipped. Subtracting 60 from 200 leaves 140, and the result stops
// at 0.
void Combine(Mask* mask, const Mask& other, int ox, int oy, int op) {
  for (int y = 0; y < other.height; ++y) {
    const int ty = y + oy;
    if (ty < 0 || ty >= mask->height) continue;
    for (int x = 0; x < other.width; ++x) {
      const int tx = x + ox;
      if (tx < 0 || tx >= mask->width) continue;
      const BYTE o = other.pixels[static_cast<size_t>(y) * other.width + x];
      BYTE& v = mask->pixels[static_cast<size_t>(ty) * mask->width + tx];
      switch (op) {
        case 1: v = std::max(v, o); break;
        case 2: if (o) v = static_cast<BYTE>(std::max(v - o, 0)); break;
        case 3: v = std::min(v, o); break;
        case 4: v = o; break;
        case 5: v = static_cast<BYTE>(~o); break;
        case 6: if (o) v = 255; break;
        case 7: if (!o) v = 0; break;
        default: break;
      }
    }
  }
}

// Right and bottom are exclusive, so rectangles that merely touch do not overlap. Intersecting
// 0..10 with 5..20 gives 5..10. Subtracting keeps the old bounds, as it can add nothing outside
// them. An empty intersection has already been written to *bounds when false is returned.
bool CombineBounds(const SELECTIONINFO& info, const RECT& r, LONG mode, RECT* bounds) {
  const RECT& b = info.bounds;
  switch (mode) {
    case kCombineAdd:
      *bounds = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
      return true;
    case kCombineSubtract: {
      const RECT& c = info.canvas;
      if (r.left >= c.right || c.left >= r.right || r.top >= c.bottom || c.top >= r.bottom) return false;
      *bounds = b;
      return true;
    }
    case kCombineIntersect:
      *bounds = {std::max(b.left, r.left), std::max(b.top, r.top), std::min(b.right, r.right), std::min(b.bottom, r.bottom)};
      return bounds->right > bounds->left && bounds->bottom > bounds->top;
    default:
      *bounds = r;
      return true;
  }
}

bool Refine(const POLYGONMASKPARAMS& p, LONG, Mask* mask, RECT* rect, LONG* softness) {
  // Progress is reported only when edges are smoothed and a callback is set; a callback that
  // answers zero ends the build.
  SELECTIONPROGRESS* progress = p.smoothEdges && p.progress && p.progress->callback ? p.progress : nullptr;
  if (progress && !progress->callback(progress->data, kStageStart, progress->rangeStart, 0, progress->data)) return false;
  // Smoothing has to precede the feather: it takes exactly 255 as inside, and a feathered edge
  // would count as outside.
  if (p.smoothEdges) {
    *mask = SmoothMaskEdges(*mask, 255);
    *softness = std::max<LONG>(*softness, 1);
  }
  const int r = p.featherRadius;
  if (r >= 1 && !(mask->width == 1 && mask->height == 1)) {
    // The blur needs room on all sides. With r = 10 a 100 x 50 mask becomes 120 x 70, and a rect
    // from 20 to 120 across becomes 10 to 130.
    Mask grown{mask->width + 2 * r, mask->height + 2 * r, {}};
    grown.pixels.assign(static_cast<size_t>(grown.width) * grown.height, 0);
    Combine(&grown, *mask, r, r, 4);
    Mask blurred = BlurMask(grown, r);
    // Tested before the blurred mask is taken over, so neither the feather nor the larger rect is
    // applied when this fails.
    if (std::none_of(blurred.pixels.begin(), blurred.pixels.end(), [](BYTE v) { return v >= kSelectedFrom; }))
      return false;
    *mask = std::move(blurred);
    rect->left -= r, rect->top -= r;
    rect->right = rect->left + mask->width, rect->bottom = rect->top + mask->height;
  }
  if (progress && !progress->callback(progress->data, kStageEnd, progress->rangeEnd, 0, progress->data)) return false;
  return true;
}

}  // namespace scan::refine
