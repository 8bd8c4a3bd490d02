#pragma once
// Pixel-size arithmetic and the row copies shared by every buffer operation.

#include <array>
#include <cstddef>

#include "platform/WinTypes.h"

namespace k32base {

bool IsSupportedDepth(int bitsPerPixel);
// 0 for 1 bit.
int BytesPerPixel(int bitsPerPixel);
// Bytes of one unpadded row.
size_t RowBytes(int bitsPerPixel, int width);

// The pixel value that a 4-byte colour record stands for at this depth (see
// buf32FillOneColor); the first BytesPerPixel bytes are used (1 bit: byte 0 is
// 0 or 1).
std::array<BYTE, 8> ColourToPixel(int bitsPerPixel, const void* colour);

// Copies `count` bits, most significant bit first, from bit `srcBit` of src
// to bit `dstBit` of dst; bits of dst outside the range keep their values.
void CopyBits(BYTE* dst, size_t dstBit, const BYTE* src, size_t srcBit, size_t count);

// Copies `count` pixels of a row: from pixel srcX of src to pixel dstX of dst.
void CopyPixels(int bitsPerPixel, BYTE* dst, int dstX, const BYTE* src, int srcX, int count);

// Sets `count` pixels from pixel x of a row to the pixel value.
void FillPixels(int bitsPerPixel, BYTE* row, int x, int count, const std::array<BYTE, 8>& pixel);

}  // namespace k32base

namespace k32base {

// A rectangle intersected with a width x height area; false when nothing of
// it lies inside (or its size is negative).
struct ClipRect {
  int x = 0, y = 0, width = 0, height = 0;
};
bool ClipToArea(long long x, long long y, long long width, long long height, int areaWidth,
                int areaHeight, ClipRect& out);

}  // namespace k32base
