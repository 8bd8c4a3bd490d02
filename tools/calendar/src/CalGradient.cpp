/*
 * Paints linear, rectangular and elliptical colour gradients into 8-bit grey or RGB pixels, and
 * holds the colour conversions and direction presets that go with them. Prepare turns a
 * CALGRADIENT into a working Gradient; each pixel then becomes a distance, which Fold brings into
 * one period and ColourAt turns into a colour. The linear shape does this per pixel, while the
 * other two look colours up in tables built beforehand. FillGradient wraps the pixel code for a
 * locked buffer.
 */
#include "calendar/CalGradient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Bounds the linear projections. The length is the squared distance between the end points, so
// these may lie at most 3000 pixels apart.
constexpr int64_t kProjectionLimit = 9000000;
// Bounds the size estimates of the two table shapes. For a colour ellipse, 7 times the longer axis
// must stay below it, which allows 9142 pixels.
constexpr int64_t kTableLimit = 64000;

struct Colour {
  int c[3];
};

// Settings in working form. In the HSV model the hues of `m` and `b` may lie outside 0..359, so
// that a blend can run across 0 degrees.
struct Gradient {
  bool colour = true;
  bool hsv = false;
  bool mirror = false;
  bool outside = true;
  bool hard = false;
  int repeat = 1;
  int startPct = 0, middlePct = 50, endPct = 100;
  Colour a{}, m{}, b{};  // RGB, grey (first channel) or HSV triples
};

int Clamp255(int v) { return std::clamp(v, 0, 255); }

Colour ToOutput(const Gradient& g, const Colour& in) {
  if (!g.hsv) return in;
  Colour out{};
  HsvToRgb(in.c[0], in.c[1], in.c[2], out.c[0], out.c[1], out.c[2]);
  return out;
}

// Between c1 and c2 at offset a of length b (in the gradient's model).
Colour Interpolate(const Gradient& g, const Colour& c1, const Colour& c2, int64_t a, int64_t b) {
  // Also keeps the division below from meeting a zero length.
  if (b <= 0 || a <= 0) return c1;
  if (a >= b) return c2;
  Colour out{};
  for (int i = 0; i < 3; ++i) {
    const int64_t v = (static_cast<int64_t>(c1.c[i]) * (b - a) + static_cast<int64_t>(c2.c[i]) * a) / b;
    // The hue is not clamped, as it may be negative or above 360; HsvToRgb wraps it.
    out.c[i] = (g.hsv && i == 0) ? static_cast<int>(v) : Clamp255(static_cast<int>(v));
  }
  return out;
}

// Positions along a span: start, middle and end of the blend.
struct Positions {
  int64_t span, half, s, mi, e;
};
Positions PositionsOf(const Gradient& g, int64_t span) {
  Positions p{};
  p.span = span;
  // A mirrored span blends over its first half, rounded up. Adding 50 rounds the percentages: span
  // 201 gives half 101, and 50 percent of that is 51.
  p.half = g.mirror ? (span + 1) / 2 : span;
  p.s = (p.half * g.startPct + 50) / 100;
  p.mi = (p.half * g.middlePct + 50) / 100;
  p.e = (p.half * g.endPct + 50) / 100;
  return p;
}

// The blended colour at position e (already folded into the span).
Colour ColourAt(const Gradient& g, const Positions& p, int64_t e) {
  // Testing both ends first leaves a positive length for either blend below, even when two
  // positions coincide.
  if (e <= p.s) return g.a;
  if (e >= p.e) return g.b;
  if (g.hard) return e <= p.mi ? g.a : g.b;
  if (e <= p.mi) return Interpolate(g, g.a, g.m, e - p.s, p.mi - p.s);
  return Interpolate(g, g.m, g.b, e - p.mi, p.e - p.mi);
}

// Brings a distance into one period; a mirrored one runs back in its second half. With span 100, t
// = 130 gives 30, and t = 180 gives 80, mirrored 20. Folding twice changes nothing, so folded
// positions can index a table that was built with Fold.
int64_t Fold(const Gradient& g, const Positions& p, int64_t t) {
  int64_t e = p.span > 0 ? t % p.span : 0;
  if (g.mirror && e >= p.half) e = p.span - e;
  return e;
}

// Colours of every position 0..span of one axis, already in output form.
std::vector<Colour> AxisTable(const Gradient& g, int64_t span) {
  const Positions p = PositionsOf(g, span);
  std::vector<Colour> table(static_cast<size_t>(span) + 1);
  for (int64_t t = 0; t <= span; ++t) table[static_cast<size_t>(t)] = ToOutput(g, ColourAt(g, p, Fold(g, p, t)));
  return table;
}

