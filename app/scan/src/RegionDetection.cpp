#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "DetectInternal.h"
#include "k32Base/k32Base.h"
#include "scan/PhotoRegions.h"

namespace scan {
namespace detect {
namespace {

constexpr int kMinSide = 20;            // narrower or lower pages are taken whole
constexpr int kMinPixels = 200;         // smaller pages are taken whole
constexpr int kBandNear = 5;            // the edge band: 5..14 pixels in from each edge
constexpr int kBandFar = 15;
constexpr int kNeutralSpread = 20;      // largest minus smallest channel of a neutral sample
constexpr int kLightFrom = 171;
constexpr int kDarkTo = 84;
constexpr double kMinLuvDeviation = 2.0;

// Smallest, middle and largest of three.
inline void Sort3(uint8_t a, uint8_t b, uint8_t c, uint8_t& lo, uint8_t& mid, uint8_t& hi) {
  const uint8_t small = a < b ? a : b, large = a < b ? b : a;
  lo = small < c ? small : c;
  hi = large > c ? large : c;
  const uint8_t other = small < c ? c : small;  // the one of small and c not taken as lo
  mid = other < large ? other : large;
}

// Middle of three.
inline uint8_t Middle3(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t small = a < b ? a : b, large = a < b ? b : a;
  const uint8_t capped = large < c ? large : c;
  return small > capped ? small : capped;
}

// Runs `f(out, above, row, below, from, to, step)` over every row: out[i]
// for the bytes i in [from, to) from the bytes i - step, i, i + step of the
// original rows above, at and below (step = the pixel's size). The page's
// first and last pixels repeat beyond its edges.
template <typename F>
void ForEachWindow3(Plane& plane, F&& f) {
  const int w = plane.width, h = plane.height, ch = plane.channels;
  const size_t rowBytes = static_cast<size_t>(w) * ch;
  // Each row is kept with one pixel of repeated edge on either side.
  const size_t padded = rowBytes + 2 * static_cast<size_t>(ch);
  std::vector<uint8_t> rows(3 * padded), out(rowBytes);
  uint8_t* ring[3] = {rows.data(), rows.data() + padded, rows.data() + 2 * padded};
  auto load = [&](uint8_t* dst, int y) {
    const uint8_t* src = plane.Row(y);
    std::memcpy(dst + ch, src, rowBytes);
    std::memcpy(dst, src, static_cast<size_t>(ch));
    std::memcpy(dst + ch + rowBytes, src + rowBytes - ch, static_cast<size_t>(ch));
  };
  load(ring[1], 0);
  std::memcpy(ring[0], ring[1], padded);
  for (int y = 0; y < h; ++y) {
    if (y + 1 < h) load(ring[2], y + 1);
    else std::memcpy(ring[2], ring[1], padded);
    f(out.data(), ring[0] + ch, ring[1] + ch, ring[2] + ch, rowBytes, ch);
    std::memcpy(plane.Row(y), out.data(), rowBytes);
    std::rotate(ring, ring + 1, ring + 3);
  }
}

}  // namespace

void MedianFilter3(Plane& plane) {
  if (plane.width < 1 || plane.height < 1) return;
  // The median of a window of nine from its three columns, each sorted once
  // for the three windows that hold it: the largest of the columns'
  // smallest, the middle of their middles and the smallest of their largest
  // hold the median as their middle (sorting the rows of the sorted columns
  // keeps the columns sorted, and the median lies on the antidiagonal).
  const size_t rowBytes = static_cast<size_t>(plane.width) * plane.channels;
  std::vector<uint8_t> sorted(3 * (rowBytes + 2 * static_cast<size_t>(plane.channels)));
  ForEachWindow3(plane, [&sorted](uint8_t* out, const uint8_t* a, const uint8_t* r, const uint8_t* b, size_t n,
                                  int ch) {
    // Plain comparisons: unoptimised, std::min and std::max are calls.
    const std::ptrdiff_t columns = static_cast<std::ptrdiff_t>(n) + 2 * ch;
    uint8_t* lo = sorted.data() + ch;
    uint8_t* mid = lo + columns;
    uint8_t* hi = mid + columns;
    // A signed index: -ch reaches back into the row's padding.
    for (std::ptrdiff_t i = -ch; i < static_cast<std::ptrdiff_t>(n) + ch; ++i)
      Sort3(a[i], r[i], b[i], lo[i], mid[i], hi[i]);
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(n); ++i) {
      uint8_t low = lo[i - ch], high = hi[i - ch];
      if (lo[i] > low) low = lo[i];
      if (lo[i + ch] > low) low = lo[i + ch];
      if (hi[i] < high) high = hi[i];
      if (hi[i + ch] < high) high = hi[i + ch];
      out[i] = Middle3(low, Middle3(mid[i - ch], mid[i], mid[i + ch]), high);
    }
  });
}

void MorphMask3(Plane& mask, bool dilate) {
  if (mask.width < 1 || mask.height < 1) return;
  // The extreme of each column of three first, shared by the three windows
  // that hold it; plain comparisons, since unoptimised std::max is a call.
  std::vector<uint8_t> column(static_cast<size_t>(mask.width) * mask.channels + 2 * static_cast<size_t>(mask.channels));
  ForEachWindow3(mask, [dilate, &column](uint8_t* out, const uint8_t* a, const uint8_t* r, const uint8_t* b, size_t n,
                                         int ch) {
    // A signed index: -ch reaches back into the row's padding.
    uint8_t* c = column.data() + ch;
    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(n);
    if (dilate) {
      for (std::ptrdiff_t i = -ch; i < end + ch; ++i) {
        const uint8_t ab = a[i] > r[i] ? a[i] : r[i];
        c[i] = ab > b[i] ? ab : b[i];
      }
      for (std::ptrdiff_t i = 0; i < end; ++i) {
        const uint8_t left = c[i - ch] > c[i] ? c[i - ch] : c[i];
        out[i] = left > c[i + ch] ? left : c[i + ch];
      }
    } else {
      for (std::ptrdiff_t i = -ch; i < end + ch; ++i) {
        const uint8_t ab = a[i] < r[i] ? a[i] : r[i];
        c[i] = ab < b[i] ? ab : b[i];
      }
      for (std::ptrdiff_t i = 0; i < end; ++i) {
        const uint8_t left = c[i - ch] < c[i] ? c[i - ch] : c[i];
        out[i] = left < c[i + ch] ? left : c[i + ch];
      }
    }
  });
}

namespace {

struct Luv {
  double l, u, v;
};

// L* for every luminance 299 r + 587 g + 114 b (0 to 255000), so the
// cube root is taken once per value rather than once per pixel.
const std::vector<float>& LightnessTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(255001);
    for (size_t n = 0; n < t.size(); ++n) {
      const double Y = n / 255000.0;
      t[n] = static_cast<float>(Y > 0.008856 ? 116 * std::cbrt(Y) - 16 : 903.3 * Y);
    }
    return t;
  }();
  return table;
}

