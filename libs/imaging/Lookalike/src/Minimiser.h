#pragma once
// A quasi-Newton minimiser: a short steepest-descent warm-up, then BFGS
// updates of an inverse Hessian, each step with a backtracking line search.

#include <vector>

namespace lookalike {

class SmoothFunction {
 public:
  virtual ~SmoothFunction() = default;
  virtual double Value(const std::vector<double>& x) = 0;
  // The value, with the gradient into `gradient` (resized by the caller).
  virtual double ValueAndGradient(const std::vector<double>& x, std::vector<double>& gradient) = 0;
};

struct MinimiserResult {
  std::vector<double> x;
  double value = 0;
  int iterations = 0;  // quasi-Newton iterations run
};

// Minimises from `x`. Ends when a step or the scaled gradient falls below
// its tolerance, when the line search can no longer descend, or after the
// iteration limits.
MinimiserResult Minimise(SmoothFunction& f, std::vector<double> x, double gradientTolerance, double stepTolerance);

}  // namespace lookalike
