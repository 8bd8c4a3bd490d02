#pragma once
// Resampling of interleaved 8-bit rows by nearest neighbour, linear or cubic
// interpolation (pixel centres aligned, edges repeated).

#include <cstddef>

#include "platform/WinTypes.h"

namespace bufwrap {

enum class Interpolation { kNearest, kLinear, kCubic };

// Method numbers of the DIB class: 1 nearest, 2 linear, 4 cubic, others linear.
Interpolation InterpolationOf(int method);

void ResampleRows(const BYTE* source, int sourceWidth, int sourceHeight, size_t sourceStride,
                  BYTE* target, int targetWidth, int targetHeight, size_t targetStride,
                  int channels, Interpolation how);

}  // namespace bufwrap
