// SuperCCD rotation: which buffers are turned, the size of the upright
// picture and its pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "k32RotateFujiFilm/RotateFujiFilm.h"

namespace {

// A square-ish picture with a diamond of grey (value by its row) standing in
// it, black corners.
HBUF32 Diamond(int w, int h, int bits) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, bits, w, h, 0, nullptr)) return nullptr;
  const int bytes = bits / 8 / 3;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * bits / 8, 0);
  const int c = w / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::abs(x - c) + std::abs(y - c) <= c)
        for (int ch = 0; ch < 3; ++ch) {
          const size_t at = ((static_cast<size_t>(y) * w + x) * 3 + ch) * bytes;
          if (bytes == 2) {
            const uint16_t v = static_cast<uint16_t>(1000 + y * 100 + ch);
            std::memcpy(&px[at], &v, 2);
          } else {
            px[at] = static_cast<uint8_t>(10 + y + ch);
          }
        }
  buf32MergeMem(b, 0, 0, px.data(), w, h);
  return b;
}

struct Size {
  int w, h, bits;
};

Size SizeOf(HBUF32 b) {
  BUFINFO info{};
  buf32GetInfo(b, &info);
  return {info.width, info.height, static_cast<int>(info.bitsPerPixel)};
}

}  // namespace

TEST(RotateFujiFilm, TurnsOnlySquareBuffersOfItsDepth) {
  struct Case {
    int w, h, bits;
    bool sixteen;
    bool turned;
  };
  for (const Case c : {Case{101, 100, 48, true, true}, Case{100, 101, 48, true, true},
                       Case{102, 100, 48, true, false}, Case{100, 100, 24, true, false},
                       Case{100, 100, 48, false, false}, Case{100, 100, 24, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.bits << (c.sixteen ? " 16" : " 8"));
    HBUF32 b = Diamond(c.w, c.h, c.bits);
    ASSERT_NE(b, nullptr);
    const HBUF32 before = b;
    c.sixteen ? RotateFujiFilm16(&b) : RotateFujiFilm8(&b);
    if (!c.turned) {
      EXPECT_EQ(b, before);
      const Size s = SizeOf(b);
      EXPECT_EQ(s.w, c.w);
      EXPECT_EQ(s.h, c.h);
    } else {
      EXPECT_NE(b, before);
      EXPECT_FALSE(buf32CheckValid(before));
      // First row: the diamond's tip at L = J = w / 2; the output is 2J
      // wide and 2 (w - L) - 4 high.
      const int L = c.w / 2, J = c.w / 2;
      const Size s = SizeOf(b);
      EXPECT_EQ(s.w, 2 * J);
      EXPECT_EQ(s.h, 2 * (c.w - L) - 4);
      EXPECT_EQ(s.bits, c.bits);
    }
    buf32Free(b);
  }
  // Nothing to turn.
  HBUF32 none = nullptr;
  RotateFujiFilm16(&none);
  EXPECT_EQ(none, nullptr);
  RotateFujiFilm16(nullptr);
  HBUF32 black = nullptr;
  ASSERT_TRUE(buf32Alloc(&black, 48, 50, 50, 0, nullptr));
  const HBUF32 was = black;
  RotateFujiFilm16(&black);
  EXPECT_EQ(black, was);
  buf32Free(black);
}

TEST(RotateFujiFilm, UprightPixelsAlternateCopiedAndMeans) {
  HBUF32 b = Diamond(100, 100, 48);
  RotateFujiFilm16(&b);
  const Size s = SizeOf(b);
  ASSERT_EQ(s.w, 100);
  ASSERT_EQ(s.h, 96);
  std::vector<uint16_t> px(static_cast<size_t>(s.w) * s.h * 3);
  ASSERT_TRUE(buf32GetMem(b, 0, 0, s.w, s.h, reinterpret_cast<BYTE*>(px.data())));
  auto at = [&](int x, int y, int c) { return px[(static_cast<size_t>(y) * s.w + x) * 3 + c]; };
  // The first row's odd pixels are black.
  for (int x = 1; x < s.w; x += 2) ASSERT_EQ(at(x, 0, 0), 0) << x;
  // Inside, an interpolated pixel is the mean of its four neighbours'
  // sources, so it lies between the darkest and brightest of them.
  const int y = s.h / 2, x = s.w / 2 + (s.h / 2 + s.w / 2 + 1) % 2;  // n + x odd
  ASSERT_EQ((x + y) % 2, 1);
  const uint16_t v = at(x, y, 0);
  EXPECT_GT(v, 1000);
  EXPECT_GE(v, std::min({at(x - 1, y, 0), at(x + 1, y, 0), at(x, y - 1, 0), at(x, y + 1, 0)}) - 1);
  EXPECT_LE(v, std::max({at(x - 1, y, 0), at(x + 1, y, 0), at(x, y - 1, 0), at(x, y + 1, 0)}) + 1);
  // Channels keep their order.
  EXPECT_EQ(at(s.w / 2, s.h / 2 + (s.w / 2 + s.h / 2) % 2, 1) -
                at(s.w / 2, s.h / 2 + (s.w / 2 + s.h / 2) % 2, 0),
            1);
  buf32Free(b);
}
