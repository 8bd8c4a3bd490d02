/*
 * Models lens distortion as a polynomial in the distance from a centre, measured on a grid
 * stretched over the picture. FitSphericalDistortion searches, one axis at a time, for the two
 * coefficients that give the wanted growth in percent. ComputeSphericalMap takes them with the
 * same centre and grid and writes a target column and row for every pixel. The fit applies the
 * same formula to border pixels, so the two must change together.
 */
#include "warp/SphericalFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "StageProgress.h"

namespace {

// Bisection steps before a search gives up settling; a search over doubles
// settles long before.
constexpr int kMaxIterations = 200;

// The extent along one axis for coefficients k1, k2: the greatest target of
// the far border minus the least of the near border, plus one, as the
// percentage change of `size`. `size` pixels along the axis, `other` across
// it; c and cOther the centre along and across, g and gOther the grid sizes.
double AxisGrowth(double k1, double k2, int size, int other, double c, double cOther, double g,
                  double gOther) {
  const double scale = size / g;
  const double stepOther = gOther / other;
  const double dNear = 0.0 - c;
  const double dFar = (size - 1) * g / size - c;
  double least = DBL_MAX, greatest = -DBL_MAX;
  for (int i = 0; i < other; ++i) {
    const double d = i * stepOther - cOther;
    const double d2 = d * d;
    const double rNear = dNear * dNear + d2, rFar = dFar * dFar + d2;
    least = std::min(least, 0.0 + scale * dNear * (k1 * rNear + k2 * rNear * rNear));
    greatest = std::max(greatest, (size - 1) + scale * dFar * (k1 * rFar + k2 * rFar * rFar));
  }
  return ((greatest - least + 1) - size) / size * 100.0;
}

// k1 and k2 are bisected together, which holds k2 at 1e-5 times k1 and leaves one unknown. An
// amount beyond what the range can give drives both towards its far end.
int FitAxis(double amount, int size, int other, double c, double cOther, double g, double gOther,
            double& k1, double& k2) {
  k1 = k2 = 0;
  if (amount == 0) return 0;
  double lo1, hi1, lo2, hi2;
  if (amount > 0) {
    lo1 = 0, hi1 = 2e-5, lo2 = 0, hi2 = 2e-10;
  } else {
    lo1 = -2e-5, hi1 = -0.0, lo2 = -2e-10, hi2 = -0.0;
  }
  double previous = DBL_MAX;
  int iterations = 0;
  while (iterations < kMaxIterations) {
    ++iterations;
    k1 = (lo1 + hi1) / 2;
    k2 = (lo2 + hi2) / 2;
    const double pct = AxisGrowth(k1, k2, size, other, c, cOther, g, gOther);
    // Settling means the growth barely moved since the last step, not that it is near the amount.
    // If pct equals amount, no bound moves, so the next step repeats the midpoint and stops here.
    if (std::fabs(pct - previous) < 0.01) break;
    if (amount < pct) {
      hi1 = k1, hi2 = k2;
    } else if (amount > pct) {
      lo1 = k1, lo2 = k2;
    }
    previous = pct;
  }
  return iterations;
}

}  // namespace

int FitSphericalDistortion(double cx, double cy, double gw, double gh, int32_t w, int32_t h,
                           double amountX, double amountY, double& kx1, double& kx2, double& ky1,
                           double& ky2, SphericalFitInfo* info) {
  kx1 = kx2 = ky1 = ky2 = 0;
  if (w <= 0 || h <= 0 || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(gw) ||
      !std::isfinite(gh) || gw <= 0 || gh <= 0 || !std::isfinite(amountX) ||
      !std::isfinite(amountY))
    return 1;
  const int ix = FitAxis(amountX, w, h, cx, cy, gw, gh, kx1, kx2);
  // The same search with the axes' roles swapped.
  const int iy = FitAxis(amountY, h, w, cy, cx, gh, gw, ky1, ky2);
  if (info) {
    info->iterationsX = ix;
    info->iterationsY = iy;
  }
  return 0;
}

// Returns 3 when cancelled, which leaves the maps part written. Each map holds w * h doubles, row
// by row.
int ComputeSphericalMap(CWarpContext& context, double cx, double cy, double kx1, double kx2,
                        double ky1, double ky2, double gw, double gh, int32_t w, int32_t h,
                        double* mapX, double* mapY, const DSAIK32PCB* pcb, double f0, double f1) {
  warp::StageProgress progress(context, pcb, f0, f1);
  const double sx = gw / w, sy = gh / h;
  const double ax = w / gw, ay = h / gh;
  const size_t stride = size_t(w);
  for (int i = 0; i < h; ++i) {
    const double dy = i * sy - cy;
    const double dy2 = dy * dy;
    double* row = mapX + size_t(i) * stride;
    for (int j = 0; j < w; ++j) {
      const double dx = j * sx - cx;
      const double r2 = dx * dx + dy2;
      // With w = 400, gw = 200 and cx = 100, column 300 on the centre row has dx = 50 and r2 =
      // 2500. kx1 = 1e-5 and kx2 = 1e-10 give 0.025625, times ax * dx = 100, so the target is
      // 302.5625.
      row[j] = j + ax * dx * (kx1 * r2 + kx2 * r2 * r2);
    }
    if (!progress.First(i + 1, h)) return 3;
  }
  for (int i = 0; i < h; ++i) {
    const double dy = i * sy - cy;
    const double dy2 = dy * dy;
    const double fi = i;
    double* row = mapY + size_t(i) * stride;
    for (int j = 0; j < w; ++j) {
      const double dx = j * sx - cx;
      const double r2 = dx * dx + dy2;
      row[j] = fi + ay * dy * (ky1 * r2 + ky2 * r2 * r2);
    }
    if (!progress.Second(i + 1, h)) return 3;
  }
  return 0;
}