Luv RgbToLuv(const uint8_t* p) {
  static const std::vector<float>& lightness = LightnessTable();
  const double r = p[0], g = p[1], b = p[2];
  const double X = (0.607 * r + 0.174 * g + 0.2 * b) / 250.155;
  const int luminance = 299 * p[0] + 587 * p[1] + 114 * p[2];
  const double Y = luminance / 255000.0;
  const double Z = (0.066 * g + 1.116 * b) / 301.41;
  Luv out;
  out.l = lightness[luminance];
  const double d = X + 15 * Y + 3 * Z;
  if (d < 1e-10) {
    out.u = out.v = 0;
  } else {
    out.u = 13 * out.l * (4 * X / d - 0.20095252726993393);
    out.v = 13 * out.l * (9 * Y / d - 0.46090029190351817);
  }
  return out;
}

// What the estimate learns of the chosen class.
struct BackgroundStats {
  double variance[3] = {0, 0, 0};
  double chromaDeviation = 0;
  double meanChroma = 0;
  double meanL = 0, meanU = 0, meanV = 0;
  double devL = 0, devU = 0, devV = 0;
};

double Deviation(double sum, double squares, double n) {
  const double mean = sum / n;
  return std::sqrt(std::max(squares / n - mean * mean, 0.0));
}

