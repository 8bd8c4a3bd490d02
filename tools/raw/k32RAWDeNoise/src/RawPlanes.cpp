// The image steps of the noise reduction on signed 16-bit planes.

#include "k32RAWDeNoise/RawPlanes.h"

#include "platform/Bands.h"


#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace rawdn {

// Filters signed 16-bit planes and converts interleaved three-value pictures in place, splitting
// the rows into bands that run through InBands. The filters read a mask around each pixel without
// testing for edges, so their source must be larger than the destination: by the radius on each
// side for the Wiener filter, by one pixel for the 3x3 kernels. CopyReplicateBorder makes such a
// source and has to run before them. Bands share the source for reading and write separate rows of
// the destination, so source and destination must be different planes.
void Plane16s::Alloc(int w, int h) {
  width = w;
  height = h;
  px.assign(static_cast<size_t>(w) * h, 0);
}

void Picture16s::Alloc(int w, int h) {
  width = w;
  height = h;
  // The cast comes before the multiplications, so the count is computed in size_t and not in int.
  px.assign(static_cast<size_t>(w) * h * 3, 0);
}

// The work receives a half-open range of rows, first to last - 1, and may run on several threads
// at once, so it must write only to its own rows.
void InBands(int rows, size_t pixels, const std::function<void(int, int)>& work) {
  platform::RunInBands(rows, pixels, 1, work);
}

void CopyReplicateBorder(const Plane16s& src, Plane16s& dst, int border) {
  const int w = src.width, h = src.height;
  InBands(dst.height, dst.px.size(), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      // With 29 source rows and a border of 2, destination rows 0 to 2 all read row 0, and row 32
      // reads row 28 (30 clamped). The source needs at least one row and one column.
      const int sy = std::clamp(y - border, 0, h - 1);
      const int16_t* s = src.Row(sy);
      int16_t* d = dst.Row(y);
      for (int x = 0; x < border; ++x) d[x] = s[0];
      std::copy(s, s + w, d + border);
      for (int x = border + w; x < dst.width; ++x) d[x] = s[w - 1];
    }
  });
}

namespace {

// Sums and sums of squares of each pixel's mask on one row of the interior:
// the columns of the mask are summed first, then slid along.
struct MaskSums {
  // Side of the square mask, 2 * radius + 1.
  int k = 0;
  std::vector<int32_t> colSum;
  std::vector<int64_t> colSq;
  std::vector<double> mean, var;

  MaskSums(int srcWidth, int width, int size)
      : k(size), colSum(srcWidth), colSq(srcWidth), mean(width), var(width) {}

  // Row y is the top row of the mask, not its centre. The source needs k rows from y on and k - 1
  // columns more than the output width.
  void Row(const Plane16s& src, int y) {
    const int sw = src.width;
    std::fill(colSum.begin(), colSum.end(), 0);
    std::fill(colSq.begin(), colSq.end(), 0);
    for (int i = 0; i < k; ++i) {
      const int16_t* s = src.Row(y + i);
      for (int x = 0; x < sw; ++x) {
        const int32_t v = s[x];
        colSum[x] += v;
        colSq[x] += static_cast<int64_t>(v) * v;
      }
    }
    const double n = static_cast<double>(k) * k;
    const int w = static_cast<int>(mean.size());
    for (int x = 0; x < w; ++x) {
      int64_t s = 0, q = 0;
      for (int j = 0; j < k; ++j) {
        s += colSum[x + j];
        q += colSq[x + j];
      }
      const double m = static_cast<double>(s) / n;
      mean[x] = m;
      // Mean of the squares minus the square of the mean. Rounding can leave a tiny negative value
      // on flat areas, which FilterWiener's test of v > 0 catches.
      var[x] = static_cast<double>(q) / n - m * m;
    }
  }
};

}  // namespace

