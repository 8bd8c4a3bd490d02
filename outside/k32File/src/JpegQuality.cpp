// Estimating a JPEG file's quality from its quantisation tables.

#include "JpegQuality.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace k32file {
namespace {

// The example tables of the JPEG standard (K.1 and K.2), natural order:
// the tables libjpeg scales by quality.
constexpr std::array<uint16_t, 64> kStandardLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78,  87,  103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr std::array<uint16_t, 64> kStandardChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// libjpeg's jpeg_quality_scaling and jpeg_add_quant_table with baseline
// steps: a percentage, each step rounded and kept in 1..255.
int ScaledStep(int standard, int quality) {
  const int percent = quality < 50 ? 5000 / quality : 200 - quality * 2;
  return std::clamp((standard * percent + 50) / 100, 1, 255);
}

// How far a table lies from the standard one scaled for `quality`.
int64_t Distance(std::span<const uint16_t> table, const std::array<uint16_t, 64>& standard, int quality) {
  int64_t sum = 0;
  for (size_t i = 0; i < 64; ++i) sum += std::abs(static_cast<int>(table[i]) - ScaledStep(standard[i], quality));
  return sum;
}

}  // namespace

int EstimateJpegQuality(std::span<const uint16_t> luminance, std::span<const uint16_t> chrominance) {
  if (luminance.size() != 64) return 0;
  const bool colour = chrominance.size() == 64;
  int best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (int quality = 1; quality <= 100; ++quality) {
    int64_t d = Distance(luminance, kStandardLuminance, quality);
    if (colour) d += Distance(chrominance, kStandardChrominance, quality);
    // On a tie the higher quality: a picture is never saved worse than it
    // may have been.
    if (d <= bestDistance) {
      bestDistance = d;
      best = quality;
    }
  }
  return best;
}

}  // namespace k32file
