// Effects that move pixels: each builds a map from every result pixel to the
// place in the source it shows, and the source is resampled through it.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Effects.h"

namespace k32fe {

namespace {

constexpr double kPi = std::numbers::pi;

// Fills the maps row by row with where(x, y, &sx, &sy), then resamples.
template <class Where>
bool Remap(const cv::Mat& source, cv::Mat& result, const EffectCall& call, Where where) {
  cv::Mat mapX(source.size(), CV_32F), mapY(source.size(), CV_32F);
  for (int y = 0; y < source.rows; ++y) {
    float* mx = mapX.ptr<float>(y);
    float* my = mapY.ptr<float>(y);
    for (int x = 0; x < source.cols; ++x) {
      // Starting from the pixel's own place lets where return early, or set only one coordinate,
      // to leave the rest unmoved.
      double sx = x, sy = y;
      where(x, y, sx, sy);
      mx[x] = float(sx);
      my[x] = float(sy);
    }
    // Building the maps counts as the first 80 percent; the resampling that follows cannot report
    // progress.
    if ((y & 255) == 0 && !call.progress->Step(0.8 * y / source.rows)) return false;
  }
  // Averaging palette indexes 3 and 5 would yield 4, an unrelated colour, so such pictures take
  // the nearest pixel. Places outside the source show its edge pixels.
  cv::remap(source, result, mapX, mapY, call.nearest ? cv::INTER_NEAREST : cv::INTER_LINEAR,
            cv::BORDER_REPLICATE);
  return true;
}

// The ellipse of a picture: its centre, radius and the scale that makes it
// a circle.
struct Ellipse {
  double cx, cy, radius, scaleX = 1, scaleY = 1;
  // radius is initialised from cx, which works because cx is declared before it. For 800 by 600
  // the radius is 400 and scaleY is 1.333, so the bottom edge, 300 below the centre, also lies at
  // distance 400.
  explicit Ellipse(const cv::Mat& m) : cx(m.cols / 2.0), cy(m.rows / 2.0), radius(cx) {
    if (m.cols > m.rows) {
      scaleY = double(m.cols) / m.rows;
    } else if (m.cols < m.rows) {
      scaleX = double(m.rows) / m.cols;
      radius = cy;
    }
  }
};

// Pulls the picture toward its centre (amount > 0) or pushes it out (< 0).
bool Implode(const cv::Mat& source, cv::Mat& result, double amount, const EffectCall& call) {
  const Ellipse e(source);
  return Remap(source, result, call, [&](int x, int y, double& sx, double& sy) {
    const double dx = e.scaleX * (x - e.cx), dy = e.scaleY * (y - e.cy);
    const double d2 = dx * dx + dy * dy;
    // Pixels outside the ellipse keep their place. So does the exact centre, where the sine is 0
    // and a negative power of it would be infinite.
    if (d2 >= e.radius * e.radius || d2 <= 0) return;
    // The factor is 1 at the rim, so the effect joins the untouched surroundings without a seam.
    // Halfway out with an amount of 0.5 it is 0.707 to the power -0.5, about 1.19: the pixel shows
    // a place farther out, which shrinks the middle.
    const double f = std::pow(std::sin(kPi * std::sqrt(d2) / e.radius / 2), -amount);
    sx = f * dx / e.scaleX + e.cx;
    sy = f * dy / e.scaleY + e.cy;
  });
}

// Widens (exponent > 1) or narrows (< 1) the middle of the picture across.
bool Bulge(const cv::Mat& source, cv::Mat& result, double exponent, const EffectCall& call) {
  const double cx = (source.cols - 1) / 2.0;
  // A picture one column wide has cx = 0, which the map would divide by.
  if (cx <= 0) {
    result = source.clone();
    return true;
  }
  return Remap(source, result, call, [&](int x, int, double& sx, double&) {
    const double u = (x - cx) / cx;
    // u runs from -1 to 1, and both ends and the centre stay fixed. With an exponent of 1.5, u =
    // 0.5 reads from 0.354, so the middle looks wider. The power is taken of the absolute value
    // and the sign put back, since a fractional power of a negative number is not a real number.
    sx = cx + cx * std::copysign(std::pow(std::abs(u), exponent), u);
  });
}

}  // namespace

bool Fat(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const int level = std::clamp(Block<FatOptions>(call.options).nLevel, 1, 20);
  // Level 10 gives an exponent of 1.5.
  return Bulge(source, result, 1.0 + level * 0.05, call);
}

bool Thin(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const int level = std::clamp(Block<ThinOptions>(call.options).nLevel, 1, 20);
  // The reciprocal exponent makes this the inverse mapping of Fat at the same level.
  return Bulge(source, result, 1.0 / (1.0 + level * 0.05), call);
}

bool Pinch(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  return Implode(source, result, std::clamp(Block<PinchOptions>(call.options).nPower, 1, 100) / 100.0,
                 call);
}

bool Punch(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  // The same mapping as Pinch with the sign turned, so the factor falls below 1 and the middle
  // grows.
  return Implode(source, result, -std::clamp(Block<PunchOptions>(call.options).nPower, 1, 100) / 100.0,
                 call);
}

bool Ripple(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<RippleOptions>(call.options);
  const double cx = source.cols / 2.0, cy = source.rows / 2.0;
  // The distance from centre to corner, held to at least 1 for tiny pictures.
  const double reach = std::max(std::hypot(cx, cy), 1.0);
  const double amplitude = std::clamp(o.nAmplitude, 1, 999) * 0.04;
  // Frequencies 0, 1 and 2 put 4, 8 and 16 waves between centre and corner.
  const double wavelength = reach / (4 << std::clamp(o.nFrequency, 0, 2));
  const bool fromEdge = o.nDirection == 1;
  return Remap(source, result, call, [&](int x, int y, double& sx, double& sy) {
    const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
    if (r <= 0) return;
    const double t = r / reach;  // waves fade away from where they start
    const double a = amplitude * (fromEdge ? t : 1.0 - t);
    const double shift = a * std::sin(2 * kPi * r / wavelength);
    // dx / r and dy / r form a unit vector, so pixels move only along the line through the centre.
    // That is why r = 0 is left out above.
    sx = x + dx / r * shift;
    sy = y + dy / r * shift;
  });
}

bool Sphere(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const int light = Block<SphereOptions>(call.options).nLight;
  const double cx = source.cols / 2.0, cy = source.rows / 2.0;
  const double radius = std::min(cx, cy);
  if (radius < 1) {
    result = source.clone();
    return true;
  }
  if (!Remap(source, result, call, [&](int x, int y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r >= radius || r <= 0) return;
        // At half the radius asin gives 30 of 90 degrees, so the pixel reads from a third of the
        // radius and the middle is magnified. At the rim both distances agree, which keeps the
        // join smooth.
        const double rs = radius * std::asin(r / radius) / (kPi / 2);
        sx = cx + dx / r * rs;
        sy = cy + dy / r * rs;
      }))
    return false;
  // Other light values mean no shading, and the resampled picture is already complete.
  if (light != 1 && light != 2) return true;
  const int ch = result.channels();
  for (int y = 0; y < result.rows; ++y) {
    uint8_t* p = result.ptr<uint8_t>(y);
    for (int x = 0; x < result.cols; ++x) {
      const double t = std::hypot(x - cx, y - cy) / radius;
      if (t >= 1) continue;
      // Light 1 brightens the centre by 1.35 and fades to 1 at the rim; light 2 runs from 0.8 at
      // the centre to 1.2 at the rim.
      const double gain = light == 1 ? 1.0 + 0.35 * (1.0 - t * t) : 0.8 + 0.4 * t * t;
      for (int c = 0; c < ch; ++c) p[x * ch + c] = cv::saturate_cast<uint8_t>(p[x * ch + c] * gain);
    }
  }
  return true;
}

