// Method 1's combining: the objective, the minimiser and the learned prototype.
#include <gsl/gsl_multimin.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Lookalike/Lookalike.h"
#include "Minimiser.h"
#include "Prototype.h"
#include "platform/ByteOrder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a deterministic feature: the same seed gives the same picture, another seed shifts the
// three colour ramps by different amounts. The ramps wrap at 256, so with seed 1 byte 0 starts at
// 37 and reaches 235 + 37 = 272, stored as 16, at x = 47. This gives the blobs sharp edges as well
// as slopes.
Bytes BlobFeature(int seed) {
  Bytes pic(48 * 40 * 3);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 48; ++x) {
      unsigned char* p = &pic[(y * 48 + x) * 3];
      p[0] = static_cast<unsigned char>((x * 5 + seed * 37) % 256);
      p[1] = static_cast<unsigned char>((y * 6 + seed * 11) % 256);
      p[2] = static_cast<unsigned char>(((x + y) * 3 + seed * 53) % 256);
    }
  }
  // 700 bytes is the full size of a blob record, and the extraction writes straight into this
  // buffer, so it must not be smaller.
  Bytes f(700);
  FeatureExtraction(FEATURE_BLOBS, pic.data(), 48, 40, IMAGE_COLOR, f.data());
  return f;
}

// Checks the analytic gradient against central differences of Value, since a wrong gradient would
// send the minimiser in a wrong direction.
TEST(LookalikeLearning, GradientMatchesFiniteDifferences) {
  const Bytes a = BlobFeature(1), b = BlobFeature(2), c = BlobFeature(3);
  std::vector<lookalike::Bag> bags = {lookalike::MakeBag(a.data(), true), lookalike::MakeBag(b.data(), true),
                                      lookalike::MakeBag(c.data(), false)};
  lookalike::DiverseDensity f(bags);
  std::vector<double> x(30, 1.0);
  // The start lies near instance 7 of a positive bag but a little off it in each of the 15
  // coordinates, by at most 0.05. The other 15 entries of x stay at 1.0.
  for (int k = 0; k < 15; ++k) x[k] = bags[0].instances[7][k] + 0.05 * std::sin(k + 1.0);
  std::vector<double> g;
  f.ValueAndGradient(x, g);
  for (int k = 0; k < 15; ++k) {
    std::vector<double> up = x, down = x;
    const double h = 1e-6;
    up[k] += h;
    down[k] -= h;
    const double numeric = (f.Value(up) - f.Value(down)) / (2 * h);
    // The tolerance is relative for large slopes and absolute below 1: a slope of 1000 may differ
    // by 0.01, a slope of 0.1 by 1e-5.
    EXPECT_NEAR(g[k], numeric, 1e-5 * std::max(1.0, std::abs(numeric))) << k;
  }
  // The second half of x must get a gradient of exactly zero, so a step along the negative
  // gradient leaves it at its starting values.
  for (int k = 15; k < 30; ++k) EXPECT_EQ(g[k], 0.0);
}

// Rosenbrock's valley and a tilted bowl, each with a known minimum.
class Rosenbrock final : public lookalike::SmoothFunction {
 public:
  // The minimum is 0 at (1, 1). At the usual start (-1.2, 1.0) the value is 100 * 0.1936 + 4.84 =
  // 24.2.
  double Value(const std::vector<double>& x) override {
    return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2);
  }
  double ValueAndGradient(const std::vector<double>& x, std::vector<double>& g) override {
    // At (-1.2, 1.0) this gives (-215.6, -88). The assignment also sizes g, so callers may pass it
    // empty.
    g = {-400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]), 200 * (x[1] - x[0] * x[0])};
    return Value(x);
  }
};

// Coordinate i has its minimum at 0.5 * i and weight i + 1, so the curvature differs by a factor
// of 12 between the first and last of 12 coordinates.
class Bowl final : public lookalike::SmoothFunction {
 public:
  double Value(const std::vector<double>& x) override {
    double v = 0;
    for (size_t i = 0; i < x.size(); ++i) v += (i + 1.0) * std::pow(x[i] - 0.5 * i, 2);
    return v;
  }
  double ValueAndGradient(const std::vector<double>& x, std::vector<double>& g) override {
    g.resize(x.size());
    // With x[11] = 3 the minimum at 5.5 is 2.5 away, and the slope is 2 * 12 * -2.5 = -60.
    for (size_t i = 0; i < x.size(); ++i) g[i] = 2 * (i + 1.0) * (x[i] - 0.5 * i);
    return Value(x);
  }
};

TEST(LookalikeLearning, MinimiserFindsKnownMinima) {
  Rosenbrock rosenbrock;
  const auto r = lookalike::Minimise(rosenbrock, {-1.2, 1.0}, 1e-8, 1e-10);
  EXPECT_NEAR(r.x[0], 1.0, 1e-3);
  // Near the minimum the valley floor follows x1 = x0 * x0, so an error in x0 appears about
  // doubled in x1; hence twice the tolerance.
  EXPECT_NEAR(r.x[1], 1.0, 2e-3);
  EXPECT_LT(r.value, 1e-6);
  Bowl bowl;
  const auto b = lookalike::Minimise(bowl, std::vector<double>(12, 3.0), 1e-8, 1e-10);
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(b.x[i], 0.5 * i, 1e-4) << i;
}

