// Method 0: a 512-bin colour histogram, compared by the overlap of bins.
#include <algorithm>
#include <array>
#include <cstdint>

#include "Records.h"

namespace lookalike {

namespace {

using Bins = std::array<uint64_t, kBins>;

// The 16-bit bins are widened to 64 bits so that sums over many records cannot overflow.
Bins LoadBins(const uint8_t* p) {
  Bins bins{};
  for (int i = 0; i < kBins; ++i) bins[i] = platform::LoadLE16(p + 2 * i);
  return bins;
}

// Shared amount divided by the combined amount: bins {3, 1} and {1, 1} share 2 of 4, which gives
// 0.5. `common` cannot exceed either sum, so the unsigned subtraction does not wrap.
double Overlap(const Bins& a, const Bins& b) {
  uint64_t sa = 0, sb = 0, common = 0;
  for (int i = 0; i < kBins; ++i) {
    sa += a[i];
    sb += b[i];
    common += std::min(a[i], b[i]);
  }
  return Ratio(static_cast<double>(common), static_cast<double>(sa + sb - common));
}

// Keeps only the low 16 bits, so sums must be averaged before they come here.
void StoreBins(uint8_t* p, const Bins& bins) {
  for (int i = 0; i < kBins; ++i) platform::StoreLE16(p + 2 * i, static_cast<uint16_t>(bins[i]));
}

}  // namespace

unsigned int ExtractHistogram(const uint8_t* picture, unsigned int width, unsigned int height, IMAGE_TYPE type,
                              uint8_t* out) {
  Bins counts{};
  const size_t pixelSize = type == IMAGE_GRAY ? 1 : 3;
  for (unsigned int y = 0; y < height; ++y) {
    const uint8_t* row = picture + size_t{y} * width * pixelSize;
    for (unsigned int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * pixelSize;
      const int p0 = p[0];
      const int p1 = pixelSize == 3 ? p[1] : p[0];
      const int p2 = pixelSize == 3 ? p[2] : p[0];
      // The top three bits of each channel form the bin number: bytes 200, 100, 50 give 1 * 64 + 3
      // * 8 + 6 = 94. A grey pixel counts as three equal channels, so grey pictures use only 8 of
      // the bins.
      ++counts[(p2 >> 5) * 64 + (p1 >> 5) * 8 + (p0 >> 5)];
    }
  }
  const double pixels = static_cast<double>(width) * height;
  for (int i = 0; i < kBins; ++i) {
    // Storing shares instead of counts makes pictures of different sizes comparable. A bin that
    // holds every pixel gets 65535, the most 16 bits can hold; fractions are cut off, so a very
    // small share becomes 0.
    platform::StoreLE16(out + 2 * i, static_cast<uint16_t>(static_cast<double>(counts[i]) * 65535.0 / pixels));
  }
  return kHistogramFeatureSize;
}

double MatchHistogram(const uint8_t* a, const uint8_t* b) { return Overlap(LoadBins(a), LoadBins(b)); }

unsigned int CombineHistogram(const uint8_t* base, uint32_t baseKey, unsigned int exampleCount,
                              const FeatureArray* examples, unsigned int counterCount, uint8_t* const* counters,
                              uint8_t* out) {
  // The key table comes first because its length decides where the data starts. It is written
  // before any record is read, so `out` must not overlap the base or the examples.
  const uint16_t keys = WriteKeyTable(out, FEATURE_HISTOGRAM, baseKey, exampleCount, examples);
  uint8_t* data = out + kHeaderSize + size_t{keys} * kKeyEntrySize;

  Bins sum = LoadBins(base);
  for (unsigned int e = 0; e < exampleCount; ++e) {
    const Bins ex = LoadBins(examples[e].feature);
    for (int i = 0; i < kBins; ++i) sum[i] += ex[i];
  }
  // The base weighs as much as one example: bins 100, 200 and 301 average to 200. The count is
  // widened before adding 1 so that it cannot wrap to 0.
  for (auto& v : sum) v /= uint64_t{exampleCount} + 1;
  StoreBins(data, sum);

  // The counter-examples' average counts only with L = 1024. Without any,
  // nothing is written past the returned size.
  uint16_t length = kHistogramWithoutCounters;
  if (counterCount > 0) {
    Bins against{};
    for (unsigned int c = 0; c < counterCount; ++c) {
      const Bins ex = LoadBins(counters[c]);
      for (int i = 0; i < kBins; ++i) against[i] += ex[i];
    }
    for (auto& v : against) v /= counterCount;
    StoreBins(data + kHistogramFeatureSize, against);
    length = kHistogramWithCounters;
  }
  // WriteKeyTable leaves this field open, as its meaning depends on the method. Here it counts
  // 16-bit values, hence the factor 2 in the returned size.
  platform::StoreLE16(out + kHeaderLength, length);
  return static_cast<unsigned int>(kHeaderSize + size_t{keys} * kKeyEntrySize + 2u * length);
}

double CombinedMatchHistogram(const uint8_t* feature, uint32_t key, const uint8_t* combined, unsigned int size) {
  CombinedHeader h;
  if (!ReadCombinedHeader(combined, size, h) || h.method != FEATURE_HISTOGRAM) return 0.0;
  const bool withCounters = h.length == kHistogramWithCounters;
  if (h.dataSize < (withCounters ? 2u : 1u) * kHistogramFeatureSize) return 0.0;
  const Bins query = LoadBins(feature);
  // Turned into a distance, because ApplyKeyWeight improves a match by making its argument
  // smaller.
  double x = 1.0 - Overlap(query, LoadBins(h.data));
  x = ApplyKeyWeight(x, key, combined, h.keys);
  if (!withCounters) return 1.0 - x;
  // Likeness to the counter-examples lowers the score: 0.8 with a counter overlap of 0.3 becomes
  // 0.8 / 4 = 0.2.
  return (1.0 - x) / (10.0 * Overlap(query, LoadBins(h.data + kHistogramFeatureSize)) + 1.0);
}

}  // namespace lookalike
