// Method 3: 102 numbers that the caller computes; compared by their
// weighted overlap and combined by their mean.
#include <algorithm>
#include <cstdint>

#include "Records.h"

namespace lookalike {

namespace {

double Overlap(const uint8_t* a, const uint8_t* b, size_t count) {
  double sa = 0, sb = 0, common = 0;
  for (size_t i = 0; i < count; ++i) {
    const double x = LoadDouble(a + 8 * i);
    const double y = LoadDouble(b + 8 * i);
    sa += x;
    sb += y;
    common += std::min(x, y);
  }
  return Ratio(common, sa + sb - common);
}

}  // namespace

double MatchNumeric(const uint8_t* a, const uint8_t* b) { return Overlap(a, b, kNumericValueCount); }

unsigned int CombineNumeric(const uint8_t* base, unsigned int exampleCount, const FeatureArray* examples,
                            uint8_t* out) {
  for (size_t i = 0; i < kNumericValueCount; ++i) {
    double sum = LoadDouble(base + 8 * i);
    for (unsigned int e = 0; e < exampleCount; ++e) sum += LoadDouble(examples[e].feature + 8 * i);
    StoreDouble(out + 8 * i, sum / (exampleCount + 1.0));
  }
  return kNumericFeatureSize;
}

double CombinedMatchNumeric(const uint8_t* feature, const uint8_t* combined, unsigned int size) {
  // A feature holds 102 numbers: a longer combined record is compared over those.
  return Overlap(feature, combined, std::min<size_t>(size / 8, kNumericValueCount));
}

}  // namespace lookalike
