// Row operations: masked merge, byte mapping and filling.

#include <cstring>

#include "k32Base/k32Image.h"
#include "platform/LastError.h"

// Blends image over background by an 8-bit mask: 255 gives the image, 0 the background. One mask
// byte serves all channels of a pixel, and maskStep is the distance to the next pixel's mask byte,
// with 0 meaning 1. Adding 127 before the division rounds to nearest: image 200, background 100
// and mask 128 give (25600 + 12700 + 127) / 255 = 150.
extern "C" BOOL i32Merge(BYTE* target, const BYTE* background, const BYTE* mask,
                         const BYTE* image, int bytesPerPixel, int count, int maskStep,
                         int flags) {
  if (!target || !background || !mask || !image || bytesPerPixel < 1 || bytesPerPixel > 8 ||
      count < 0 || maskStep < 0)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const size_t step = maskStep ? static_cast<size_t>(maskStep) : 1;
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  // 2-, 6- and 8-byte pixels are 16-bit channels (grey, 48- and 64-bit colour).
  if (bpp % 2 == 0 && bpp != 4) {
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
      const uint64_t m = mask[i * step];
      for (size_t c = 0; c < bpp; c += 2) {
        uint16_t t, b, s;
        // Channels go through memcpy because a BYTE pointer need not be aligned for 16-bit access.
        std::memcpy(&b, background + i * bpp + c, 2);
        std::memcpy(&s, image + i * bpp + c, 2);
        t = static_cast<uint16_t>((s * m + b * (255 - m) + 127) / 255);
        std::memcpy(target + i * bpp + c, &t, 2);
      }
    }
    return TRUE;
  }
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const unsigned m = mask[i * step];
    BYTE* t = target + i * bpp;
    const BYTE* b = background + i * bpp;
    const BYTE* s = image + i * bpp;
    for (size_t c = 0; c < bpp; ++c)
      t[c] = static_cast<BYTE>((s[c] * m + b[c] * (255 - m) + 127) / 255);
  }
  return TRUE;
}

// Sends each byte through the same 256-entry table, whatever channel it belongs to; bytesPerPixel
// only helps to count the bytes. Source and destination may be the same row, since a byte is read
// before its own place is written.
extern "C" BOOL mem32Map(BYTE* destination, const BYTE* source, const BYTE* table,
                         int bytesPerPixel, int count) {
  if (!destination || !source || !table || bytesPerPixel < 1 || count < 0)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const size_t n = static_cast<size_t>(bytesPerPixel) * static_cast<size_t>(count);
  for (size_t i = 0; i < n; ++i) destination[i] = table[source[i]];
  return TRUE;
}

// Repeats the bytesPerPixel bytes at colour count times. With a count or a pixel size of 0 it
// writes nothing and succeeds.
extern "C" BOOL mem32Fill(BYTE* destination, const BYTE* colour, int bytesPerPixel,
                          int count) {
  if (!destination || !colour || bytesPerPixel < 0 || count < 0)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  for (size_t i = 0; i < static_cast<size_t>(count); ++i)
    std::memcpy(destination + i * bpp, colour, bpp);
  return TRUE;
}

extern "C" BOOL buf32VMData(int mode, int a, int b, void* block, int c, int d) {
  if (mode != 1 || !block) return platform::FailWith(ERROR_INVALID_PARAMETER);
  return TRUE;
}
