// CBuf: blend merges. A new 24-bit picture (src, at canvas point pt) joins
// the picture placed before it (prev, at prevPt) with a soft seam over the
// columns where the two overlap. The unclipped forms work on a canvas that
// holds the whole composition; the clipped forms on a canvas that covers the
// rectangle `clip` of it. Every pixel access is clipped to the buffers.

#include <algorithm>
#include <new>
#include <vector>

#include "Bufwrap/CBuf.h"

namespace {

struct Sizes {
  int srcW = 0, srcH = 0;
  int prevW = 0, prevH = 0;
  int canvasW = 0, canvasH = 0;
};

bool Is24Bit(CBuf& b) {
  int bytes = 0;
  return b.GetWHU(nullptr, nullptr, &bytes) && bytes == 3;
}

bool ReadSizes(CBuf& canvas, CBuf* src, CBuf* prev, Sizes& s) {
  if (!src || !Is24Bit(canvas) || !Is24Bit(*src)) return false;
  canvas.GetWHU(&s.canvasW, &s.canvasH, nullptr);
  src->GetWHU(&s.srcW, &s.srcH, nullptr);
  if (prev) prev->GetWHU(&s.prevW, &s.prevH, nullptr);
  return true;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Keeps the buffers addressable through PointAddr while a merge runs.
class LockScope {
 public:
  explicit LockScope(CBuf* b) : b_(b && b->GetBuffer() && b->Lock(BUF32_LOCK_READWRITE, nullptr) ? b : nullptr) {}
  ~LockScope() {
    if (b_) b_->Unlock();
  }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

 private:
  CBuf* b_;
};

enum class Weights { kLinear, kBiLinear };

// The unclipped forms: a zone of at most a third of the picture's width,
// centred in the overlap, weighted by squared distance.
int BlendCore(CBuf& canvas, CBuf* src, POINT pt, POINT prevPt, const Sizes& s, CBuf* mask,
              bool fillBands) {
  const int overlap = prevPt.x + s.prevW - pt.x;
  int n = overlap;
  int off = 0;
  if (n > s.srcW / 3) {
    off = (n - s.srcW / 3) / 2;
    n = s.srcW / 3;
  }
  if (fillBands) {
    // The bands above and below the picture take the source's rows.
    if (pt.y > 0) canvas.MergeBuf(*src, 0, 0, s.srcW, pt.y + 2, pt.x, 0);
    if (pt.y + s.srcH <= s.canvasH)
      canvas.MergeBuf(*src, 0, 2 * s.srcH + pt.y - s.canvasH, s.srcW, s.canvasH - pt.y - s.srcH, pt.x,
               pt.y + s.srcH);
  }
  {
    LockScope lockCanvas(&canvas), lockSrc(src), lockMask(mask);
    for (int i = 0; i < n; ++i) {
      const double a = double(i) * i;
      const double b = double(n - i) * (n - i);
      const long double weightNew = a / (a + b);
      const long double weightOld = b / (a + b);
      for (int j = 0; j < s.srcH; ++j) {
        BYTE* p = canvas.PointAddr(pt.x + off + i, pt.y + j);
        const BYTE* q = src->PointAddr(off + i, j);
        if (!p || !q) continue;
        if (mask) {
          const BYTE* m = mask->PointAddr(off + i, j);
          if (m && *m != 255) continue;
        }
        const int row = pt.y + j;
        if (row > prevPt.y && row < prevPt.y + s.prevH) {
          for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>(static_cast<int>(p[k] * weightOld + q[k] * weightNew));
        } else {
          std::copy(q, q + 3, p);
        }
      }
    }
  }
  // The rest of the picture, from the zone's last column on, unblended.
  const int from = std::max(0, off + n - 1);
  if (s.srcW - from > 0 && s.srcH > 0)
    canvas.MergeBuf(*src, from, 0, s.srcW - from, s.srcH, pt.x + from, pt.y);
  return 1;
}

}  // namespace

int CBuf::BlendMerge(CBuf* src, POINT pt, CBuf* prev, POINT prevPt) {
  Sizes s;
  if (!ReadSizes(*this, src, prev, s)) return 0;
  return BlendCore(*this, src, pt, prevPt, s, nullptr, false);
}

int CBuf::BlendMergeEx(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, CBuf* mask, int blend) {
  Sizes s;
  if (!ReadSizes(*this, src, prev, s)) return 0;
  if (!blend) {
    if (s.srcW > 0 && s.srcH > 0) MergeBuf(*src, 0, 0, s.srcW, s.srcH, pt.x, pt.y);
    return 1;
  }
  return BlendCore(*this, src, pt, prevPt, s, mask, true);
}

namespace {

// The clipped forms, after the zone [zoneLeft, zoneRight) in source columns
// has been chosen.
int ClipMerge(CBuf& canvas, CBuf& src, POINT pt, POINT prevPt, const Sizes& s, RECT clip,
              int zoneLeft, int zoneRight, CBuf* mask, Weights weights) {
  const RECT source = {pt.x, pt.y, pt.x + s.srcW, pt.y + s.srcH};
  const RECT z = Intersect(Intersect({pt.x + zoneLeft, pt.y, pt.x + zoneRight, pt.y + s.srcH}, clip), source);
  if (!Empty(z)) {
    const int zw = z.right - z.left, zh = z.bottom - z.top;
    std::vector<BYTE> d, sp, m;
    try {
      d.resize(size_t(zw) * size_t(zh) * 3);
      sp.resize(d.size());
      if (mask) m.resize(size_t(zw) * size_t(zh));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    canvas.GetMem(z.left - clip.left, z.top - clip.top, zw, zh, d.data());
    src.GetMem(z.left - pt.x, z.top - pt.y, zw, zh, sp.data());
    if (mask) mask->GetMem(z.left - pt.x, z.top - pt.y, zw, zh, m.data());
    const int prevRight = prevPt.x + s.prevW;
    for (int r = z.top; r < z.bottom; ++r) {
      const bool inPrev = r >= prevPt.y && r < prevPt.y + s.prevH;
      for (int c = z.left; c < z.right; ++c) {
        const size_t at = size_t(r - z.top) * size_t(zw) + size_t(c - z.left);
        if (mask && m[at] != 255) continue;
        BYTE* dp = &d[at * 3];
        const BYTE* spx = &sp[at * 3];
        if (!inPrev) {
          std::copy(spx, spx + 3, dp);
        } else if (weights == Weights::kLinear) {
          for (int k = 0; k < 3; ++k) dp[k] = static_cast<BYTE>((dp[k] + spx[k]) >> 1);
        } else {
          const double dd = c - pt.x;
          const double l = prevRight - c;
          // Both distances 0 only where the picture's left edge meets the
          // previous picture's right edge: no weight can be told there.
          if (dd == 0 && l == 0) continue;
          const double t = dd * dd / (dd * dd + l * l);
          for (int k = 0; k < 3; ++k) dp[k] = static_cast<BYTE>(static_cast<int>(dp[k] * (1 - t) + spx[k] * t));
        }
      }
    }
    canvas.MergeMem(z.left - clip.left, z.top - clip.top, d.data(), zw, zh);
  }
  const RECT t = Intersect(Intersect({pt.x + std::max(0, zoneRight - 1), pt.y, pt.x + s.srcW, pt.y + s.srcH}, clip), source);
  if (!Empty(t))
    canvas.MergeBuf(src, t.left - pt.x, t.top - pt.y, t.right - t.left, t.bottom - t.top,
                    t.left - clip.left, t.top - clip.top);
  return 1;
}

// Copies the part of the source inside clip, unblended.
int ClipCopy(CBuf& canvas, CBuf& src, POINT pt, const Sizes& s, RECT clip) {
  const RECT r = Intersect({pt.x, pt.y, pt.x + s.srcW, pt.y + s.srcH}, clip);
  if (!Empty(r))
    canvas.MergeBuf(src, r.left - pt.x, r.top - pt.y, r.right - r.left, r.bottom - r.top,
                    r.left - clip.left, r.top - clip.top);
  return 1;
}

}  // namespace

int CBuf::ClipLinearBlendMerge(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip) {
  Sizes s;
  if (!ReadSizes(*this, src, prev, s)) return 0;
  const int overlap = prevPt.x + s.prevW - pt.x;
  const int xr = pt.x + s.srcW >= prevPt.x + s.prevW ? overlap : s.srcW;
  return ClipMerge(*this, *src, pt, prevPt, s, clip, 0, xr, nullptr, Weights::kLinear);
}

int CBuf::ClipLinearBlendMergeEx(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip,
                                 CBuf* mask, int blend) {
  Sizes s;
  if (!ReadSizes(*this, src, prev, s)) return 0;
  if (!blend) return ClipCopy(*this, *src, pt, s, clip);
  if (!mask) return 0;
  const int overlap = prevPt.x + s.prevW - pt.x;
  return ClipMerge(*this, *src, pt, prevPt, s, clip, 0, overlap + 2, mask, Weights::kLinear);
}

int CBuf::ClipBiLinearBlendMerge(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip) {
  Sizes s;
  if (!ReadSizes(*this, src, prev, s)) return 0;
  const int overlap = prevPt.x + s.prevW - pt.x;
  const int a = s.srcW / 3;
  int left = 0, right = overlap;
  if (overlap > a) {
    left = (overlap - a) / 2;
    right = left + a;
  }
  return ClipMerge(*this, *src, pt, prevPt, s, clip, left, right, nullptr, Weights::kBiLinear);
}

int CBuf::ClipBiLinearBlendMergeEx(CBuf* src, POINT pt, CBuf* prev, POINT prevPt, RECT clip,
                                   CBuf* mask, int blend) {
  Sizes s;
  if (!ReadSizes(*this, src, prev, s)) return 0;
  if (!blend) return ClipCopy(*this, *src, pt, s, clip);
  if (!mask) return 0;
  const int overlap = prevPt.x + s.prevW - pt.x;
  return ClipMerge(*this, *src, pt, prevPt, s, clip, 0, overlap + 2, mask, Weights::kBiLinear);
}
