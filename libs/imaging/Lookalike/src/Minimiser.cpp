/*
 * Searches for a local minimum of a smooth function of several variables, starting from a given
 * point. Minimise first runs steepest descent with loose tolerances to get near the minimum, then
 * a quasi-Newton phase that learns the curvature from successive gradients. Both phases choose a
 * direction and leave the step length to LineSearch, and stop when StepSmall or GradientSmall
 * holds or their iteration limit is reached. The gradient at the last warm-up point carries over
 * as the first direction of the second phase.
 */
#include "Minimiser.h"

#include <algorithm>
#include <cmath>

namespace lookalike {

namespace {

constexpr int kWarmUpIterations = 100;
constexpr double kWarmUpTolerance = 0.01;
constexpr int kQuasiNewtonIterations = 200;
constexpr double kSmallestStepTolerance = 1.2e-7;
constexpr double kMaxStepFactor = 100.0;
constexpr double kUpdateEpsilon = 3e-8;
constexpr double kSufficientDecrease = 1e-4;
constexpr double kLineTolerance = 1e-7;

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Limits a single step relative to the distance from the origin, but never below 100 times the
// number of variables: at the origin with 3 variables it is 300.
double MaxStep(const std::vector<double>& x) {
  return kMaxStepFactor * std::max(std::sqrt(Dot(x, x)), static_cast<double>(x.size()));
}

// Backtracking along p from x (value f0, gradient g). Leaves the new point
// in `xNew` and its value in `fNew`; `xNew` is x itself when no step along p
// descends.
void LineSearch(SmoothFunction& f, const std::vector<double>& x, double f0, const std::vector<double>& g,
                std::vector<double> p, double maxStep, std::vector<double>& xNew, double& fNew) {
  const size_t n = x.size();
  const double length = std::sqrt(Dot(p, p));
  if (length > maxStep) {
    for (double& v : p) v *= maxStep / length;
  }
  const double slope = Dot(g, p);
  xNew = x;
  fNew = f0;
  // Written as a negation so that a NaN slope returns as well. A zero direction also ends here,
  // which keeps `test` below from being a zero divisor.
  if (!(slope < 0)) return;
  double test = 0;
  for (size_t i = 0; i < n; ++i) test = std::max(test, std::abs(p[i]) / std::max(std::abs(x[i]), 1.0));
  // Below this factor no coordinate would move by more than about 1e-7 of its size, so the search
  // gives up and returns x.
  const double lambdaMin = kLineTolerance / test;
  double lambda = 1.0;
  double lambda2 = 0;
  double f2 = 0;
  for (;;) {
    for (size_t i = 0; i < n; ++i) xNew[i] = x[i] + lambda * p[i];
    fNew = f.Value(xNew);
    if (lambda < lambdaMin) {
      xNew = x;
      fNew = f0;
      return;
    }
    // Accepts a step only if it gains at least a small part of what the slope promises; any
    // decrease at all would allow endless tiny gains.
    if (fNew <= f0 + kSufficientDecrease * lambda * slope) return;
    double next;
    // The first retry takes the minimum of the parabola through f0, the slope and the new value:
    // f0 = 1, slope = -2 and fNew = 3 give 0.25. Later factors are below 1, so this branch runs
    // only once.
    if (lambda == 1.0) {
      next = -slope / (2.0 * (fNew - f0 - slope));
    } else {
      // From the second retry on, a cubic is fitted to the last two trial values; a and b are its
      // leading coefficients.
      const double rhs1 = fNew - f0 - lambda * slope;
      const double rhs2 = f2 - f0 - lambda2 * slope;
      const double a = (rhs1 / (lambda * lambda) - rhs2 / (lambda2 * lambda2)) / (lambda - lambda2);
      const double b = (-lambda2 * rhs1 / (lambda * lambda) + lambda * rhs2 / (lambda2 * lambda2)) /
                       (lambda - lambda2);
      if (a == 0.0) {
        next = -slope / (2.0 * b);
      } else {
        const double disc = b * b - 3.0 * a * slope;
        if (disc < 0.0) {
          next = 0.5 * lambda;
        } else if (b <= 0.0) {
          next = (-b + std::sqrt(disc)) / (3.0 * a);
        } else {
          // Equal to the formula above, but for positive b it avoids subtracting two nearly equal
          // numbers.
          next = -slope / (b + std::sqrt(disc));
        }
      }
      next = std::min(next, 0.5 * lambda);
    }
    if (!std::isfinite(next)) next = 0.5 * lambda;  // a value that is no number halves the step
    lambda2 = lambda;
    f2 = fNew;
    // Together with the cap of one half, each retry shrinks the factor to between a tenth and a
    // half of the last, so the loop must reach lambdaMin.
    lambda = std::max(next, 0.1 * lambda);
  }
}

// Measures the largest change relative to the coordinate, or absolutely for coordinates below 1.
// When LineSearch returned x itself the step is zero, so this also ends the loops once no descent
// is possible.
bool StepSmall(const std::vector<double>& step, const std::vector<double>& x, double tol) {
  double test = 0;
  for (size_t i = 0; i < x.size(); ++i) test = std::max(test, std::abs(step[i]) / std::max(std::abs(x[i]), 1.0));
  return test < tol;
}

// Scales each slope by its coordinate and by the function value, so the test does not depend on
// their units. Values below 1 count as 1.
bool GradientSmall(const std::vector<double>& g, const std::vector<double>& x, double value, double tol) {
  double test = 0;
  const double scale = std::max(value, 1.0);
  for (size_t i = 0; i < x.size(); ++i) test = std::max(test, std::abs(g[i]) * std::max(std::abs(x[i]), 1.0) / scale);
  return test < tol;
}

}  // namespace

MinimiserResult Minimise(SmoothFunction& f, std::vector<double> x, double gtol, double tolx) {
  const size_t n = x.size();
  std::vector<double> g(n), xNew(n), step(n), direction(n);
  double value = f.ValueAndGradient(x, g);
  MinimiserResult result;

  // Warm-up: steepest descent with loose tolerances.
  double maxStep = MaxStep(x);
  for (int it = 0; it < kWarmUpIterations; ++it) {
    for (size_t i = 0; i < n; ++i) direction[i] = -g[i];
    double fNew;
    LineSearch(f, x, value, g, direction, maxStep, xNew, fNew);
    for (size_t i = 0; i < n; ++i) step[i] = xNew[i] - x[i];
    x = xNew;
    value = f.ValueAndGradient(x, g);
    if (StepSmall(step, x, kWarmUpTolerance) || GradientSmall(g, x, value, kWarmUpTolerance)) break;
  }

  // Quasi-Newton.
  tolx = std::max(tolx, kSmallestStepTolerance);
  maxStep = MaxStep(x);
  std::vector<double> h(n * n, 0.0);
  // `h` approximates the inverse of the second derivatives. Starting from the identity makes the
  // first direction plain steepest descent.
  for (size_t i = 0; i < n; ++i) h[i * n + i] = 1.0;
  std::vector<double> gOld(n), dg(n), hdg(n), u(n);
  for (size_t i = 0; i < n; ++i) direction[i] = -g[i];
  for (int it = 0; it < kQuasiNewtonIterations; ++it) {
    result.iterations = it + 1;
    double fNew;
    LineSearch(f, x, value, g, direction, maxStep, xNew, fNew);
    for (size_t i = 0; i < n; ++i) step[i] = xNew[i] - x[i];
    x = xNew;
    // Leaves before `value` and `g` are refreshed for the new x, which is why the result is
    // evaluated again at the end.
    if (StepSmall(step, x, tolx)) break;
    gOld = g;
    value = f.ValueAndGradient(x, g);
    if (GradientSmall(g, x, value, gtol)) break;
    for (size_t i = 0; i < n; ++i) dg[i] = g[i] - gOld[i];
    for (size_t i = 0; i < n; ++i) {
      double s = 0;
      for (size_t j = 0; j < n; ++j) s += h[i * n + j] * dg[j];
      hdg[i] = s;
    }
    const double fac = Dot(dg, step);
    const double fae = Dot(dg, hdg);
    // The update needs clearly positive curvature along the step; otherwise `h` could stop being
    // positive definite and the next direction might not descend. In that case the old `h` is
    // kept.
    if (fac > std::sqrt(kUpdateEpsilon * Dot(dg, dg) * Dot(step, step)) && fae != 0.0) {
      for (size_t i = 0; i < n; ++i) u[i] = step[i] / fac - hdg[i] / fae;
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
          // The BFGS update. In one dimension with h = 1, step 2 and gradient change 4: fac = 8,
          // fae = 16, u = 0, and h becomes 1 + 0.5 - 1 = 0.5, which is exactly step / change.
          h[i * n + j] += step[i] * step[j] / fac - hdg[i] * hdg[j] / fae + fae * u[i] * u[j];
        }
      }
    }
    for (size_t i = 0; i < n; ++i) {
      double s = 0;
      for (size_t j = 0; j < n; ++j) s += h[i * n + j] * g[j];
      direction[i] = -s;
    }
  }
  // Has to come before the move below, which empties x.
  result.value = f.Value(x);
  result.x = std::move(x);
  return result;
}

}  // namespace lookalike