// The edge band's samples sorted into light, dark and middle; returns the
// chosen kind (or -1) with the lid's colour and statistics. `wanted` 0 lets
// the counts decide, 1 or 2 takes only samples of that kind.
int EstimateBackground(const Plane& page, int wanted, BYTE background[3], BackgroundStats* stats) {
  const int w = page.width, h = page.height, ch = page.channels;
  double sums[4][3] = {};
  long counts[4] = {};
  Plane marks;  // bit k set: sampled as kind k
  marks.width = w, marks.height = h;
  marks.pixels.assign(static_cast<size_t>(w) * h, 0);

  auto classify = [&](const uint8_t* p) {
    if (ch == 3) {
      const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      if (hi - lo > kNeutralSpread) return 0;
      if (lo >= kLightFrom) return kBackLight;
      if (hi <= kDarkTo) return kBackDark;
      return kBackMiddle;
    }
    return p[0] >= kLightFrom ? kBackLight : p[0] <= kDarkTo ? kBackDark : kBackMiddle;
  };
  auto sample = [&](int x, int y) {
    const uint8_t* p = page.Row(y) + static_cast<size_t>(x) * ch;
    const int kind = classify(p);
    if (kind == 0 || (wanted != kBackAutomatic && kind != wanted)) return;
    for (int c = 0; c < ch; ++c) sums[kind][c] += p[c];
    ++counts[kind];
    marks.Row(y)[x] |= static_cast<uint8_t>(1 << kind);
  };
  for (int y = 0; y < h; ++y)
    for (int i = kBandNear; i < kBandFar; ++i) sample(i, y), sample(w - kBandFar - kBandNear + i, y);
  for (int x = 0; x < w; ++x)
    for (int i = kBandNear; i < kBandFar; ++i) sample(x, i), sample(x, h - kBandFar - kBandNear + i);

  int kind = -1;
  if (wanted != kBackAutomatic) {
    kind = counts[wanted] > 0 ? wanted : -1;
  } else if (counts[kBackLight] > 0 && counts[kBackDark] < counts[kBackLight]) {
    kind = kBackLight;
  } else if (counts[kBackDark] > 0 && counts[kBackLight] < counts[kBackDark]) {
    kind = kBackDark;
  } else if (counts[kBackMiddle] > 0) {
    kind = kBackMiddle;
  }
  if (kind < 0) return -1;

  for (int c = 0; c < 3; ++c) background[c] = 0;
  for (int c = 0; c < ch; ++c) background[c] = static_cast<BYTE>(sums[kind][c] / counts[kind]);

  double mean[3] = {};
  for (int c = 0; c < ch; ++c) mean[c] = ch == 1 ? background[0] : sums[kind][c] / counts[kind];
  double sq[3] = {}, n = 0, sc = 0, sc2 = 0, sl = 0, sl2 = 0, su = 0, su2 = 0, sv = 0, sv2 = 0;
  const uint8_t bit = static_cast<uint8_t>(1 << kind);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = marks.Row(y);
    for (int x = 0; x < w; ++x) {
      if (!(row[x] & bit)) continue;
      const uint8_t* p = page.Row(y) + static_cast<size_t>(x) * ch;
      for (int c = 0; c < ch; ++c) sq[c] += (p[c] - mean[c]) * (p[c] - mean[c]);
      n += 1;
      if (ch == 3) {
        const Luv luv = RgbToLuv(p);
        const double chroma = std::sqrt(luv.u * luv.u + luv.v * luv.v);
        sc += chroma, sc2 += chroma * chroma;
        sl += luv.l, sl2 += luv.l * luv.l, su += luv.u, su2 += luv.u * luv.u, sv += luv.v, sv2 += luv.v * luv.v;
      }
    }
  }
  if (n > 0) {
    for (int c = 0; c < ch; ++c) stats->variance[c] = sq[c] / n;
    if (ch == 3) {
      stats->meanChroma = sc / n;
      stats->chromaDeviation = Deviation(sc, sc2, n);
      stats->meanL = sl / n, stats->meanU = su / n, stats->meanV = sv / n;
      stats->devL = Deviation(sl, sl2, n), stats->devU = Deviation(su, su2, n), stats->devV = Deviation(sv, sv2, n);
    }
  }
  return kind;
}

