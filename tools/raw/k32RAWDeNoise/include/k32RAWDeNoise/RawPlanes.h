#pragma once
// The image steps of the noise reduction, on signed 16-bit planes and
// three-channel pictures: border copies, the adaptive Wiener filter, 3 x 3
// kernels, RGB and YCbCr. Plain loops over rows that the compiler
// vectorises; a picture of some size is cut into bands of rows, one a core.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/LargeBlock.h"

namespace rawdn {

// Pictures' values, in huge pages where large (a fresh 4 KB page costs more
// on a virtual machine than filling it).
using PlaneValues = std::vector<int16_t, platform::LargeBlockAllocator<int16_t>>;

// One channel, rows without gaps.
struct Plane16s {
  int width = 0;
  int height = 0;
  PlaneValues px;
  void Alloc(int w, int h);  // zero-filled; throws std::bad_alloc
  int16_t* Row(int y) { return px.data() + static_cast<size_t>(y) * width; }
  const int16_t* Row(int y) const { return px.data() + static_cast<size_t>(y) * width; }
};

// Three channels a pixel, interleaved, rows without gaps.
struct Picture16s {
  int width = 0;
  int height = 0;
  PlaneValues px;
  void Alloc(int w, int h);
  int16_t* Row(int y) { return px.data() + static_cast<size_t>(y) * width * 3; }
  const int16_t* Row(int y) const { return px.data() + static_cast<size_t>(y) * width * 3; }
};

// Rounds to the nearest whole number (as std::nearbyint) and saturates. It
// runs several times a pixel: adding and taking away 1.5 * 2^52 rounds the
// same way in the current rounding mode without a call into the maths
// library; the rare far-out value goes the long way.
inline int16_t Saturate16s(double v) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  double r;
  if (v > -2251799813685248.0 && v < 2251799813685248.0) {  // |v| < 2^51
    r = (v + kShift) - kShift;  // exact: no reassociation without fast maths
  } else {
    r = std::nearbyint(v);
  }
  if (r <= -32768.0) return -32768;
  if (r >= 32767.0) return 32767;
  return static_cast<int16_t>(r);
}

// Saturate16s of a single-precision value inside +-2^22 (a weighted sum of
// a few 16-bit values with small weights): the same result in single
// precision and without a branch, so that loops of it vectorise four or
// eight values at a time. Adding and taking away 1.5 * 2^23 rounds to the
// nearest whole number in the current rounding mode, as there.
inline int16_t Saturate16sNear(float v) {
  constexpr float kShift = 12582912.0f;  // 1.5 * 2^23
  const float r = (v + kShift) - kShift;
  return static_cast<int16_t>(r <= -32768.0f ? -32768.0f : r >= 32767.0f ? 32767.0f : r);
}

// Calls work(first, last) for bands of rows covering [0, rows), on up to
// eight threads (the caller's one of them) when the picture holds
// `pixels` pixels enough to be worth it, else once for all rows. Each row
// is in one band; the work of a band touches only its own rows' output.
void InBands(int rows, size_t pixels, const std::function<void(int first, int last)>& work);

// `dst` (already sized src + 2 border each way) gets `src` in its middle and
// each edge pixel repeated `border` times outwards.
void CopyReplicateBorder(const Plane16s& src, Plane16s& dst, int border);

// The adaptive Wiener filter over a square mask of 2r+1 pixels: `src` holds
// the picture with a border of r on each side, `dst` is its interior size.
// Each pixel becomes m + max(0, v - n) / v * (x - m) with m and v the mean
// and variance of its mask, m where v is 0. `noise` n of 0 or less is
// replaced by the mean of the local variances over the picture (written
// back).
void FilterWiener(const Plane16s& src, Plane16s& dst, int radius, double& noise);

// A 3 x 3 kernel (rows top first) over `src` with a border of 1 into `dst`:
// integer weights divided by `divisor` and rounded, or single-precision
// weights (within the bound Filter3x3fRow gives); results saturate.
void Filter3x3(const Plane16s& src, Plane16s& dst, const int kernel[9], int divisor);
void Filter3x3f(const Plane16s& src, Plane16s& dst, const float kernel[9]);
// One row of Filter3x3f: `width` values into `d` from three rows of
// width + 2 (the row above, its own, the row below, each bordered). The
// weights' magnitudes sum to less than 64 (as the sharpening kernels'),
// so that no sum leaves the range of Saturate16sNear.
void Filter3x3fRow(const int16_t* r0, const int16_t* r1, const int16_t* r2, int16_t* d, int width,
                   const float kernel[9]);

// Full-range YCbCr (the JPEG conversion) on signed values: Y keeps the RGB
// values' offset, the chroma planes are centred on 0. One pixel each way,
// and whole pictures.
// The values are 16-bit and the weights below 2: no sum comes near 2^51.
inline int16_t PixelToY(const int16_t rgb[3]) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  return Saturate16sNear(0.299f * r + 0.587f * g + 0.114f * b);
}
// The chroma alone (ycc[1] and ycc[2] of PixelToYCC).
inline void PixelToChroma(const int16_t rgb[3], int16_t& cb, int16_t& cr) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  cb = Saturate16sNear(-0.168736f * r - 0.331264f * g + 0.5f * b);
  cr = Saturate16sNear(0.5f * r - 0.418688f * g - 0.081312f * b);
}
inline void PixelToYCC(const int16_t rgb[3], int16_t ycc[3]) {
  ycc[0] = PixelToY(rgb);
  PixelToChroma(rgb, ycc[1], ycc[2]);
}
inline void PixelToRGB(const int16_t ycc[3], int16_t rgb[3]) {
  const float y = ycc[0], cb = ycc[1], cr = ycc[2];
  rgb[0] = Saturate16sNear(y + 1.402f * cr);
  rgb[1] = Saturate16sNear(y - 0.344136f * cb - 0.714136f * cr);
  rgb[2] = Saturate16sNear(y + 1.772f * cb);
}
void RGBToYCC(Picture16s& picture);
void YCCToRGB(Picture16s& picture);

}  // namespace rawdn
