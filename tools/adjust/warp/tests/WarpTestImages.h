#pragma once
// Helpers of the warp engine's tests: 24-bit buffers of the buffer library
// made from and read into byte vectors, and a smooth test picture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"

namespace warptest {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // rows top first, 3 bytes a pixel
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// A buffer that frees itself.
class Buf {
 public:
  Buf() = default;
  explicit Buf(HBUF32 h) : m_h(h) {}
  ~Buf() {
    if (m_h) buf32Free(m_h);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  HBUF32 get() const { return m_h; }
  HBUF32* out() { return &m_h; }

 private:
  HBUF32 m_h = nullptr;
};

inline HBUF32 MakeBuffer(const Image& img, int bits = 24) {
  HBUF32 h = nullptr;
  EXPECT_TRUE(buf32Alloc(&h, bits, img.w, img.h, BUF32_KIND_PLAIN, nullptr));
  if (bits == 24 && !img.rgb.empty()) {
    EXPECT_TRUE(buf32MergeMem(h, 0, 0, img.rgb.data(), img.w, img.h));
  }
  return h;
}

inline Image ReadBuffer(HBUF32 h) {
  Image img;
  int bytes = 0;
  EXPECT_TRUE(buf32GetWHU(h, &img.w, &img.h, &bytes));
  EXPECT_EQ(bytes, 3);
  img.rgb.resize(size_t(img.w) * size_t(img.h) * 3);
  EXPECT_TRUE(buf32GetMem(h, 0, 0, img.w, img.h, img.rgb.data()));
  return img;
}

// Smooth content (low frequencies only), so that resamplers of different
// kernels agree closely on it.
inline Image Smooth(int w, int h) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      p[0] = uint8_t(128 + 90 * std::sin(x / 11.0) * std::cos(y / 13.0));
      p[1] = uint8_t(40 + 170.0 * x / w);
      p[2] = uint8_t(128 + 80 * std::sin((x + 2 * y) / 17.0));
    }
  return img;
}

inline Image Random(int w, int h, unsigned seed) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (auto& v : img.rgb) {
    seed = seed * 1103515245u + 12345u;
    v = uint8_t(seed >> 16);
  }
  return img;
}

}  // namespace warptest
