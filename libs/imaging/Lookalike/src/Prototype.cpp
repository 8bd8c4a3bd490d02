/*
 * Learns a prototype by minimising a smooth cost from many starting points and keeping the lowest
 * result. CombineBlobs turns the base and examples into positive bags and the counter-examples
 * into negative ones, and DiverseDensity scores a candidate point against them all. Values are
 * divided by 255 on the way in and multiplied back on the way out. The objective only refers to
 * the list of bags, so that list must outlive it and stay unchanged while it is in use.
 */
#include "Prototype.h"

#include <algorithm>
#include <cmath>

#include "Blobs.h"

namespace lookalike {

namespace {

constexpr double kPositiveSpread = 0.2;
constexpr double kNegativeSpread = 0.1;
constexpr double kDropDistance = 100000.0;  // times the spread
constexpr double kNearlyOne = 0.9999;
constexpr double kNearlyOneStep = 0.00001;
constexpr double kBagFloor = -1e-8;
constexpr double kToleranceGradient = 0.001;
constexpr double kToleranceStep = 0.001;
constexpr int kVariables = 2 * kBlobValues;

}  // namespace

Bag MakeBag(const uint8_t* feature, bool positive) {
  Bag bag;
  bag.positive = positive;
  for (const BlobValues& blob : LoadBlobs(feature)) {
    std::array<double, kBlobValues> v{};
    for (int k = 0; k < kBlobValues; ++k) v[k] = blob[k] / 255.0;
    bag.instances.push_back(v);
  }
  return bag;
}

double DiverseDensity::Evaluate(const std::vector<double>& x, std::vector<double>* gradient) const {
  const double* t = x.data();
  const double* s = x.data() + kBlobValues;
  if (gradient) gradient->assign(x.size(), 0.0);
  double negatives = 0;
  double positives = 0;
  std::array<double, kBlobValues> bagGradient{};
  for (const Bag& bag : bags_) {
    const double c = bag.positive ? kPositiveSpread : kNegativeSpread;
    const double limit = kDropDistance * c;
    // Starting just below zero keeps exp(lambda) under 1 when every instance is dropped, so log(1
    // - e) stays finite: with 25 instances lambda is -4e-10 and the bag costs about 21.6.
    double lambda = kBagFloor;
    bagGradient.fill(0.0);
    for (const auto& v : bag.instances) {
      double d = 0;
      bool dropped = false;
      for (int k = 0; k < kBlobValues; ++k) {
        const double diff = t[k] - v[k];
        d += s[k] * s[k] * diff * diff;
        // Past this distance exp(-d / c) underflows to 0, so leaving the instance out changes
        // neither the value nor the gradient.
        if (d > limit) {
          dropped = true;
          break;
        }
      }
      if (dropped) continue;
      double h = std::exp(-d / c);
      // A start point coincides with an instance, where h is 1; the shift makes 1 - h about
      // 0.00001 and its logarithm -11.5 instead of minus infinity.
      if (h > kNearlyOne) h -= kNearlyOneStep;
      lambda += std::log(1.0 - h);
      if (gradient) {
        const double factor = h / (c * (1.0 - h));
        for (int k = 0; k < kBlobValues; ++k) bagGradient[k] += 2.0 * s[k] * s[k] * (t[k] - v[k]) * factor;
      }
    }
    const double n = static_cast<double>(bag.instances.size());
    lambda /= n;
    double weight;
    if (bag.positive) {
      const double e = std::exp(lambda);
      positives += std::log(1.0 - e);
      // The cost -log(1 - e) has slope e / (1 - e) in lambda; a negative bag enters the cost as
      // -lambda, hence its weight of -1.
      weight = e / (1.0 - e);
    } else {
      negatives += lambda;
      weight = -1.0;
    }
    if (gradient) {
      for (int k = 0; k < kBlobValues; ++k) (*gradient)[k] += weight * bagGradient[k] / n;
    }
  }
  return -(negatives + positives);
}

unsigned int CombineBlobs(const uint8_t* base, uint32_t baseKey, unsigned int exampleCount,
                          const FeatureArray* examples, unsigned int counterCount, uint8_t* const* counters,
                          uint8_t* out) {
  const uint16_t keys = WriteKeyTable(out, FEATURE_BLOBS, baseKey, exampleCount, examples);
  uint8_t* data = out + kHeaderSize + size_t{keys} * kKeyEntrySize;

  // Pictures past the limits of the learning problem are left out.
  std::vector<Bag> bags;
  bags.push_back(MakeBag(base, true));
  for (unsigned int e = 0; e < exampleCount && bags.size() < kMaxPositiveBags; ++e) {
    bags.push_back(MakeBag(examples[e].feature, true));
  }
  const size_t positiveBags = bags.size();
  for (unsigned int c = 0; c < counterCount && bags.size() < kMaxBags; ++c) {
    bags.push_back(MakeBag(counters[c], false));
  }

  DiverseDensity objective(bags);
  std::vector<double> best;
  double bestValue = 0;
  for (size_t b = 0; b < positiveBags; ++b) {
    for (const auto& start : bags[b].instances) {
      std::vector<double> x(kVariables, 1.0);
      std::copy(start.begin(), start.end(), x.begin());
      MinimiserResult r = Minimise(objective, std::move(x), kToleranceGradient, kToleranceStep);
      // On equal values the earlier start wins, so the order of the bags can decide the prototype.
      if (best.empty() || r.value < bestValue) {
        bestValue = r.value;
        best = std::move(r.x);
      }
    }
  }
  for (int k = 0; k < kBlobValues; ++k) StoreDouble(data + 8 * k, best[k] * 255.0);
  platform::StoreLE16(out + kHeaderLength, 1);
  return static_cast<unsigned int>(size_t{keys} * kKeyEntrySize + kHeaderSize + kPrototypeDataSize);
}

}  // namespace lookalike