// A noise of 0 or less is replaced by the mean of all local variances and handed back to the
// caller; a positive one is used as given.
void FilterWiener(const Plane16s& src, Plane16s& dst, int radius, double& noise) {
  const int w = dst.width, h = dst.height, k = 2 * radius + 1;
  if (w <= 0 || h <= 0) return;
  const size_t pixels = static_cast<size_t>(w) * h;
  if (noise <= 0) {
    // The local variances are worked out in bands of rows on all cores and
    // summed here in the order of a single pass, so that the estimate does
    // not depend on the number of cores.
    const int chunk = 64;
    // Holds one chunk of variances instead of a whole plane of doubles: 420 rows go through as six
    // chunks of 64 and one of 36.
    std::vector<double> vars(static_cast<size_t>(std::min(chunk, h)) * w);
    double total = 0;
    for (int y0 = 0; y0 < h; y0 += chunk) {
      const int rows = std::min(chunk, h - y0);
      InBands(rows, pixels, [&](int first, int last) {
        // Each band has its own sums, since Row overwrites them for every row.
        MaskSums sums(src.width, w, k);
        for (int y = first; y < last; ++y) {
          sums.Row(src, y0 + y);
          std::copy(sums.var.begin(), sums.var.end(), vars.begin() + static_cast<ptrdiff_t>(y) * w);
        }
      });
      // Stops at this chunk's rows, because a shorter last chunk leaves older values behind them.
      for (size_t i = 0; i < static_cast<size_t>(rows) * w; ++i) total += vars[i];
    }
    noise = total / (static_cast<double>(w) * h);
  }
  const double n = noise;
  InBands(h, pixels, [&](int first, int last) {
    MaskSums sums(src.width, w, k);
    for (int y = first; y < last; ++y) {
      sums.Row(src, y);
      // Moves from the mask's top left corner to its centre, the pixel being filtered.
      const int16_t* s = src.Row(y + radius) + radius;
      int16_t* d = dst.Row(y);
      for (int x = 0; x < w; ++x) {
        const double m = sums.mean[x], v = sums.var[x];
        // Detail is kept in proportion to the variance above the noise: with m = 1000, v = 400, n
        // = 100, a sample of 1040 becomes 1000 + 0.75 * 40 = 1030. Below the noise level only the
        // mean remains, and v > 0 also prevents a division by zero when n is 0.
        const double out = v > 0 && v >= n ? m + (v - n) / v * (s[x] - m) : m;
        d[x] = Saturate16s(out);
      }
    }
  });
}

// A divisor of 0 counts as 1. The sum is 32-bit, so the kernel's absolute values may add up to at
// most 65535.
void Filter3x3(const Plane16s& src, Plane16s& dst, const int kernel[9], int divisor) {
  const int w = dst.width, h = dst.height;
  const double div = divisor == 0 ? 1.0 : divisor;
  InBands(h, static_cast<size_t>(w) * h, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int16_t* r0 = src.Row(y);
      const int16_t* r1 = src.Row(y + 1);
      const int16_t* r2 = src.Row(y + 2);
      int16_t* d = dst.Row(y);
      for (int x = 0; x < w; ++x) {
        const int32_t s = kernel[0] * r0[x] + kernel[1] * r0[x + 1] + kernel[2] * r0[x + 2] +
                          kernel[3] * r1[x] + kernel[4] * r1[x + 1] + kernel[5] * r1[x + 2] +
                          kernel[6] * r2[x] + kernel[7] * r2[x + 1] + kernel[8] * r2[x + 2];
        // Dividing as double leaves the rounding to Saturate16s: -5 / 3 gives -2, where integer
        // division would give -1.
        d[x] = Saturate16s(s / div);
      }
    }
  });
}

// Takes bare row pointers, so the three rows need not lie in one plane; each must hold width + 2
// values.
void Filter3x3fRow(const int16_t* r0, const int16_t* r1, const int16_t* r2, int16_t* d, int width,
                   const float kernel[9]) {
  for (int x = 0; x < width; ++x) {
    const float s = kernel[0] * r0[x] + kernel[1] * r0[x + 1] + kernel[2] * r0[x + 2] + kernel[3] * r1[x] +
                    kernel[4] * r1[x + 1] + kernel[5] * r1[x + 2] + kernel[6] * r2[x] + kernel[7] * r2[x + 1] +
                    kernel[8] * r2[x + 2];
    d[x] = Saturate16sNear(s);
  }
}

void Filter3x3f(const Plane16s& src, Plane16s& dst, const float kernel[9]) {
  const int w = dst.width, h = dst.height;
  InBands(h, static_cast<size_t>(w) * h, [&](int first, int last) {
    for (int y = first; y < last; ++y) Filter3x3fRow(src.Row(y), src.Row(y + 1), src.Row(y + 2), dst.Row(y), w, kernel);
  });
}

void RGBToYCC(Picture16s& picture) {
  InBands(picture.height, static_cast<size_t>(picture.width) * picture.height, [&](int first, int last) {
    int16_t* p = picture.Row(first);
    const size_t n = static_cast<size_t>(last - first) * picture.width;
    for (size_t i = 0; i < n; ++i, p += 3) {
      // The pixel is copied first because the result is written over it.
      const int16_t rgb[3] = {p[0], p[1], p[2]};
      PixelToYCC(rgb, p);
    }
  });
}

void YCCToRGB(Picture16s& picture) {
  InBands(picture.height, static_cast<size_t>(picture.width) * picture.height, [&](int first, int last) {
    int16_t* p = picture.Row(first);
    const size_t n = static_cast<size_t>(last - first) * picture.width;
    for (size_t i = 0; i < n; ++i, p += 3) {
      const int16_t ycc[3] = {p[0], p[1], p[2]};
      PixelToRGB(ycc, p);
    }
  });
}

}  // namespace rawdn