void Put(uint8_t* px, int channels, const Colour& c) {
  px[0] = static_cast<uint8_t>(c.c[0]);
  if (channels == 3) {
    px[1] = static_cast<uint8_t>(c.c[1]);
    px[2] = static_cast<uint8_t>(c.c[2]);
  }
}

Colour FromColorRef(COLORREF c) { return {{GetRValue(c), GetGValue(c), GetBValue(c)}}; }

bool Prepare(const CALGRADIENT& src, int width, int height, int channels, Gradient& g) {
  g.colour = channels == 3;
  g.mirror = src.bMirror != 0;
  g.outside = src.bPaintOutside != 0;
  g.hard = src.bHardBands != 0;
  g.startPct = src.nStart;
  g.middlePct = src.nMiddle;
  g.endPct = src.nEnd;
  const int64_t dx = std::llabs(static_cast<int64_t>(src.x2) - src.x1);
  const int64_t dy = std::llabs(static_cast<int64_t>(src.y2) - src.y1);
  const int64_t l = std::min<int64_t>(2 * std::max(width, height), 5460);
  // Limits the repeats by the picture size. For 800 x 600 pixels and a 100 x 50 gradient, l is
  // 1600 and f is 50, so at most 34 repeats remain; zero or negative counts become 1. The lower
  // bound of 1 for f avoids dividing by zero.
  const int64_t f = std::max<int64_t>(std::min(dx, dy), 1);
  g.repeat = static_cast<int>(std::clamp<int64_t>(src.nRepeat, 1, l / f + 2));
  // Grey output blends luminances, and the colour model plays no part.
  if (!g.colour) {
    const int a = ColorLuminance(src.crFirst), b = ColorLuminance(src.crSecond);
    g.a = {{a, a, a}};
    g.b = {{b, b, b}};
    const int m = (a + b + 1) / 2;
    g.m = {{m, m, m}};
    return true;
  }
  g.a = FromColorRef(src.crFirst);
  g.b = FromColorRef(src.crSecond);
  if (src.nModel == 1 || src.nModel == 2) {
    g.hsv = true;
    Colour a{}, b{};
    RgbToHsv(g.a.c[0], g.a.c[1], g.a.c[2], a.c[0], a.c[1], a.c[2]);
    RgbToHsv(g.b.c[0], g.b.c[1], g.b.c[2], b.c[0], b.c[1], b.c[2]);
    // Greys have no hue and come back as 0x7FFF, which must not enter the blend as a number.
    for (Colour* c : {&a, &b})
      if (c->c[0] == 0x7FFF) c->c[0] = 0;
    // Model 1 blends with rising hue, model 2 with falling hue. From 300 to 60, model 1 makes the
    // end 420 and the middle 360, which is red. Equal hues go once round the circle.
    if (src.nModel == 1 && b.c[0] <= a.c[0]) b.c[0] += 360;
    if (src.nModel == 2 && b.c[0] >= a.c[0]) b.c[0] -= 360;
    g.a = a;
    g.b = b;
    for (int i = 0; i < 3; ++i) {
      const int sum = a.c[i] + b.c[i];
      // Rounds halves away from zero for negative hue sums as well: -61 gives -31, as 61 gives 31.
      g.m.c[i] = sum >= 0 ? (sum + 1) / 2 : -((-sum + 1) / 2);
    }
  } else {
    for (int i = 0; i < 3; ++i) g.m.c[i] = (g.a.c[i] + g.b.c[i] + 1) / 2;
  }
  return true;
}

}  // namespace

// The weights add up to 1000, so the result stays in 0..255; pure red gives 76.
int ColorLuminance(COLORREF c) {
  return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
}