// GSL's BFGS from the same start, run until its gradient is tiny.
std::vector<double> GslMinimum(lookalike::SmoothFunction& f, const std::vector<double>& start, double& value) {
  const size_t n = start.size();
  gsl_multimin_function_fdf fdf;
  fdf.n = n;
  // GSL takes plain C function pointers, so the lambdas below capture nothing and reach f through
  // this pointer. They must cast back to SmoothFunction, the exact type stored here.
  fdf.params = &f;
  fdf.f = [](const gsl_vector* v, void* p) {
    // Copying data as one run needs a vector with stride 1, as gsl_vector_alloc makes.
    std::vector<double> x(v->data, v->data + v->size);
    return static_cast<lookalike::SmoothFunction*>(p)->Value(x);
  };
  fdf.df = [](const gsl_vector* v, void* p, gsl_vector* g) {
    std::vector<double> x(v->data, v->data + v->size), grad;
    static_cast<lookalike::SmoothFunction*>(p)->ValueAndGradient(x, grad);
    for (size_t i = 0; i < x.size(); ++i) gsl_vector_set(g, i, grad[i]);
  };
  fdf.fdf = [](const gsl_vector* v, void* p, double* fx, gsl_vector* g) {
    std::vector<double> x(v->data, v->data + v->size), grad;
    *fx = static_cast<lookalike::SmoothFunction*>(p)->ValueAndGradient(x, grad);
    for (size_t i = 0; i < x.size(); ++i) gsl_vector_set(g, i, grad[i]);
  };
  gsl_vector* x = gsl_vector_alloc(n);
  for (size_t i = 0; i < n; ++i) gsl_vector_set(x, i, start[i]);
  gsl_multimin_fdfminimizer* m = gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, n);
  // The 0.01 is the first trial step and 0.1 the line search tolerance.
  gsl_multimin_fdfminimizer_set(m, &fdf, x, 0.01, 0.1);
  for (int it = 0; it < 2000; ++it) {
    // GSL also returns an error code when it can make no more progress; the loop then stops and
    // keeps the point reached so far.
    if (gsl_multimin_fdfminimizer_iterate(m) != GSL_SUCCESS) break;
    if (gsl_multimin_test_gradient(m->gradient, 1e-9) == GSL_SUCCESS) break;
  }
  // The result belongs to the minimiser, so it is copied out before the free calls.
  std::vector<double> result(m->x->data, m->x->data + n);
  value = m->f;
  gsl_multimin_fdfminimizer_free(m);
  gsl_vector_free(x);
  return result;
}

TEST(LookalikeLearning, MinimiserAgreesWithGsl) {
  // Functions with one minimum: both find the same point.
  Rosenbrock rosenbrock;
  Bowl bowl;
  struct Case {
    const char* name;
    lookalike::SmoothFunction& f;
    std::vector<double> start;
  } cases[] = {
      {"valley", rosenbrock, {-1.2, 1.0}},
      {"bowl", bowl, std::vector<double>(12, 3.0)},
  };
  for (Case& k : cases) {
    double reference = 0;
    const std::vector<double> expected = GslMinimum(k.f, k.start, reference);
    const auto ours = lookalike::Minimise(k.f, k.start, 1e-8, 1e-10);
    EXPECT_NEAR(ours.value, reference, 1e-6) << k.name;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(ours.x[i], expected[i], 2e-3) << k.name << " " << i;
  }

  // The learning objective has many minima, so the two may end in different
  // ones; from where ours ends (with tight tolerances), GSL finds nothing
  // lower nearby.
  const Bytes a = BlobFeature(6), b = BlobFeature(7), c = BlobFeature(8);
  std::vector<lookalike::Bag> bags = {lookalike::MakeBag(a.data(), true), lookalike::MakeBag(b.data(), true),
                                      lookalike::MakeBag(c.data(), false)};
  lookalike::DiverseDensity density(bags);
  for (int start : {0, 12, 24}) {
    std::vector<double> x(30, 1.0);
    // The instance fills the front of x and the rest stays at 1.0.
    std::copy(bags[0].instances[start].begin(), bags[0].instances[start].end(), x.begin());
    const auto ours = lookalike::Minimise(density, x, 1e-8, 1e-10);
    double polished = 0;
    const std::vector<double> further = GslMinimum(density, ours.x, polished);
    // GSL starts from our end point, so a value lower by 1e-6 or more would mean that Minimise
    // stopped too early.
    EXPECT_GT(polished, ours.value - 1e-6) << start;
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(further[i], ours.x[i], 1e-3) << start << " " << i;
  }
}

TEST(LookalikeLearning, PrototypeOfABaseAloneAndWithACounterExample) {
  Bytes base = BlobFeature(4);
  Bytes out(256, 0);
  const unsigned size = FeatureCombine(FEATURE_BLOBS, base.data(), 0, 0, nullptr, 0, nullptr, out.data());
  // 128 bytes are an 8-byte header and 15 doubles.
  ASSERT_EQ(size, 128u);
  EXPECT_EQ(platform::LoadLE16(&out[6]), 1u);
  const double alone = CombinedFeatureMatch(FEATURE_BLOBS, base.data(), 0, out.data(), size);
  EXPECT_GT(alone, 0.99);

  // With keys the size grows by the key table only.
  Bytes other = BlobFeature(5);
  FeatureArray ex{9, other.data()};
  // Base key 3 and example key 9 are two entries of 8 bytes each, which makes the extra 16.
  EXPECT_EQ(FeatureCombine(FEATURE_BLOBS, base.data(), 3, 1, &ex, 0, nullptr, out.data()), 16u + 128u);

  unsigned char* counters[] = {base.data()};
  const unsigned withCounter = FeatureCombine(FEATURE_BLOBS, base.data(), 0, 0, nullptr, 1, counters, out.data());
  ASSERT_EQ(withCounter, 128u);
  // The counter-example is the base itself, so the prototype can no longer fit the base as well as
  // before. The record keeps its size.
  EXPECT_LT(CombinedFeatureMatch(FEATURE_BLOBS, base.data(), 0, out.data(), withCounter), alone);
}

}  // namespace
