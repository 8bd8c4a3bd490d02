/*
 * Builds and reshapes a tone curve, a table of 256 output values indexed by input value. LineFill
 * draws one straight segment, and CurveThroughPoints chains such segments through a list of
 * control points. PlacePointsEvenly and ReplacePoints choose new points and then redraw the curve
 * through them, so detail between points is lost. ApplyCurveMethod changes the table alone and
 * knows nothing of points. The caller owns the buffers, and nothing is kept between calls.
 */
#include "k32FeUI_s/CurveModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace k32feui {

void IdentityCurve(Curve curve) {
  for (int i = 0; i < 256; ++i) curve[i] = uint8_t(i);
}

void LineFill(Curve curve, int x1, int y1, int x2, int y2) {
  x1 = std::clamp(x1, 0, 255);
  x2 = std::clamp(x2, 0, 255);
  y1 = std::clamp(y1, 0, 255);
  y2 = std::clamp(y2, 0, 255);
  // Both ends share one column, so the second point's value wins.
  if (x1 == x2) {
    curve[x2] = uint8_t(y2);
    return;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int d = x2 - x1;
  if (d == 1) {
    curve[x1] = uint8_t(y1);
    curve[x2] = uint8_t(y2);
    return;
  }
  // Step from the end with the lower output value towards the other end.
  int start = y1 <= y2 ? x1 : x2;
  int step = y1 <= y2 ? 1 : -1;
  int low = std::min(y1, y2);
  int rise = std::abs(y2 - y1);
  curve[start] = uint8_t(low);
  // Counting up from the low end keeps the numerator from going negative, so adding d / 2 rounds
  // to nearest. From (0, 10) to (4, 0) the walk starts at column 4 and writes 0, 3, 5, 8, 10
  // towards column 0.
  for (int k = 1; k <= d; ++k) curve[start + step * k] = uint8_t(low + (k * rise + d / 2) / d);
}

// Points must be sorted by x. The curve is anchored at (0, 0) and (255, 255) unless a point sits
// on that edge column itself.
void CurveThroughPoints(Curve curve, const CustomEffectPoint* points, int count) {
  if (count <= 0) return;
  if (points[0].x > 0) LineFill(curve, 0, 0, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i)
    LineFill(curve, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  if (points[count - 1].x < 255) LineFill(curve, points[count - 1].x, points[count - 1].y, 255, 255);
}

void PlacePointsEvenly(Curve curve, CustomEffectPoint* points, int count) {
  if (count < 2) return;
  // The last point is fixed at 255 and takes up the remainder of this division: five points give s
  // = 63 and x of 0, 63, 126, 189 and 255.
  int s = 255 / (count - 1);
  for (int i = 0; i < count; ++i) {
    int x = i == count - 1 ? 255 : i * s;
    points[i] = {x, curve[x]};
  }
  CurveThroughPoints(curve, points, count);
}

namespace {

// Whether c lies nearly on the line from p to q.
bool NearlyInLine(const CustomEffectPoint& p, const CustomEffectPoint& c, const CustomEffectPoint& q) {
  if (q.x == p.x) return std::abs(q.y - p.y) < 2;
  if (c.x == p.x) return std::abs(c.y - p.y) < 2;
  // Slopes are compared as integers scaled by 8192. From (0, 0), c at (63, 64) and q at (126, 126)
  // give 8322 and 8192, too far apart to count as one line.
  const long slopeC = (long(c.y - p.y) << 13) / (c.x - p.x);
  const long slopeQ = (long(q.y - p.y) << 13) / (q.x - p.x);
  return std::labs(slopeC - slopeQ) < 10;
}

}  // namespace

void ReplacePoints(Curve curve, CustomEffectPoint* points, int oldCount, int newCount) {
  if (newCount < 2 || newCount > K32FE_MAPPER_MAX_POINTS) return;
  oldCount = std::clamp(oldCount, 0, K32FE_MAPPER_MAX_POINTS);
  // The new points overwrite the same array, so the old ones are copied first.
  CustomEffectPoint old[K32FE_MAPPER_MAX_POINTS] = {};
  for (int i = 0; i < oldCount; ++i) old[i] = points[i];
  auto at = [&](int i) { return i < oldCount ? old[i] : CustomEffectPoint{0, 0}; };
  const int s = 255 / (newCount - 1);
  points[0] = {0, oldCount > 0 ? old[0].y : curve[0]};
  for (int i = 1; i < newCount; ++i) {
    const int x = i == newCount - 1 ? 255 : i * s;
    const CustomEffectPoint& p = points[i - 1];
    const CustomEffectPoint c = at(i);
    const CustomEffectPoint q = i + 1 < oldCount ? old[i + 1] : c;
    int y = c.y;
    // p is already a new point, while c and q are old ones. On a straight curve going from 5 to 6
    // points s is 51, and the first step gives 0 + 126 * 51 / 126 = 51. Points beyond the old
    // count run in a line towards (255, 255).
    if (i < oldCount && NearlyInLine(p, c, q) && q.x != p.x) y = p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
    else if (i >= oldCount) y = i == newCount - 1 ? 255 : p.y + (x - p.x) * (255 - p.y) / std::max(1, 255 - p.x);
    points[i] = {x, std::clamp(y, 0, 255)};
  }
  CurveThroughPoints(curve, points, newCount);
}

bool ApplyCurveMethod(Curve curve, int command) {
  double f[256];
  switch (command) {
    case IDM_CURVE_INVERT:
      for (int i = 0; i < 256; ++i) curve[i] = uint8_t(255 - curve[i]);
      return true;
    case IDM_CURVE_RESET:
      IdentityCurve(curve);
      return true;
    case IDM_CURVE_SMOOTH:
      for (int pass = 0; pass < 11; ++pass) {
        // Each pass averages from a copy, or values just written would feed into the next ones.
        // Positions past the ends count as 0 or 255.
        uint8_t copy[256];
        std::memcpy(copy, curve, 256);
        for (int i = 0; i < 256; ++i) {
          int sum = 0;
          for (int j = i - 5; j <= i + 5; ++j) sum += j < 0 ? 0 : j > 255 ? 255 : copy[j];
          curve[i] = uint8_t((sum + 5) / 11);
        }
      }
      return true;
    case IDM_CURVE_CIRCLE:
    case IDM_CURVE_LOG:
    case IDM_CURVE_SINE:
    case IDM_CURVE_SQUARE:
    case IDM_CURVE_SQRT:
      break;
    default:
      return false;
  }
  // The shape is tabulated first and then looked up with the current curve value, so a method acts
  // on top of earlier ones. x runs from 1 to 256, which keeps the logarithm finite.
  for (int i = 0; i < 256; ++i) {
    double x = i + 1;
    switch (command) {
      case IDM_CURVE_CIRCLE: f[i] = std::sqrt(65536.0 - x * x); break;
      case IDM_CURVE_LOG: f[i] = std::log(x) / std::log(256.0) * 255; break;
      case IDM_CURVE_SINE: f[i] = (1 - std::cos(x * 0.024543692578125)) * 127; break;
      case IDM_CURVE_SQUARE: f[i] = x * x * 0.0000152587890625 * 255; break;
      default: f[i] = std::sqrt(x) * (1 / std::sqrt(256.0)) * 255; break;
    }
  }
  for (int i = 0; i < 256; ++i) curve[i] = uint8_t(std::clamp(int(f[curve[i]]), 0, 255));
  return true;
}

}  // namespace k32feui
