#pragma once
// Small pictures for the tests of the buffer classes.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Bufwrap/CBuf.h"

namespace bufwrap::test {

// A 24-bit buffer whose pixel (x, y) is (r(x, y), g, b) from `pixel`.
template <typename F>
void Make24(CBuf& b, int w, int h, F pixel) {
  ASSERT_TRUE(b.Alloc(24, w, h));
  std::vector<BYTE> data(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto p = pixel(x, y);
      for (int k = 0; k < 3; ++k) data[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)] = p[k];
    }
  ASSERT_TRUE(b.MergeMem(0, 0, data.data(), w, h));
}

inline void MakeFlat(CBuf& b, int w, int h, BYTE r, BYTE g, BYTE bl) {
  Make24(b, w, h, [&](int, int) { return std::array<BYTE, 3>{r, g, bl}; });
}

inline std::vector<BYTE> Pixels(CBuf& b) {
  int w = 0, h = 0, bytes = 0;
  EXPECT_TRUE(b.GetWHU(&w, &h, &bytes));
  std::vector<BYTE> v(size_t(w) * size_t(h) * size_t(bytes));
  EXPECT_TRUE(b.GetMem(nullptr, v.data()));
  return v;
}

inline std::array<BYTE, 3> At(CBuf& b, int x, int y) {
  BYTE p[3] = {};
  EXPECT_TRUE(b.GetMem(x, y, 1, 1, p));
  return {p[0], p[1], p[2]};
}

}  // namespace bufwrap::test