// Smooths in place with the mean of each pixel and its right, lower and
// lower-right neighbours (the last row and column stay).
void Smooth2x2(Plane& page) {
  const int w = page.width, h = page.height, ch = page.channels;
  for (int y = 0; y + 1 < h; ++y) {
    uint8_t* row = page.Row(y);
    const uint8_t* below = page.Row(y + 1);
    for (int x = 0; x + 1 < w; ++x)
      for (int c = 0; c < ch; ++c) {
        const int i = x * ch + c;
        row[i] = static_cast<uint8_t>((row[i] + row[i + ch] + below[i] + below[i + ch]) / 4);
      }
  }
}

void ClassifyGreyMask(Plane& page, Plane& mask, int t, int kind, int bg) {
  Smooth2x2(page);
  for (size_t i = 0; i < page.pixels.size(); ++i) {
    const int v = page.pixels[i];
    bool lid = false;
    if (kind == kBackLight) lid = v >= bg - t;
    else if (kind == kBackDark) lid = v <= bg + t;
    else if (kind == kBackMiddle) lid = bg - t < v && v < bg + t;
    mask.pixels[i] = lid ? 1 : 0;
  }
}

void ClassifyColourMask(Plane& page, Plane& mask, int tolerance, int kind, const BackgroundStats& s) {
  const double k = tolerance / 3 + 2;
  const double dC = std::clamp(s.chromaDeviation, 5.0, 15.0) * k;
  const double cLo = std::max(0.0, s.meanChroma - dC), cHi = s.meanChroma + dC;
  // A lid evener than its scanner's noise would make bands so narrow that
  // the noise itself reads as photo specks all over the lid, so each
  // deviation counts as at least kMinLuvDeviation.
  auto band = [k](double dev) { return std::min(k * std::max(dev, kMinLuvDeviation), 50.0); };
  const double rL = band(s.devL), ru = band(s.devU), rv = band(s.devV);
  const double lLo = std::max(0.0, s.meanL - rL), lHi = std::min(100.0, s.meanL + rL);
  const double uLo = s.meanU - ru, uHi = s.meanU + ru, vLo = s.meanV - rv, vHi = s.meanV + rv;
  Smooth2x2(page);
  const size_t n = mask.pixels.size();
  for (size_t i = 0; i < n; ++i) {
    const Luv luv = RgbToLuv(&page.pixels[i * 3]);
    bool lid = luv.u >= uLo && luv.u <= uHi && luv.v >= vLo && luv.v <= vHi;
    if (lid) {
      const double chroma = std::sqrt(luv.u * luv.u + luv.v * luv.v);
      lid = chroma >= cLo && chroma <= cHi;
    }
    if (lid) {
      if (kind == kBackLight) lid = luv.l >= lLo;
      else if (kind == kBackDark) lid = luv.l <= lHi;
      else if (kind == kBackMiddle) lid = luv.l >= lLo && luv.l <= lHi;
      else lid = false;
    }
    mask.pixels[i] = lid ? 1 : 0;
  }
  // An opening: lid specks smaller than the window become photo.
  MorphMask3(mask, false);
  MorphMask3(mask, true);
}