// Mixes in `percent` parts of white, for values up to 100: channel 100 at 50 percent becomes 177.
// Below 1 the colour is returned unchanged.
COLORREF LightenColor(COLORREF color, int percent) {
  if (percent < 1) return color;
  auto ch = [percent](int c) { return static_cast<BYTE>((255 * percent + c * (100 - percent)) / 100); };
  return RGB(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

// Hue in degrees 0..359, or 0x7FFF for greys; saturation and value in 0..255. Example: 200, 100,
// 50 gives h 20, s 191, v 200.
void RgbToHsv(int r, int g, int b, int& h, int& s, int& v) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  v = mx;
  s = mx == 0 ? 0 : (255 * (mx - mn) + mx / 2) / mx;
  if (mx == mn) {
    h = 0x7FFF;
    return;
  }
  const double d = mx - mn;
  double hue;
  if (mx == r)
    hue = 60.0 * (g - b) / d;
  else if (mx == g)
    hue = 120.0 + 60.0 * (b - r) / d;
  else
    hue = 240.0 + 60.0 * (r - g) / d;
  int hi = static_cast<int>(std::lround(hue));
  // With red largest and blue above green the hue is negative: -30 becomes 330.
  hi = ((hi % 360) + 360) % 360;
  h = hi;
}

void HsvToRgb(int h, int s, int v, int& r, int& g, int& b) {
  s = std::clamp(s, 0, 255);
  v = std::clamp(v, 0, 255);
  // Must come before the wrap, which would turn 0x7FFF into hue 7.
  if (s == 0 || h == 0x7FFF) {
    r = g = b = v;
    return;
  }
  h = ((h % 360) + 360) % 360;
  // Each 60 degree sector keeps one channel at v and one at p, while the third moves between them.
  // For 20, 191, 200 this gives p 50 and t 100, so the colour is 200, 100, 50.
  const int sector = h / 60;
  const int f = h % 60;  // 0..59
  const int p = v * (255 - s) / 255;
  const int q = v * (255 * 60 - s * f) / (255 * 60);
  const int t = v * (255 * 60 - s * (60 - f)) / (255 * 60);
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
}

// Shape 0 is linear, 1 rectangular, anything else elliptical. All refusals come before the first
// write, so false means untouched pixels.
bool FillGradientPixels(uint8_t* pixels, int width, int height, int stride, int channels,
                        const CALGRADIENT& src) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
  Gradient g;
  if (!Prepare(src, width, height, channels, g)) return false;
  const int64_t x1 = src.x1, y1 = src.y1;
  const int64_t dxs = static_cast<int64_t>(src.x2) - src.x1, dys = static_cast<int64_t>(src.y2) - src.y1;

  if (src.nShape == 0) {
    // Projects points onto the gradient's direction, which avoids a square root. From (0,0) to
    // (0,100) the length is 10000, and a pixel at y = 25 projects to 2500, a quarter of the way.
    const int64_t p0 = dxs * x1 + dys * y1;
    const int64_t p1 = dxs * src.x2 + dys * src.y2;
    const int64_t length = p1 - p0;
    if (std::llabs(p0) > kProjectionLimit || std::llabs(p1) > kProjectionLimit || length <= 0 ||
        length > kProjectionLimit)
      return false;
    const Positions p = PositionsOf(g, length);
    const int64_t spanEnd = p0 + g.repeat * length;
    const Colour outA = ToOutput(g, g.a), outB = ToOutput(g, g.b);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const int64_t c = dxs * x + dys * y;
        uint8_t* px = row + static_cast<ptrdiff_t>(x) * channels;
        if (c <= p0 || c >= spanEnd) {
          // A mirrored gradient ends on its first colour, so that colour continues on both sides.
          // Without `outside` these pixels keep their content.
          if (g.outside) Put(px, channels, (g.mirror || c <= p0) ? outA : outB);
          continue;
        }
        Put(px, channels, ToOutput(g, ColourAt(g, p, Fold(g, p, c - p0))));
      }
    }
    return true;
  }

  const int64_t w = std::llabs(dxs), h = std::llabs(dys);
  // Both extents are divisors below, so direction presets 1 and 2, which have one zero extent,
  // work with the linear shape only.
  if (w == 0 || h == 0) return false;
  const Colour outA = ToOutput(g, g.a), outB = ToOutput(g, g.b);
  const Colour outside = g.mirror ? outA : outB;

  if (src.nShape == 1) {
    const int64_t need = (std::max(w, h) + 1) * g.repeat * 4 + w + h + 5 + (g.colour ? 2 * (w + h + 3) : 0);
    if (need >= kTableLimit) return false;
    const std::vector<Colour> tx = AxisTable(g, w), ty = AxisTable(g, h);
    const Positions px_ = PositionsOf(g, w), py_ = PositionsOf(g, h);
    const bool xMajor = w >= h;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
      const int64_t ay = std::llabs(y - y1);
      for (int x = 0; x < width; ++x) {
        const int64_t ax = std::llabs(x - x1);
        uint8_t* px = row + static_cast<ptrdiff_t>(x) * channels;
        if (ax >= w * g.repeat || ay >= h * g.repeat) {
          if (g.outside) Put(px, channels, outside);
          continue;
        }
        bool useX;
        // Compares the point with the diagonal. With w 200, h 100 and ax 100 the diagonal is at
        // 50: ay below that takes the colour from the x table, otherwise from the y table.
        if (xMajor)
          useX = ay < (ax * h * 2 + w) / (2 * w);
        else
          useX = !(ax < (ay * w * 2 + h) / (2 * h));
        Put(px, channels, useX ? tx[static_cast<size_t>(Fold(g, px_, ax))] : ty[static_cast<size_t>(Fold(g, py_, ay))]);
      }
    }
    return true;
  }

  // Elliptical.
  const int64_t mx = std::max(w, h), mn = std::min(w, h);
  if (mx * (g.colour ? 7 : 5) >= kTableLimit) return false;
  const std::vector<Colour> table = AxisTable(g, mx);
  const Positions pm = PositionsOf(g, mx);
  const bool xMajor = w >= h;
  const int64_t extent = mx * g.repeat;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    const int64_t ay = y - y1;
    for (int x = 0; x < width; ++x) {
      const int64_t ax = x - x1;
      const int64_t dM = xMajor ? ax : ay, dm = xMajor ? ay : ax;
      // Stretches the shorter axis to the longer one, so one circular table serves the ellipse.
      // With w 200, h 100, ax 0 and ay 50, q is 10000 and r is 100, half of 200.
      const int64_t q = ((dm * dm + mn / 2) / mn) * mx * mx / mn;
      const int64_t r = std::llround(std::sqrt(static_cast<double>(dM * dM + q)));
      uint8_t* px = row + static_cast<ptrdiff_t>(x) * channels;
      if (r < extent)
        Put(px, channels, table[static_cast<size_t>(Fold(g, pm, r))]);
      else if (g.outside)
        Put(px, channels, outside);
    }
  }
  return true;
}

