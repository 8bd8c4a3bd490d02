/*
 * Brings buffers of several image types to 24 bits. To24Bit picks the route: 16-bit samples go
 * through HighBytesTo24, other types through cvt32BufType, and a 24-bit source comes straight
 * back. The source is not freed on any route here.
 */
#include "FileConversions.h"

#include <cstring>
#include <vector>

#include "k32Cvt/k32Cvt.h"

namespace bufwrap {

namespace {

// Samples are 16-bit values in the machine's order; the high byte is kept.
HBUF32 HighBytesTo24(HBUF32 source, int bytesPerPixel, int channels) {
  int w = 0, h = 0, bytes = 0;
  if (!buf32GetWHU(source, &w, &h, &bytes) || bytes != bytesPerPixel || w <= 0 || h <= 0)
    return nullptr;
  const size_t pixels = size_t(w) * size_t(h);
  std::vector<BYTE> in(pixels * size_t(bytes));
  if (!buf32GetMem(source, 0, 0, w, h, in.data())) return nullptr;
  std::vector<BYTE> out(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    for (int k = 0; k < 3; ++k) {
      uint16_t sample = 0;
      // Grey reads its single sample three times; for 48-bit pixel 2, channel 1 starts at byte 2 x
      // 6 + 2 = 14. A sample of 0xABCD gives 0xAB.
      std::memcpy(&sample, &in[i * size_t(bytes) + size_t(channels == 1 ? 0 : k) * 2], 2);
      out[i * 3 + size_t(k)] = static_cast<BYTE>(sample >> 8);
    }
  }
  HBUF32 made = nullptr;
  if (!buf32Alloc(&made, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  if (!buf32MergeMem(made, 0, 0, out.data(), w, h)) {
    buf32Free(made);
    return nullptr;
  }
  return made;
}

}  // namespace

HBUF32 Grey16To24(HBUF32 source) { return HighBytesTo24(source, 2, 1); }
HBUF32 Rgb48To24(HBUF32 source) { return HighBytesTo24(source, 6, 3); }

HBUF32 To24Bit(HBUF32 source, DWORD type, HPALETTE palette) {
  switch (type) {
    // The result may be the source handle itself, so compare the two before freeing both.
    case IMGTYPE_RGB24: return source;
    case IMGTYPE_GREY16: return Grey16To24(source);
    case IMGTYPE_RGB48: return Rgb48To24(source);
    default: {
      HBUF32 made = nullptr;
      if (!cvt32BufType(2, nullptr, type, IMGTYPE_RGB24, source, &made, nullptr, palette, 0, 0, 0))
        return nullptr;
      return made;
    }
  }
}

}  // namespace bufwrap
