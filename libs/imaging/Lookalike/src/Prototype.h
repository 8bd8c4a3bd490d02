#pragma once
// Method 1's combining: one prototype blob learned from example pictures
// (bags of 25 blobs that should each hold one blob near it) and
// counter-examples (bags whose blobs should all be far from it).

#include <array>
#include <vector>

#include "Minimiser.h"
#include "Records.h"

namespace lookalike {

constexpr int kMaxPositiveBags = 30;
constexpr int kMaxBags = 60;

struct Bag {
  bool positive = false;
  std::vector<std::array<double, kBlobValues>> instances;  // blob values / 255
};

Bag MakeBag(const uint8_t* feature, bool positive);

// The negative log diverse density over x = target point (15) and scales
// (15). The gradient covers the target point only (the scales stay fixed)
// and is the exact derivative of the value.
class DiverseDensity final : public SmoothFunction {
 public:
  explicit DiverseDensity(const std::vector<Bag>& bags) : bags_(bags) {}
  double Value(const std::vector<double>& x) override { return Evaluate(x, nullptr); }
  double ValueAndGradient(const std::vector<double>& x, std::vector<double>& gradient) override {
    return Evaluate(x, &gradient);
  }

 private:
  double Evaluate(const std::vector<double>& x, std::vector<double>* gradient) const;
  const std::vector<Bag>& bags_;
};

}  // namespace lookalike