void WholePage(PHOTOQUAD* q, int w, int h) {
  q->corner[0] = {0, 0};
  q->corner[1] = {w, 0};
  q->corner[2] = {w, h};
  q->corner[3] = {0, h};
}

// The page's pixels as one grey or three colour channels.
bool ReadPage(HBUF32 page, const BUFINFO& info, Plane* out) {
  const int w = info.width, h = info.height;
  out->width = w, out->height = h;
  if (info.bitsPerPixel == 24 || info.bitsPerPixel == 8) {
    out->channels = info.bitsPerPixel == 24 ? 3 : 1;
    out->pixels.resize(static_cast<size_t>(w) * h * out->channels);
    return buf32GetMem(page, 0, 0, w, h, out->pixels.data()) != 0;
  }
  if (info.bitsPerPixel == 1) {
    // A two-level page becomes grey: a set bit is white.
    out->channels = 1;
    out->pixels.resize(static_cast<size_t>(w) * h);
    const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes * h);
    if (!buf32GetMem(page, 0, 0, w, h, bits.data())) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out->Row(y)[x] = (bits[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    return true;
  }
  return false;
}

}  // namespace
}  // namespace detect

BOOL DetectPhotoRegions(HBUF32 page, const DETECTPARAMS* params, PHOTOQUAD* regions, int* count,
                        BYTE background[3]) {
  using namespace detect;
  if (!params || !regions || !count || !background) return FALSE;
  BUFINFO info{};
  if (!buf32GetInfo(page, &info)) return FALSE;
  const int w = info.width, h = info.height;
  if (w < kMinSide || h < kMinSide) {
    WholePage(&regions[0], w, h);
    *count = 1;
    return TRUE;
  }
  if (info.bitsPerPixel != 24 && info.bitsPerPixel != 8 && info.bitsPerPixel != 1) return FALSE;
  const int tolerance = std::clamp<int>(params->tolerance, 0, 10);
  try {
    Plane work;
    if (!ReadPage(page, info, &work)) return FALSE;
    MedianFilter3(work);

    BackgroundStats stats;
    int kind;
    if (params->backColor == kBackLight || params->backColor == kBackDark) {
      kind = EstimateBackground(work, params->backColor, background, &stats);
      if (kind < 0) kind = EstimateBackground(work, 3 - params->backColor, background, &stats);
    } else {
      kind = EstimateBackground(work, kBackAutomatic, background, &stats);
    }
    std::vector<RegionRecord> found;
    PHOTOQUAD box;
    WholePage(&box, w, h);
    bool whole = kind < 0 || static_cast<long>(w) * h < kMinPixels;
    if (!whole) {
      Plane mask;
      mask.width = w, mask.height = h;
      mask.pixels.assign(static_cast<size_t>(w) * h, 1);
      if (work.channels == 3) {
        ClassifyColourMask(work, mask, tolerance, kind, stats);
      } else {
        const double s = std::clamp(std::sqrt(stats.variance[0]), 5.0, 20.0);
        ClassifyGreyMask(work, mask, static_cast<int>(s * (0.2 * tolerance + 3)), kind, background[0]);
      }
      work = Plane();  // the page copy is done with
      if (!TraceMaskRegions(mask, tolerance, &found, &box)) return FALSE;
    }
    if (whole) {
      WholePage(&regions[0], w, h);
      *count = 1;
      return TRUE;
    }
    int n = static_cast<int>(std::min<size_t>(found.size(), kMaxPhotoRegions));
    if (params->autoCount == 0 && params->imgNumber >= 1 && params->imgNumber < n) n = params->imgNumber;
    if (n == 0) {
      regions[0] = box;
      *count = 1;
      return TRUE;
    }
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) regions[i].corner[c] = found[i].corner[c];
    *count = n;
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

}  // namespace scan
