/*
 * Turns blocks of image pixels into blocks ready for display. Resample scales a block between
 * image and zoomed coordinates, Convert changes its depth, and MixMask lays an image over a
 * pattern; the overview popup runs them in that order. The functions share no state and work only
 * on memory the caller provides, so the caller must size each block for its dimensions and depth.
 * Resample returns without writing on empty or null input, while Convert reports failure through
 * its result.
 */
#include "XvPixels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "k32Base/k32Palette.h"

namespace xv {
namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Image coordinate of zoomed coordinate z (floor for negatives too).
int64_t ImageOf(int64_t z, int zoom) {
  // Plain division rounds towards zero and would put zoomed -1 and 1 on the same image pixel at
  // zoom 20000. Rounding down puts -1 and -2 on pixel -1, and -3 on pixel -2. The product is 64
  // bits wide so that large coordinates do not overflow.
  const int64_t n = z * 10000;
  return n >= 0 ? n / zoom : -((-n + zoom - 1) / zoom);
}

}  // namespace

// Works out the source columns of each destination column once, then goes row by row, either
// copying one pixel or averaging the covered rectangle.
void Resample(BYTE* dst, int dstStride, int dx0, int dy0, int dw, int dh, const BYTE* src,
              int srcStride, int sx0, int sy0, int sw, int sh, int zoom, int bpp, int mode) {
  if (!dst || !src || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || bpp <= 0) return;
  zoom = std::max(zoom, 1);
  // From 10000 upwards a destination pixel covers no more than one source pixel, so averaging
  // would gain nothing and the plain copy is used.
  const bool smooth = mode == kResampleSmooth && zoom < 10000;
  // Source column ranges of each destination column, relative to the block.
  std::vector<int> x0(static_cast<size_t>(dw)), x1(static_cast<size_t>(dw));
  for (int i = 0; i < dw; ++i) {
    const int a = static_cast<int>(ImageOf(dx0 + i, zoom) - sx0);
    // The range ends where the next column begins, so neighbours neither overlap nor leave gaps.
    // At zoom 5000 column 3 averages image columns 6 and 7; at 6666 column 1 takes columns 1 and
    // 2.
    const int b = smooth ? static_cast<int>(ImageOf(dx0 + i + 1, zoom) - sx0) : a + 1;
    x0[static_cast<size_t>(i)] = Clamp(a, 0, sw - 1);
    // Clamping keeps at least one column inside the block, so a point outside takes the edge pixel
    // and the divisor below is never 0.
    x1[static_cast<size_t>(i)] = Clamp(std::max(b, a + 1), 1, sw);
    if (x1[static_cast<size_t>(i)] <= x0[static_cast<size_t>(i)]) x1[static_cast<size_t>(i)] = x0[static_cast<size_t>(i)] + 1;
  }
  // These depths hold 16-bit channels, which must be summed as whole values, not byte by byte.
  // They are read with memcpy because pixel rows need not be aligned.
  const bool wide = bpp == 2 || bpp == 6 || bpp == 8;
  const int channels = wide ? bpp / 2 : bpp;
  std::array<uint64_t, 8> sum{};
  for (int j = 0; j < dh; ++j) {
    const int a = static_cast<int>(ImageOf(dy0 + j, zoom) - sy0);
    const int b = smooth ? static_cast<int>(ImageOf(dy0 + j + 1, zoom) - sy0) : a + 1;
    const int y0 = Clamp(a, 0, sh - 1);
    int y1 = Clamp(std::max(b, a + 1), 1, sh);
    if (y1 <= y0) y1 = y0 + 1;
    BYTE* out = dst + static_cast<ptrdiff_t>(j) * dstStride;
    if (!smooth) {
      const BYTE* row = src + static_cast<ptrdiff_t>(y0) * srcStride;
      for (int i = 0; i < dw; ++i)
        std::memcpy(out + static_cast<ptrdiff_t>(i) * bpp, row + static_cast<ptrdiff_t>(x0[static_cast<size_t>(i)]) * bpp, static_cast<size_t>(bpp));
      continue;
    }
    for (int i = 0; i < dw; ++i) {
      sum.fill(0);
      const int xa = x0[static_cast<size_t>(i)], xb = x1[static_cast<size_t>(i)];
      for (int y = y0; y < y1; ++y) {
        const BYTE* p = src + static_cast<ptrdiff_t>(y) * srcStride + static_cast<ptrdiff_t>(xa) * bpp;
        for (int x = xa; x < xb; ++x, p += bpp) {
          for (int c = 0; c < channels; ++c) {
            uint16_t v16 = 0;
            if (wide) std::memcpy(&v16, p + 2 * c, 2);
            sum[static_cast<size_t>(c)] += wide ? v16 : p[c];
          }
        }
      }
      const uint64_t n = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(xb - xa);
      BYTE* q = out + static_cast<ptrdiff_t>(i) * bpp;
      for (int c = 0; c < channels; ++c) {
        // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels gives 2, not
        // 1.
        const uint64_t v = (sum[static_cast<size_t>(c)] + n / 2) / n;
        if (wide) {
          const uint16_t v16 = static_cast<uint16_t>(v);
          std::memcpy(q + 2 * c, &v16, 2);
        } else {
          q[c] = static_cast<BYTE>(v);
        }
      }
    }
  }
}

