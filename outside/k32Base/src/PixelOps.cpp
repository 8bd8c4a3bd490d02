/*
 * Row-level pixel work for the supported depths, plus the clipping of a rectangle to an area. A
 * colour is first turned into a pixel's bytes by ColourToPixel, and FillPixels then repeats those
 * bytes along a row. Depths of 8 bits and more move whole bytes, while 1-bit rows are packed with
 * the leftmost pixel in the highest bit and need bit masks. Nothing here checks a row's bounds, so
 * callers must clip first.
 */
#include "PixelOps.h"

#include <algorithm>
#include <cstring>

namespace k32base {

bool IsSupportedDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: case 8: case 16: case 24: case 32: case 48: case 64: return true;
    default: return false;
  }
}

// 0 for 1-bit pixels, which share a byte and have no byte size of their own.
int BytesPerPixel(int bitsPerPixel) { return bitsPerPixel == 1 ? 0 : bitsPerPixel / 8; }

// Rows are not padded: 10 pixels take 2 bytes at 1 bit and 30 at 24 bits.
size_t RowBytes(int bitsPerPixel, int width) {
  const size_t w = static_cast<size_t>(width);
  return bitsPerPixel == 1 ? (w + 7) / 8 : w * static_cast<size_t>(bitsPerPixel / 8);
}

// The colour is read as 4 bytes, whatever the depth; null stands for all zeros. Bytes past the
// pixel's size stay 0.
std::array<BYTE, 8> ColourToPixel(int bitsPerPixel, const void* colour) {
  std::array<BYTE, 8> px{};
  BYTE rec[4] = {0, 0, 0, 0};
  if (colour) std::memcpy(rec, colour, 4);
  switch (bitsPerPixel) {
    case 1: px[0] = rec[0] ? 1 : 0; break;
    case 8: case 16: case 24: case 32: std::memcpy(px.data(), rec, bitsPerPixel / 8); break;
    case 48:
    case 64: {
      const int channels = bitsPerPixel / 16;
      for (int c = 0; c < channels; ++c) {
        // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
        // 32896.
        const uint16_t v = static_cast<uint16_t>(rec[c] * 257);
        std::memcpy(px.data() + c * 2, &v, 2);
      }
      break;
    }
    default: break;
  }
  return px;
}

void CopyBits(BYTE* dst, size_t dstBit, const BYTE* src, size_t srcBit, size_t count) {
  if (count == 0) return;
  // When both ends start on a byte, whole bytes are moved and only the last one is masked: 19 bits
  // are 2 bytes and a rest of 3, whose mask 0xE0 keeps the target's lower 5 bits.
  if (dstBit % 8 == 0 && srcBit % 8 == 0) {
    const size_t whole = count / 8;
    std::memmove(dst + dstBit / 8, src + srcBit / 8, whole);
    const size_t rest = count % 8;
    if (rest) {
      const BYTE mask = static_cast<BYTE>(0xFF00u >> rest);
      BYTE& d = dst[dstBit / 8 + whole];
      d = static_cast<BYTE>((d & ~mask) | (src[srcBit / 8 + whole] & mask));
    }
    return;
  }
  // Otherwise it goes bit by bit, leaving the neighbouring bits of each target byte as they were.
  for (size_t i = 0; i < count; ++i) {
    const size_t s = srcBit + i, d = dstBit + i;
    const bool bit = (src[s / 8] >> (7 - s % 8)) & 1;
    const BYTE m = static_cast<BYTE>(0x80u >> (d % 8));
    dst[d / 8] = bit ? static_cast<BYTE>(dst[d / 8] | m) : static_cast<BYTE>(dst[d / 8] & ~m);
  }
}

void CopyPixels(int bitsPerPixel, BYTE* dst, int dstX, const BYTE* src, int srcX, int count) {
  if (count <= 0) return;
  if (bitsPerPixel == 1) {
    CopyBits(dst, static_cast<size_t>(dstX), src, static_cast<size_t>(srcX),
             static_cast<size_t>(count));
    return;
  }
  const size_t bpp = static_cast<size_t>(bitsPerPixel / 8);
  std::memmove(dst + static_cast<size_t>(dstX) * bpp, src + static_cast<size_t>(srcX) * bpp,
               static_cast<size_t>(count) * bpp);
}

// pixel must come in the form ColourToPixel gives for the same depth; at 1 bit only whether
// pixel[0] is zero counts.
void FillPixels(int bitsPerPixel, BYTE* row, int x, int count, const std::array<BYTE, 8>& pixel) {
  if (count <= 0) return;
  if (bitsPerPixel == 1) {
    for (int i = x; i < x + count; ++i) {
      const BYTE m = static_cast<BYTE>(0x80u >> (i % 8));
      row[i / 8] = pixel[0] ? static_cast<BYTE>(row[i / 8] | m) : static_cast<BYTE>(row[i / 8] & ~m);
    }
    return;
  }
  const size_t bpp = static_cast<size_t>(bitsPerPixel / 8);
  BYTE* p = row + static_cast<size_t>(x) * bpp;
  if (bpp == 1) {
    std::memset(p, pixel[0], static_cast<size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i, p += bpp) std::memcpy(p, pixel.data(), bpp);
}

}  // namespace k32base

namespace k32base {

// The 64-bit parameters keep x + width from overflowing for values that come from ints. x = -10
// and width 50 on an area 30 wide give left 0 and width 30. When nothing is left it returns false
// and does not touch out.
bool ClipToArea(long long x, long long y, long long width, long long height, int areaWidth,
                int areaHeight, ClipRect& out) {
  if (width <= 0 || height <= 0) return false;
  const long long left = std::max(x, 0LL), top = std::max(y, 0LL);
  const long long right = std::min(x + width, static_cast<long long>(areaWidth));
  const long long bottom = std::min(y + height, static_cast<long long>(areaHeight));
  if (left >= right || top >= bottom) return false;
  out = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
         static_cast<int>(bottom - top)};
  return true;
}

}  // namespace k32base
