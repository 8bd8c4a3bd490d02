/*
 * Resamples interleaved 8-bit rows in two steps. Weights first works out, for each target column
 * and row, which source positions count and by how much; ResampleRows then sums the products of
 * both weights in doubles and rounds once at the end.
 */
#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bufwrap {

namespace {

struct Taps {
  int first = 0;  // first source index (may lie outside; clamped on use)
  double w[4] = {0, 0, 0, 0};
  int count = 0;
};

double Cubic(double x) {
  // Catmull-Rom (a = -0.5).
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

std::vector<Taps> Weights(int source, int target, Interpolation how) {
  std::vector<Taps> taps(static_cast<size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    // Source position under the middle of target pixel i. Going from 2 to 4 pixels, i = 0 gives
    // -0.25, so linear takes indexes -1 and 0 with weights 0.25 and 0.75, and clamping makes both
    // pixel 0.
    const double centre = (i + 0.5) * scale - 0.5;
    Taps& t = taps[size_t(i)];
    if (how == Interpolation::kNearest) {
      t.first = std::min(source - 1, static_cast<int>(std::floor((i + 0.5) * scale)));
      t.w[0] = 1;
      t.count = 1;
    } else if (how == Interpolation::kLinear) {
      t.first = static_cast<int>(std::floor(centre));
      const double f = centre - t.first;
      t.w[0] = 1 - f;
      t.w[1] = f;
      t.count = 2;
    } else {
      const int base = static_cast<int>(std::floor(centre));
      const double f = centre - base;
      t.first = base - 1;
      // The four taps lie at distances f + 1, f, 1 - f and 2 - f. At f = 0.5 the weights are
      // -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
      for (int k = 0; k < 4; ++k) t.w[k] = Cubic(f - (k - 1));
      t.count = 4;
    }
  }
  return taps;
}

// Cubic weights can be negative, so sums may leave 0..255 and a bare cast would not do.
BYTE Clamp(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<BYTE>(v + 0.5);
}

}  // namespace

Interpolation InterpolationOf(int method) {
  switch (method) {
    case 1: return Interpolation::kNearest;
    case 4: return Interpolation::kCubic;
    default: return Interpolation::kLinear;
  }
}

// Both source sides must be at least 1 for the clamps to be valid. Source and target must not
// overlap, as finished rows are written while later ones still read the source.
void ResampleRows(const BYTE* source, int sourceWidth, int sourceHeight, size_t sourceStride,
                  BYTE* target, int targetWidth, int targetHeight, size_t targetStride,
                  int channels, Interpolation how) {
  const auto across = Weights(sourceWidth, targetWidth, how);
  const auto down = Weights(sourceHeight, targetHeight, how);
  std::vector<double> column(size_t(targetWidth) * size_t(channels));
  for (int y = 0; y < targetHeight; ++y) {
    std::fill(column.begin(), column.end(), 0.0);
    const Taps& ty = down[size_t(y)];
    for (int k = 0; k < ty.count; ++k) {
      const int sy = std::clamp(ty.first + k, 0, sourceHeight - 1);
      const BYTE* row = source + size_t(sy) * sourceStride;
      for (int x = 0; x < targetWidth; ++x) {
        const Taps& tx = across[size_t(x)];
        for (int j = 0; j < tx.count; ++j) {
          const int sx = std::clamp(tx.first + j, 0, sourceWidth - 1);
          const double w = ty.w[k] * tx.w[j];
          for (int c = 0; c < channels; ++c)
            column[size_t(x) * size_t(channels) + size_t(c)] += w * row[size_t(sx) * size_t(channels) + size_t(c)];
        }
      }
    }
    BYTE* out = target + size_t(y) * targetStride;
    for (size_t i = 0; i < column.size(); ++i) out[i] = Clamp(column[i]);
  }
}

}  // namespace bufwrap