bool Whirlpool(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  const auto o = Block<WhirlpoolOptions>(call.options);
  const double turn = std::clamp(o.nDegrees, 1, 720) * kPi / 180.0 * (o.nDirection == 1 ? 1 : -1);
  const Ellipse e(source);
  return Remap(source, result, call, [&](int x, int y, double& sx, double& sy) {
    const double dx = e.scaleX * (x - e.cx), dy = e.scaleY * (y - e.cy);
    const double d2 = dx * dx + dy * dy;
    if (d2 >= e.radius * e.radius) return;
    const double f = 1.0 - std::sqrt(d2) / e.radius;
    // The turn is full at the centre and fades with the square of f to none at the rim: halfway
    // out, 90 degrees becomes 22.5.
    const double s = std::sin(turn * f * f), c = std::cos(turn * f * f);
    // The rotation happens in the scaled space where the ellipse is a circle, so the scales are
    // divided out again afterwards.
    sx = (c * dx - s * dy) / e.scaleX + e.cx;
    sy = (s * dx + c * dy) / e.scaleY + e.cy;
  });
}

bool Warping(const cv::Mat& source, cv::Mat& result, const EffectCall& call) {
  // The mesh is read in place and its point arrays through their pointers, so both must stay valid
  // for the whole call.
  const auto* mesh = static_cast<const WarpMesh*>(call.options);
  const int cols = mesh->nColumns, rows = mesh->nRows;
  // Two lines each way are the least that form a cell, and cols - 1 and rows - 1 are divisors
  // below.
  if (cols < 2 || rows < 2 || cols > K32FE_WARP_MAX_LINES || rows > K32FE_WARP_MAX_LINES ||
      mesh->nWidth <= 0 || mesh->nHeight <= 0 || !mesh->pHome || !mesh->pCurrent)
    return false;
  // The mesh is in the full picture's pixels; a preview is smaller.
  const double sx = double(source.cols) / mesh->nWidth, sy = double(source.rows) / mesh->nHeight;
  // Where each point was moved from, kept at the regular grid of home
  // points: a result pixel near a moved point shows the source near its home.
  std::vector<cv::Point2d> shift(size_t(cols) * size_t(rows));
  for (int i = 0; i < cols * rows; ++i) {
    const WarpPoint h = mesh->pHome[i], c = mesh->pCurrent[i];
    // Home minus current points back to where the content came from. On a mesh 1000 wide and a
    // source 500 wide, a point dragged 40 to the right gives -20, so pixels there show what lay 20
    // to their left.
    shift[size_t(i)] = {(h.x - c.x) * sx, (h.y - c.y) * sy};
  }
  const double cellX = double(source.cols - 1) / (cols - 1), cellY = double(source.rows - 1) / (rows - 1);
  return Remap(source, result, call, [&](int x, int y, double& px, double& py) {
    // A picture one pixel wide or high has a cell size of 0, which must not be divided by.
    const double gx = cellX > 0 ? x / cellX : 0, gy = cellY > 0 ? y / cellY : 0;
    // The last column and row fall exactly on the final mesh line. Holding the cell index back
    // makes fx or fy 1 there and keeps i + 1 and j + 1 inside the mesh.
    const int i = std::min(int(gx), cols - 2), j = std::min(int(gy), rows - 2);
    const double fx = gx - i, fy = gy - j;
    // Points are stored column by column: with 4 rows, column 2, row 1 is entry 9.
    auto at = [&](int a, int b) { return shift[size_t(a) * size_t(rows) + size_t(b)]; };
    // The four weights sum to 1, so the shift passes evenly from point to point and runs on
    // without a jump across cell borders.
    const cv::Point2d d = at(i, j) * ((1 - fx) * (1 - fy)) + at(i + 1, j) * (fx * (1 - fy)) +
                          at(i, j + 1) * ((1 - fx) * fy) + at(i + 1, j + 1) * (fx * fy);
    px = x + d.x;
    py = y + d.y;
  });
}

}  // namespace k32fe
