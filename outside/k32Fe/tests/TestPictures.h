#pragma once
// Small pictures for the engine's tests: a smooth photo-like pattern with
// edges and noise, in buffers of the base library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "k32Base/k32Base.h"

namespace fetest {

// Interleaved pixels (3 or 1 channels), rows top first.
inline std::vector<uint8_t> Pattern(int w, int h, int channels) {
  std::vector<uint8_t> v(size_t(w) * size_t(h) * size_t(channels));
  uint32_t seed = 11;
  size_t i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = int((seed >> 16) % 9) - 4;
      const int shade = 120 + int(70 * std::sin(x * 0.09) * std::cos(y * 0.07));
      const int square = ((x / 16 + y / 16) % 2) ? 40 : -40;
      const int r = std::clamp(shade + square + noise, 0, 255);
      const int g = std::clamp(shade * 3 / 4 + x, 0, 255);
      const int b = std::clamp(255 - shade + noise, 0, 255);
      if (channels == 1) {
        v[i++] = uint8_t((r * 299 + g * 587 + b * 114) / 1000);
      } else {
        v[i++] = uint8_t(r);
        v[i++] = uint8_t(g);
        v[i++] = uint8_t(b);
      }
    }
  return v;
}

inline HBUF32 Buffer(const std::vector<uint8_t>& pixels, int w, int h, int channels) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 8 * channels, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, pixels.data(), w, h);
  return b;
}

// A 1-bit buffer from one byte a pixel (128 and above set).
inline HBUF32 BitBuffer(const std::vector<uint8_t>& pixels, int w, int h) {
  const size_t stride = (size_t(w) + 7) / 8;
  std::vector<uint8_t> packed(stride * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[size_t(y) * size_t(w) + size_t(x)] >= 128) packed[size_t(y) * stride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 1, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, packed.data(), w, h);
  return b;
}

// A 1-bit buffer's pixels as one byte each, 0 or 255.
inline std::vector<uint8_t> BitPixels(void* buffer, int w, int h) {
  const size_t stride = (size_t(w) + 7) / 8;
  std::vector<uint8_t> packed(stride * size_t(h));
  if (!buf32GetMem(static_cast<HBUF32>(buffer), 0, 0, w, h, packed.data())) return {};
  std::vector<uint8_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v[size_t(y) * size_t(w) + size_t(x)] = (packed[size_t(y) * stride + size_t(x) / 8] & (0x80 >> (x % 8))) ? 255 : 0;
  return v;
}

inline std::vector<uint8_t> Pixels(void* buffer) {
  int w = 0, h = 0, bpp = 0;
  if (!buf32GetWHU(static_cast<HBUF32>(buffer), &w, &h, &bpp)) return {};
  std::vector<uint8_t> v(size_t(w) * size_t(h) * size_t(bpp));
  buf32GetMem(static_cast<HBUF32>(buffer), 0, 0, w, h, v.data());
  return v;
}

// A mask selecting a centred disc, soft at its rim.
inline std::vector<uint8_t> DiscMask(int w, int h) {
  std::vector<uint8_t> v(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x - w / 2.0, y - h / 2.0) - std::min(w, h) / 3.0;
      v[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(128.0 - d * 32.0, 0.0, 255.0));
    }
  return v;
}

}  // namespace fetest
