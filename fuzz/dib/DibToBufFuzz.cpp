// Feeds arbitrary bytes to the conversion library as a packed DIB of that
// length (held in memory of exactly that size, so any read past it is
// caught). A DIB it accepts becomes a buffer of the DIB's size.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> dib(data, data + size);
  HBUF32 buffer = nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  if (!k32cvt::DibToBuf(dib, &buffer, &palette, &type)) {
    if (buffer || palette) std::abort();
    return 0;
  }
  BUFINFO info;
  if (!buffer || !buf32GetInfo(buffer, &info)) std::abort();
  const auto width = static_cast<int32_t>(uint32_t(data[4]) | uint32_t(data[5]) << 8 |
                                          uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24);
  if (info.width != width) std::abort();
  buf32Free(buffer);
  if (palette) pal32Delete(palette);
  return 0;
}