BOOL FillGradient(HBUF32 buffer, const CALGRADIENT* gradient) {
  if (!gradient) return FALSE;
  int w = 0, h = 0, bpp = 0;
  if (!buf32GetWHU(buffer, &w, &h, &bpp) || (bpp != 3 && bpp != 1)) return FALSE;
  BYTE* data = nullptr;
  if (!buf32Lock(buffer, BUF32_LOCK_READWRITE | BUF32_LOCK_ADDRESSABLE, &data)) return FALSE;
  BYTE* first = buf32PointAddr(buffer, 0, 0);
  BYTE* second = h > 1 ? buf32PointAddr(buffer, 0, 1) : nullptr;
  bool ok = false;
  if (first) {
    // The stride comes from two row addresses, so padded rows and rows stored bottom up (a
    // negative stride) both work; a single row needs just its own width.
    const int stride = second ? static_cast<int>(second - first) : w * bpp;
    ok = FillGradientPixels(first, w, h, stride, bpp, *gradient);
  }
  buf32Unlock(buffer);
  return ok ? TRUE : FALSE;
}

// 1 runs top to bottom, 2 left to right, 3 from top left to bottom right, 4 from bottom left to
// top right. Points are relative to the rectangle's corner; other presets change nothing.
void SetGradientDirection(CALGRADIENT& g, int preset, const RECT& rc) {
  const int W = rc.right - rc.left, H = rc.bottom - rc.top;
  switch (preset) {
    case 1: g.x1 = 0, g.y1 = 0, g.x2 = 0, g.y2 = H; break;
    case 2: g.x1 = 0, g.y1 = 0, g.x2 = W, g.y2 = 0; break;
    case 3: g.x1 = 0, g.y1 = 0, g.x2 = W, g.y2 = H; break;
    case 4: g.x1 = 0, g.y1 = H, g.x2 = W, g.y2 = 0; break;
    default: break;
  }
}

// Also stretches the recognised direction to the new size. The order matters: the third test
// accepts whatever starts at 0,0, so the vertical and horizontal cases must come first. On 0 the
// gradient is unchanged.
int RecogniseGradientDirection(CALGRADIENT& g, int width, int height) {
  if (g.x1 == 0 && g.y1 == 0 && g.x2 == 0) {
    g.y2 = height;
    return 1;
  }
  if (g.x1 == 0 && g.y1 == 0 && g.y2 == 0) {
    g.x2 = width;
    return 2;
  }
  if (g.x1 == 0 && g.y1 == 0) {
    g.x2 = width;
    g.y2 = height;
    return 3;
  }
  if (g.x1 == 0 && g.y2 == 0 && g.y1 != 0) {
    g.x2 = width;
    g.y1 = height;
    return 4;
  }
  return 0;
}
