#pragma once
// Row merges: one call combines a run of source pixels over a background run
// through an 8-bit mask and an opacity, by one of 22 merge modes, into a
// destination run.
//
// A run is `count` packed pixels of `bytesPerPixel` bytes. 1, 3 and 4 bytes a
// pixel are 8-bit channels, 2, 6 and 8 bytes 16-bit channels (native order);
// for the colour modes byte (or word) 0 is red, 1 green, 2 blue. The mask
// holds `count` bytes (0 keeps the background, 255 is the full effect); a
// null mask is 255 everywhere, except that mode 8 needs a mask and modes 14
// and 15 without one blend the source by the opacity alone. The opacity is a
// percent, clamped to 0..100; 100 leaves the background.
//
// Every channel is blended as floor((m * t + (255 - m) * b) / 255) with m the
// mask value scaled by the opacity, for 8-bit and 16-bit channels alike and
// for every run length. A mode that cannot work on the pixel size (it would
// read or write beyond the pixel) returns 0 and leaves `dst` untouched.

#include <cstddef>

#include "platform/WinTypes.h"

namespace scan {

enum MergeMode : int {
  kMergeNormal = 1,
  kMergeColour = 2,
  kMergeHue = 3,
  kMergeSaturation = 4,
  kMergeValue = 5,
  kMergeLighterPixel = 6,
  kMergeDarkerPixel = 7,
  kMergeSignedOffset = 8,
  kMergeDifference = 9,
  kMergeAdd = 10,
  kMergeSubtract = 11,
  kMergeMultiply = 12,
  kMergeScreen = 13,
  kMergeDivideByMask = 14,
  kMergeDivideByMaskLight = 15,
  kMergeWeightedSubtract = 16,
  kMergeOverlay = 17,
  kMergeHardLight = 18,
  kMergeSoftLight = 19,
  kMergeColourByLuminance = 20,
  kMergeLighten = 21,
  kMergeDarken = 22,
};

// Non-zero on success, 0 on failure (count or pixel size below 1, a mode
// outside 1..22, a mode that does not fit the pixel size, mode 8 without a
// mask, no memory). `dst` may be the same memory as `background` or as
// `source`. The calling thread runs one step above its priority for the call.
BOOL MergeRowThroughMask(BYTE* dst, const BYTE* background, const BYTE* mask, const BYTE* source,
                         int bytesPerPixel, int count, int mode, int opacity);

}  // namespace scan
