/*
 * Compares, copies, inverts and bit-packs buffers of the caller, keeping nothing between calls.
 */
#include "K32MISC/K32Misc.h"

#include <cstring>

extern "C" {

int k32MiscCompare(const void* a, const void* b, uint32_t n) {
  // With n of 0 neither pointer is read, so both may be null.
  if (n == 0) return 0;
  const int r = std::memcmp(a, b, n);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void k32MiscCopy(void* target, const void* source, uint32_t n) {
  if (n != 0) std::memmove(target, source, n);
}

void k32MiscInvert(void* bytes, uint32_t n) {
  auto* p = static_cast<uint8_t*>(bytes);
  for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

void k32MiscPackBits(const uint8_t* source, uint8_t* target, uint32_t n, int /*flags*/) {
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint8_t v = 0;
    for (int b = 0; b < 8; ++b) v = static_cast<uint8_t>((v << 1) | (source[i + b] != 0));
    *target++ = v;
  }
  if (i < n) {
    uint8_t v = 0;
    int b = 0;
    // The first byte left over takes bit 7: {5, 0, 1} gives 10100000, the five low bits staying 0.
    for (; i < n; ++i, ++b) v = static_cast<uint8_t>(v | ((source[i] != 0) << (7 - b)));
    *target = v;
  }
}

}  // extern "C"
