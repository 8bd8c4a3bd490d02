#pragma once
// Pixel blocks of the image view: resampling between image and zoomed
// coordinates, depth conversion and the mask mix. Blocks are packed rows.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace xv {

constexpr int kResampleNearest = 1;  // one source pixel a destination pixel
constexpr int kResampleSmooth = 4;   // averages the covered source pixels

// Resamples into `dst` (dw x dh pixels, dstStride bytes a row) whose first
// pixel is zoomed point (dx0, dy0), from `src` (sw x sh pixels, srcStride)
// whose first pixel is image point (sx0, sy0). Zoomed X shows image pixel
// X x 10000 / zoom; points outside the block take its nearest edge.
void Resample(BYTE* dst, int dstStride, int dx0, int dy0, int dw, int dh, const BYTE* src,
              int srcStride, int sx0, int sy0, int sw, int sh, int zoom, int bpp, int mode);

// Converts `count` pixels of `srcBpp` bytes (1 with a palette or grey, 2
// grey 16, 3 colour, 4 colour and alpha, 6 colour of 16-bit channels) to
// `dstBpp` bytes (1 grey, 3 colour, 6 colour). False for a depth it cannot
// convert.
bool Convert(const BYTE* src, int srcBpp, BYTE* dst, int dstBpp, size_t count, HPALETTE palette);

// out = image where mask is 255, pattern where 0, blended between; 3 bytes a pixel.
void MixMask(BYTE* out, const BYTE* pattern, const BYTE* mask, const BYTE* image, size_t count);

}  // namespace xv
