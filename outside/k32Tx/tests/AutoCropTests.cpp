// The automatic crop finds the content inside a plain border.
#include <gtest/gtest.h>

#include <vector>

#include "k32Tx/k32Tx.h"

namespace {

// A w x h picture of `border` with a block of `inside` at (x, y, bw, bh).
HBUF32 Framed(int w, int h, BYTE border, RECT block, BYTE inside) {
  HBUF32 b = nullptr;
  buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr);
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool in = x >= block.left && x < block.right && y >= block.top && y < block.bottom;
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = in ? inside : border;
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

int AutoCropOf(HBUF32 src, int flag, HBUF32* out, RECT* rect) {
  K32TXAUTOCROP p{0, flag};
  const BYTE white[3] = {255, 255, 255};
  return k32TxAction(K32TX_OP_AUTOCROP, 2, &p, 2, src, nullptr, out, nullptr, nullptr, white,
                     rect, 0);
}

}  // namespace

TEST(AutoCrop, TrimsTheBorderColour) {
  struct Case {
    BYTE border;
    int flag;
    RECT want;
  } cases[] = {
      {255, 0, {10, 5, 50, 25}},  // a white margin goes with flag 0
      {250, 0, {10, 5, 50, 25}},  // near white counts as white
      {0, 0, {0, 0, 60, 40}},     // a black margin is content for flag 0
      {0, 1, {10, 5, 50, 25}},    // flag 1 trims the corner's colour
  };
  for (const Case& c : cases) {
    HBUF32 src = Framed(60, 40, c.border, {10, 5, 50, 25}, 128);
    HBUF32 out = nullptr;
    RECT r{};
    ASSERT_EQ(AutoCropOf(src, c.flag, &out, &r), 1);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
    int w = 0, h = 0;
    buf32GetWHU(out, &w, &h, nullptr);
    EXPECT_EQ(w, c.want.right - c.want.left);
    EXPECT_EQ(h, c.want.bottom - c.want.top);
    buf32Free(out);
    buf32Free(src);
  }
}

TEST(AutoCrop, AllBorderKeepsTheWholePictureAndBadCallsFail) {
  HBUF32 src = Framed(8, 6, 255, {0, 0, 0, 0}, 0);
  HBUF32 out = nullptr;
  RECT r{};
  ASSERT_EQ(AutoCropOf(src, 0, &out, &r), 1);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.bottom, 6);
  buf32Free(out);
  out = nullptr;
  K32TXAUTOCROP p{0, 0};
  EXPECT_EQ(k32TxAction(1, 2, &p, 2, src, nullptr, &out, nullptr, nullptr, nullptr, &r, 0), 0);
  EXPECT_EQ(AutoCropOf(nullptr, 0, &out, &r), 0);
  EXPECT_EQ(out, nullptr);
  buf32Free(src);
}

TEST(AutoCrop, ReadsRowByRowAcrossDepths) {
  // An 8-bit picture: the first channel against the border.
  HBUF32 grey = nullptr;
  buf32Alloc(&grey, 8, 30, 20, BUF32_KIND_PLAIN, nullptr);
  std::vector<BYTE> row(30);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) row[size_t(x)] = (x >= 3 && x < 7 && y >= 12 && y < 15) ? 0 : 255;
    buf32Line(grey, y, BUF32_LINE_WRITE, row.data());
  }
  HBUF32 out = nullptr;
  RECT r{};
  ASSERT_EQ(AutoCropOf(grey, 0, &out, &r), 1);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 12);
  EXPECT_EQ(r.right, 7);
  EXPECT_EQ(r.bottom, 15);
  buf32Free(out);
  buf32Free(grey);
  // 1 and 16 bits: nothing to compare, the whole picture comes back.
  for (int bits : {1, 16}) {
    HBUF32 b = nullptr;
    buf32Alloc(&b, bits, 12, 9, BUF32_KIND_PLAIN, nullptr);
    out = nullptr;
    ASSERT_EQ(AutoCropOf(b, 1, &out, &r), 1) << bits;
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 9);
    buf32Free(out);
    buf32Free(b);
  }
}
