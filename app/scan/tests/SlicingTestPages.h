#pragma once
// Synthetic scanned pages: a lid of one colour with noise and photos lying
// on it as tilted rectangles of their own colours.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "k32Base/k32Base.h"
#include "scan/PhotoRegions.h"

namespace scantest {

struct TestPhoto {
  double cx, cy, width, height, degrees;
  scan::PHOTOQUAD Corners() const {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double dx[4] = {-width / 2, width / 2, width / 2, -width / 2};
    const double dy[4] = {-height / 2, -height / 2, height / 2, height / 2};
    scan::PHOTOQUAD q{};
    for (int i = 0; i < 4; ++i)
      q.corner[i] = {static_cast<LONG>(std::lround(cx + dx[i] * c - dy[i] * s)),
                     static_cast<LONG>(std::lround(cy + dx[i] * s + dy[i] * c))};
    return q;
  }
};

// True when the pixel centre (x + 0.5, y + 0.5) lies inside the convex
// quadrilateral.
inline bool InsideQuad(const scan::PHOTOQUAD& q, double x, double y) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const scan::QUADPOINT a = q.corner[i], b = q.corner[(i + 1) % 4];
    const double cross = double(b.x - a.x) * (y - a.y) - double(b.y - a.y) * (x - a.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

// Intersection over union of two quadrilaterals, counted on pixel centres.
inline double QuadIoU(const scan::PHOTOQUAD& a, const scan::PHOTOQUAD& b) {
  LONG x0 = a.corner[0].x, x1 = x0, y0 = a.corner[0].y, y1 = y0;
  for (const auto* q : {&a, &b})
    for (const scan::QUADPOINT& p : q->corner)
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  long both = 0, either = 0;
  for (LONG y = y0; y <= y1; ++y)
    for (LONG x = x0; x <= x1; ++x) {
      const bool ia = InsideQuad(a, x + 0.5, y + 0.5), ib = InsideQuad(b, x + 0.5, y + 0.5);
      both += ia && ib;
      either += ia || ib;
    }
  return either ? double(both) / either : 0;
}

// A 24-bit page of w x h: the lid's grey level with noise of +-noise, the
// photos as colour gradients.
inline std::vector<uint8_t> MakePage(int w, int h, int lid, int noise, const std::vector<TestPhoto>& photos,
                                     unsigned seed = 7) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  std::vector<scan::PHOTOQUAD> quads;
  for (const TestPhoto& p : photos) quads.push_back(p.Corners());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* o = &px[(static_cast<size_t>(y) * w + x) * 3];
      int rgb[3] = {lid, lid, lid};
      for (size_t i = 0; i < quads.size(); ++i)
        if (InsideQuad(quads[i], x + 0.5, y + 0.5)) {
          rgb[0] = 60 + (x * 3 + static_cast<int>(i) * 40) % 120;
          rgb[1] = 90 + (y * 2) % 90;
          rgb[2] = 150 - (x + y) % 100;
          break;
        }
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::clamp(rgb[c] + jitter(rng), 0, 255));
    }
  return px;
}

inline HBUF32 PageBuffer(const std::vector<uint8_t>& px, int w, int h, int bits = 24) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, bits, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, px.data(), w, h);
  return b;
}

}  // namespace scantest
