/*
 * Maps points between the unit square and a quadrilateral given by its four corners. FromCorners
 * has to succeed first: it derives the forward coefficients and from them the nine inverse ones.
 * ToQuad then reads the first set, ToSource the second. Corners 0 to 3 belong to (0, 0), (1, 0),
 * (1, 1) and (0, 1).
 */
#include "ktx/Homography.h"

#include <cmath>

namespace ktx {

bool Homography::FromCorners(const double (&p)[4][2]) {
  const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1];
  const double x2 = p[2][0], y2 = p[2][1], x3 = p[3][0], y3 = p[3][1];
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  if (sx == 0 && sy == 0) {
    // A parallelogram: an affine mapping.
    a = x1 - x0;
    b = x2 - x1;
    c = x0;
    d = y1 - y0;
    e = y2 - y1;
    f = y0;
    g = h = 0;
  } else {
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dy1 * dx2;
    if (den == 0) return false;
    const double k = 1 / den;
    g = k * (sx * dy2 - sy * dx2);
    h = k * (sy * dx1 - sx * dy1);
    a = x1 * (g + 1) - x0;
    b = x3 * (h + 1) - x0;
    c = x0;
    d = y1 * (g + 1) - y0;
    e = y3 * (h + 1) - y0;
    f = y0;
  }
  // The adjugate serves as the inverse: its missing scale factor cancels when ToSource divides by
  // w.
  A_ = e - f * h;
  B_ = c * h - b;
  C_ = b * f - c * e;
  D_ = f * g - d;
  E_ = a - c * g;
  F_ = c * d - a * f;
  G_ = d * h - e * g;
  H_ = b * g - a * h;
  I_ = a * e - b * d;
  // Corners in a line leave the mapping without an inverse.
  return std::isfinite(I_) && I_ != 0;
}

void Homography::ToQuad(double s, double t, double& x, double& y) const {
  const double w = g * s + h * t + 1;
  x = (a * s + b * t + c) / w;
  y = (d * s + e * t + f) / w;
}

bool Homography::ToSource(double x, double y, double& s, double& t) const {
  const double w = G_ * x + H_ * y + I_;
  if (w == 0 || !std::isfinite(w)) return false;
  s = (A_ * x + B_ * y + C_) / w;
  t = (D_ * x + E_ * y + F_) / w;
  return std::isfinite(s) && std::isfinite(t);
}

}  // namespace ktx
