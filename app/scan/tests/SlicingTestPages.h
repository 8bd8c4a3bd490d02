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

// The box of a quadrilateral's corners, and whether InsideQuad holds only
// within it. That is so for a convex quadrilateral whose corners all turn
// the same way: the cross products of a point with the four sides add up to
// twice its area, so one of them has the area's sign, and a point where none
// has the other sign lies on the inner side of every side.
struct QuadBox {
  LONG x0, y0, x1, y1;
  bool bounds;
};
inline QuadBox BoxOf(const scan::PHOTOQUAD& q) {
  QuadBox box{q.corner[0].x, q.corner[0].y, q.corner[0].x, q.corner[0].y, true};
  int turn = 0;
  for (int i = 0; i < 4; ++i) {
    const scan::QUADPOINT p = q.corner[i], n = q.corner[(i + 1) % 4], m = q.corner[(i + 2) % 4];
    box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
    box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
    const double cross = double(n.x - p.x) * (m.y - n.y) - double(n.y - p.y) * (m.x - n.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0 || (turn != 0 && s != turn)) box.bounds = false;
    turn = s;
  }
  return box;
}

// Whether InsideQuad may hold at (x, y): anywhere for a quadrilateral its
// box does not bound.
inline bool MayHold(const QuadBox& box, LONG x, LONG y) {
  return !box.bounds || (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1);
}

// Intersection over union of two quadrilaterals, counted on pixel centres.
inline double QuadIoU(const scan::PHOTOQUAD& a, const scan::PHOTOQUAD& b) {
  const QuadBox ba = BoxOf(a), bb = BoxOf(b);
  const LONG x0 = std::min(ba.x0, bb.x0), x1 = std::max(ba.x1, bb.x1);
  const LONG y0 = std::min(ba.y0, bb.y0), y1 = std::max(ba.y1, bb.y1);
  // A quadrilateral whose box bounds it is tested only within its box: of
  // two far-apart photos, the pixels between them are tested for neither.
  long both = 0, either = 0;
  for (LONG y = y0; y <= y1; ++y) {
    const bool rowA = MayHold(ba, ba.x0, y), rowB = MayHold(bb, bb.x0, y);
    if (!rowA && !rowB) continue;
    const bool whole = !ba.bounds || !bb.bounds || (rowA && rowB);
    const LONG from = whole ? x0 : rowA ? ba.x0 : bb.x0;
    const LONG to = whole ? x1 : rowA ? ba.x1 : bb.x1;
    for (LONG x = from; x <= to; ++x) {
      const bool ia = MayHold(ba, x, y) && InsideQuad(a, x + 0.5, y + 0.5);
      const bool ib = MayHold(bb, x, y) && InsideQuad(b, x + 0.5, y + 0.5);
      both += ia && ib;
      either += ia || ib;
    }
  }
  return either ? double(both) / either : 0;
}

// A 24-bit page of w x h: the lid's grey level with noise of +-noise, the
// photos as colour gradients.
inline std::vector<uint8_t> DrawPage(int w, int h, int lid, int noise, const std::vector<TestPhoto>& photos,
                                     unsigned seed) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  std::vector<scan::PHOTOQUAD> quads;
  std::vector<QuadBox> boxes;
  for (const TestPhoto& p : photos) quads.push_back(p.Corners()), boxes.push_back(BoxOf(quads.back()));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* o = &px[(static_cast<size_t>(y) * w + x) * 3];
      int rgb[3] = {lid, lid, lid};
      for (size_t i = 0; i < quads.size(); ++i)
        if (MayHold(boxes[i], x, y) && InsideQuad(quads[i], x + 0.5, y + 0.5)) {
          rgb[0] = 60 + (x * 3 + static_cast<int>(i) * 40) % 120;
          rgb[1] = 90 + (y * 2) % 90;
          rgb[2] = 150 - (x + y) % 100;
          break;
        }
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::clamp(rgb[c] + jitter(rng), 0, 255));
    }
  return px;
}

// The page of DrawPage. The last page drawn is kept for the process, as
// several cases ask for the same one and drawing it unoptimised costs
// seconds; each caller gets a copy of its own.
inline std::vector<uint8_t> MakePage(int w, int h, int lid, int noise, const std::vector<TestPhoto>& photos,
                                     unsigned seed = 7) {
  struct Kept {
    int w = 0, h = 0, lid = 0, noise = 0;
    unsigned seed = 0;
    std::vector<double> photos;
    std::vector<uint8_t> px;
  };
  static Kept kept;
  std::vector<double> shapes;
  for (const TestPhoto& p : photos) shapes.insert(shapes.end(), {p.cx, p.cy, p.width, p.height, p.degrees});
  if (kept.px.empty() || kept.w != w || kept.h != h || kept.lid != lid || kept.noise != noise || kept.seed != seed ||
      kept.photos != shapes)
    kept = Kept{w, h, lid, noise, seed, shapes, DrawPage(w, h, lid, noise, photos, seed)};
  return kept.px;
}

inline HBUF32 PageBuffer(const std::vector<uint8_t>& px, int w, int h, int bits = 24) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, bits, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, px.data(), w, h);
  return b;
}

}  // namespace scantest
