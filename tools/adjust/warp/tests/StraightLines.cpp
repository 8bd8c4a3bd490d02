#include "StraightLines.h"

#include <algorithm>
#include <cmath>

#include "warp/SphericalFit.h"

namespace warptest {

namespace {

// The engine's normalised grid and the plug-in's default centre.
constexpr double kGrid = 200.0;
constexpr double kMiddle = 100.0;

// How much of the pixel at distance d (pixels) from a line's middle the line
// covers: full within 1 pixel, fading out over the next.
double Cover(double d) { return std::clamp(2.0 - std::fabs(d), 0.0, 1.0); }

double NearestLineDistance(double v, double middle, int step) {
  const double t = (v - middle) / step;
  return (t - std::round(t)) * step;
}

double Darkness(const GridPicture& p, int x, int y) {
  const uint8_t* px = &p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
  // Background (white, with the noise of a saved JPEG) counts for nothing.
  return std::max(0.0, 230.0 - (px[0] + px[1] + px[2]) / 3.0);
}

}  // namespace

GridPicture BentGrid(int w, int h, int step, double amountX, double amountY) {
  double kx1, kx2, ky1, ky2;
  if (w <= 0 || h <= 0 || step <= 0 ||
      FitSphericalDistortion(kMiddle, kMiddle, kGrid, kGrid, w, h, amountX, amountY, kx1, kx2,
                             ky1, ky2) != 0)
    return {};
  GridPicture p{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  const double sx = kGrid / w, sy = kGrid / h, ax = w / kGrid, ay = h / kGrid;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      // Where the correction moves this pixel (the engine's own model).
      const double dx = j * sx - kMiddle, dy = i * sy - kMiddle;
      const double r2 = dx * dx + dy * dy;
      const double X = j + ax * dx * (kx1 * r2 + kx2 * r2 * r2);
      const double Y = i + ay * dy * (ky1 * r2 + ky2 * r2 * r2);
      const double cover = std::max(Cover(NearestLineDistance(X, w / 2.0, step)),
                                    Cover(NearestLineDistance(Y, h / 2.0, step)));
      const auto v = uint8_t(std::lround(255 * (1 - cover)));
      uint8_t* px = &p.rgb[(size_t(i) * size_t(w) + size_t(j)) * 3];
      px[0] = px[1] = px[2] = v;
    }
  return p;
}

std::vector<LineFit> HorizontalLines(const GridPicture& p, int margin, double span) {
  constexpr int kHalf = 4;      // rows either side of the line's estimate
  constexpr int kAcross = 8;    // rows beyond the window that tell a crossing line
  std::vector<LineFit> lines;
  if (p.w < 3 || p.h < 3 || p.rgb.size() < size_t(p.w) * size_t(p.h) * 3) return lines;
  // The column with the least darkness near the middle: between two
  // vertical lines.
  int mid = p.w / 2;
  double least = INFINITY;
  for (int x = p.w / 2 - p.w / 8; x <= p.w / 2 + p.w / 8; ++x) {
    double dark = 0;
    for (int y = 0; y < p.h; ++y) dark += Darkness(p, x, y);
    if (dark < least) least = dark, mid = x;
  }
  // The centre of the line near row yc in column x, or NaN when the window
  // holds no line or a vertical line crosses it.
  auto centre = [&](int x, double yc) -> double {
    const int c = int(std::lround(yc));
    if (c - kHalf - kAcross < 0 || c + kHalf + kAcross >= p.h) return NAN;
    if (Darkness(p, x, c - kHalf - kAcross) > 20 || Darkness(p, x, c + kHalf + kAcross) > 20)
      return NAN;
    double sum = 0, weight = 0;
    for (int y = c - kHalf; y <= c + kHalf; ++y) {
      const double d = Darkness(p, x, y);
      sum += d * y;
      weight += d;
    }
    return weight > 100 ? sum / weight : NAN;
  };
  const int left = int(p.w * (1 - span) / 2), right = p.w - 1 - left;
  for (int y = margin; y < p.h - margin; ++y) {
    if (!(Darkness(p, mid, y) > 100) || Darkness(p, mid, y - 1) > 100) continue;
    const double y0 = centre(mid, y + 1);
    if (std::isnan(y0)) continue;
    std::vector<std::pair<double, double>> points;
    for (int dir : {1, -1}) {
      double yc = y0;
      for (int x = dir > 0 ? mid : mid - 1; x >= left && x <= right; x += dir) {
        const double v = centre(x, yc);
        if (std::isnan(v)) continue;
        points.emplace_back(x, v);
        yc = v;
      }
    }
    if (points.size() < 20) continue;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, v] : points) {
      sx += x;
      sy += v;
      sxx += x * x;
      sxy += x * v;
    }
    const double n = double(points.size());
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double icpt = (sy - slope * sx) / n;
    LineFit fit{y0, int(points.size()), 0};
    for (auto [x, v] : points)
      fit.deviation = std::max(fit.deviation, std::fabs(v - (icpt + slope * x)));
    lines.push_back(fit);
    y += kHalf;
  }
  return lines;
}

}  // namespace warptest