// Equal depths are copied unchanged and the palette is not applied, even for one byte a pixel.
// Other conversions pass through 8-bit red, green and blue, so going from 2 to 6 bytes keeps only
// the high byte.
bool Convert(const BYTE* src, int srcBpp, BYTE* dst, int dstBpp, size_t count, HPALETTE palette) {
  if (!src || !dst) return false;
  if (srcBpp == dstBpp) {
    std::memmove(dst, src, count * static_cast<size_t>(srcBpp));
    return true;
  }
  std::array<COLORREF, 256> colours{};
  bool havePalette = false;
  if (srcBpp == 1 && palette) havePalette = pal32GetEntries(palette, 0, 256, colours.data()) > 0;
  auto rgb = [&](size_t i, BYTE out[3]) -> bool {
    const BYTE* p = src + i * static_cast<size_t>(srcBpp);
    switch (srcBpp) {
      case 1:
        if (havePalette) {
          out[0] = GetRValue(colours[p[0]]);
          out[1] = GetGValue(colours[p[0]]);
          out[2] = GetBValue(colours[p[0]]);
        } else {
          out[0] = out[1] = out[2] = p[0];
        }
        return true;
      case 2: out[0] = out[1] = out[2] = p[1]; return true;  // high byte of 16-bit grey
      case 3:
      case 4: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; return true;
      case 6: out[0] = p[1]; out[1] = p[3]; out[2] = p[5]; return true;
      default: return false;
    }
  };
  if (dstBpp != 1 && dstBpp != 3 && dstBpp != 6) return false;
  // Depths are checked before the loop, which is why the result of rgb can be ignored there.
  if (srcBpp != 1 && srcBpp != 2 && srcBpp != 3 && srcBpp != 4 && srcBpp != 6) return false;
  // Backwards when growing in place is never needed: callers use two blocks.
  for (size_t i = 0; i < count; ++i) {
    BYTE c[3];
    rgb(i, c);
    BYTE* q = dst + i * static_cast<size_t>(dstBpp);
    if (dstBpp == 1) {
      // The weights add up to 1000 and the 500 rounds, so white stays 255.
      q[0] = static_cast<BYTE>((c[0] * 299 + c[1] * 587 + c[2] * 114 + 500) / 1000);
    } else if (dstBpp == 3) {
      q[0] = c[0]; q[1] = c[1]; q[2] = c[2];
    } else {
      for (int k = 0; k < 3; ++k) {
        // Multiplying by 257 spreads 0 to 255 over the full 16-bit range: 255 becomes 65535.
        const uint16_t v = static_cast<uint16_t>(c[k] * 257);
        std::memcpy(q + 2 * k, &v, 2);
      }
    }
  }
  return true;
}

// The output may be the image block itself, since each byte is read before it is written.
void MixMask(BYTE* out, const BYTE* pattern, const BYTE* mask, const BYTE* image, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const unsigned m = mask[i];
    for (int c = 0; c < 3; ++c) {
      const size_t k = i * 3 + static_cast<size_t>(c);
      // The two weights add up to 255, so the result cannot overflow a byte. Image 200 over
      // pattern 100 at mask 128 gives 38427 / 255 = 150.
      out[k] = static_cast<BYTE>((image[k] * m + pattern[k] * (255 - m) + 127) / 255);
    }
  }
}

}  // namespace xv
