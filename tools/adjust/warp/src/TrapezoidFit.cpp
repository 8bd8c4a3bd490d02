/*
 * Finds the projective matrix that widens a picture's edges by given percentages, as when
 * correcting converging lines. Each round of FitTrapezoid turns two scales into two quadrilaterals
 * inside the unit square, one for the sides and one for top and bottom, and multiplies their
 * matrices. It then sends the border through the inverse, which stretches the quadrilateral to the
 * full picture, and measures the growth. Smaller scales mean smaller quadrilaterals and more
 * growth, and the bisection of both scales rests on that.
 */
#include "warp/TrapezoidFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ktx/Homography.h"

namespace {

// Bisection steps before the search stops; it settles long before.
constexpr int kMaxFitIterations = 500;

bool FiniteMatrix(const double (&m)[9]) {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

void Identity(double (&m)[9]) {
  for (double& v : m) v = 0;
  m[0] = m[4] = m[8] = 1;
}

// The corners of the side quadrilateral for scale s. false where the moving
// right edge would leave the picture, or the numbers are not finite.
bool SideQuad(bool leftMoves, double O, int w, int h, double s, double (&p)[4][2]) {
  const double I = h - 1;
  double L = 0, J = 0;
  if (O < 0) {
    // With the reference above the picture, both edges keep their distances from O in the ratio s.
    // For h = 101, O = -50 and s = 0.5, J is 25 and L is 50: one edge spans 0 to 25, the other 50
    // to 100, at distances 50 to 75 and 100 to 150 from O.
    J = O + s * (I - O);
    // A right edge that gets too short ends the whole fit, while a left edge is held at a tenth of
    // the height and the search goes on.
    if (!leftMoves && J < 0.05 * h) return false;
    if (leftMoves) J = std::max(J, 0.1 * h);
    const double K = std::atan2(I - J, w);
    L = w * (-O) / ((J - O) * std::cos(K) / std::sin(K));
    if (!leftMoves) {
      const double q[4][2] = {{0, L / I}, {1, 0}, {1, J / I}, {0, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    } else {
      const double q[4][2] = {{0, 0}, {1, L / I}, {1, 1}, {0, J / I}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    }
  } else if (O >= h) {
    // The mirror case, with the reference below the picture: L is scaled towards O and J follows
    // from the same ratio.
    L = O - O * s;
    if (!leftMoves && L > h - 0.05 * h) return false;
    if (leftMoves) L = std::min(L, I - 0.1 * h);
    const double K = std::atan2(L, w);
    J = I - w * (O - h + 1) / (O * s * std::cos(K) / std::sin(K));
    if (!leftMoves) {
      const double q[4][2] = {{0, 0}, {1, L / I}, {1, 1}, {0, J / I}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    } else {
      const double q[4][2] = {{0, L / I}, {1, 0}, {1, J / I}, {0, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    }
  } else {
    // Inside the picture one edge stays whole and the other shrinks towards O. For h = 101, O = 50
    // and s = 0.55 it runs from 22.5 to 77.5.
    L = O - O * s;
    J = O + s * (I - O);
    if (!leftMoves) {
      const double q[4][2] = {{0, 0}, {1, L / I}, {1, J / I}, {0, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    } else {
      const double q[4][2] = {{0, L / I}, {1, 0}, {1, 1}, {0, J / I}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    }
  }
  return std::isfinite(L) && std::isfinite(J);
}

// The corners of the top/bottom quadrilateral for scale t.
bool TopBottomQuad(bool topMoves, double U, int w, int h, double t, double (&p)[4][2]) {
  const double Q = w - 1;
  double L = 0, J = 0;
  if (U < 0) {
    // Unlike the side quadrilateral, a short edge is held at a tenth of the width whichever edge
    // moves.
    J = std::max(U + t * (Q - U), 0.1 * w);
    const double K = std::atan2(Q - J, h);
    L = h * (-U) / ((J - U) * std::cos(K) / std::sin(K));
    if (!topMoves) {
      const double q[4][2] = {{L / Q, 0}, {1, 0}, {J / Q, 1}, {0, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    } else {
      const double q[4][2] = {{0, 0}, {J / Q, 0}, {1, 1}, {L / Q, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    }
  } else if (U >= w) {
    L = std::min(U - U * t, Q - 0.1 * w);
    const double K = std::atan2(L, h);
    J = Q - h * (U - w + 1) / (U * t * std::cos(K) / std::sin(K));
    if (!topMoves) {
      const double q[4][2] = {{0, 0}, {J / Q, 0}, {1, 1}, {L / Q, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    } else {
      const double q[4][2] = {{L / Q, 0}, {1, 0}, {J / Q, 1}, {0, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    }
  } else {
    L = U - U * t;
    J = U + t * (Q - U);
    if (!topMoves) {
      const double q[4][2] = {{0, 0}, {1, 0}, {J / Q, 1}, {L / Q, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    } else {
      const double q[4][2] = {{L / Q, 0}, {J / Q, 0}, {1, 1}, {0, 1}};
      std::copy(&q[0][0], &q[0][0] + 8, &p[0][0]);
    }
  }
  return std::isfinite(L) && std::isfinite(J);
}

// Moves one end of a scale interval after the search stalled short of its
// target; true when the interval has left [0.1, 1.0] and the fit ends.
bool Widen(double value, double target, double& lo, double& hi) {
  // Too much growth needs a larger scale, so the upper end rises; too little lowers the lower end.
  // An end still at its starting value leaves the interval at once.
  if (value > target) {
    hi += 0.1;
    return hi > 1.0;
  }
  lo -= 0.1;
  return lo < 0.1;
}

}  // namespace

bool SquareToQuad(const double (&corners)[4][2], double (&m)[9]) {
  ktx::Homography hm;
  if (!hm.FromCorners(corners)) return false;
  // Stored transposed, so a point is a row vector multiplied from the left. On failure m is left
  // untouched.
  const double r[9] = {hm.a, hm.d, hm.g, hm.b, hm.e, hm.h, hm.c, hm.f, 1.0};
  for (double v : r)
    if (!std::isfinite(v)) return false;
  std::copy(r, r + 9, m);
  return true;
}

int QuadToSquarePoint(const double (&m)[9], double u, double v, int32_t w, int32_t h,
                      double& column, double& row) {
  const double a = m[0], d = m[1], g = m[2], b = m[3], e = m[4], hh = m[5], c = m[6], f = m[7],
               i = m[8];
  // The inverse is taken from cofactors; the determinant cancels in the division. The test below
  // is written so that a NaN also counts as behind the horizon.
  const double den = (d * hh - g * e) * u + (g * b - hh * a) * v + (e * a - d * b);
  if (!(den > 0)) return 1;
  column = (u * (e * i - hh * f) + v * (hh * c - b * i) + (b * f - e * c)) * (w - 1) / den;
  row = (u * (g * f - d * i) + v * (i * a - g * c) + (d * c - f * a)) * (h - 1) / den;
  return 0;
}

// c must not be the same array as a or b, which are still read while it is written.
void MultiplyMatrix3(const double (&a)[9], const double (&b)[9], double (&c)[9]) {
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += a[r * 3 + k] * b[k * 3 + col];
      c[r * 3 + col] = sum;
    }
}

int FitTrapezoid(double refX, double refY, int32_t w, int32_t h, double e, double f,
                 double (&m)[9], TrapezoidFitInfo* info) {
  if (info) *info = TrapezoidFitInfo{};
  if (w < 2 || h < 2 || !std::isfinite(refX) || !std::isfinite(refY) || !std::isfinite(e) ||
      !std::isfinite(f))
    return 1;
  if (e == 0 && f == 0) {
    Identity(m);
    return 0;
  }
  const bool leftMoves = e < 0;
  if (e < 0) e = -e;
  const bool topMoves = f < 0;
  if (f < 0) f = -f;
  const double O = h * refY / 100.0;
  const double U = w * refX / 100.0;
  double sLo = 0.1, sHi = 1.0, tLo = 0.1, tHi = 1.0;
  double prevX = DBL_MAX, prevY = DBL_MAX;

  for (int iteration = 1; iteration <= kMaxFitIterations; ++iteration) {
    const double s = (sLo + sHi) / 2, t = (tLo + tHi) / 2;
    double pa[4][2], pb[4][2], ma[9], mb[9], mm[9];
    if (!SideQuad(leftMoves, O, w, h, s, pa) || !SquareToQuad(pa, ma)) return 1;
    if (!TopBottomQuad(topMoves, U, w, h, t, pb) || !SquareToQuad(pb, mb)) return 1;
    // With row vectors the side matrix acts first, and the inverse undoes the top and bottom one
    // first.
    MultiplyMatrix3(ma, mb, mm);
    if (!FiniteMatrix(mm)) return 1;

    // Every border point must map in front of the horizon.
    bool behind = false;
    double corner[4][2] = {};  // top-left, top-right, bottom-left, bottom-right
    for (int y = 0; y < h && !behind; ++y) {
      const double v = double(y) / (h - 1);
      const bool full = y == 0 || y == h - 1;
      // Inner rows visit just their two end pixels. The denominator is linear in u and v, so a
      // border in front of the horizon puts the inside in front too.
      for (int x = 0; x < w; x += full ? 1 : w - 1) {
        const double u = double(x) / (w - 1);
        double col, row;
        if (QuadToSquarePoint(mm, u, v, w, h, col, row) != 0) {
          behind = true;
          break;
        }
        if ((y == 0 || y == h - 1) && (x == 0 || x == w - 1)) {
          const int k = (y == 0 ? 0 : 2) + (x == 0 ? 0 : 1);
          corner[k][0] = col;
          corner[k][1] = row;
        }
      }
    }
    if (behind) {
      // Raising the lower ends moves both midpoints towards milder scales, for example from 0.55
      // to 0.6.
      sLo += 0.1;
      tLo += 0.1;
      if (sLo > sHi || tLo > tHi) return 1;
      continue;
    }

    // A projective map keeps straight edges straight, so the four corners give the extents.
    const double left = std::min(corner[0][0], corner[2][0]);
    const double right = std::max(corner[1][0], corner[3][0]);
    const double top = std::min(corner[0][1], corner[1][1]);
    const double bottom = std::max(corner[2][1], corner[3][1]);
    const double pctX = ((right - left + 1) - w) / w * 100.0;
    const double pctY = ((bottom - top + 1) - h) / h * 100.0;
    if (!std::isfinite(pctX) || !std::isfinite(pctY)) return 1;
    // Stored before the stopping tests, so ending the search below still hands back a usable
    // matrix.
    std::copy(mm, mm + 9, m);
    if (info) *info = TrapezoidFitInfo{iteration, s, t, pctX, pctY};

    if (std::fabs(pctX - prevX) < 0.01 && std::fabs(pctY - prevY) < 0.01) {
      // Both growths have stalled, but perhaps off target. Width is put right first; height is
      // looked at once width is within 0.1.
      if (std::fabs(pctX - f) >= 0.1) {
        if (Widen(pctX, f, tLo, tHi)) return 0;
      } else if (std::fabs(pctY - e) >= 0.1) {
        if (Widen(pctY, e, sLo, sHi)) return 0;
      } else {
        return 0;
      }
      continue;
    }
    // Too much width growth raises t: from 0.55 the next midpoint is 0.775. Height steers s in the
    // same way.
    if (pctX > f)
      tLo = t;
    else if (pctX < f)
      tHi = t;
    if (pctY > e)
      sLo = s;
    else if (pctY < e)
      sHi = s;
    prevX = pctX;
    prevY = pctY;
  }
  // The search never settled: the last valid matrix stands.
  return 0;
}
