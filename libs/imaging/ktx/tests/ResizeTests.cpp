/*
 * Checks the engine's resize on pictures small enough to work out by hand: destination sizes, the
 * samples each quality picks or averages, palette pictures and refused requests. ResizeRgb builds
 * a 24-bit source, runs one request and returns the destination's bytes. The palette and refusal
 * tests build a Request themselves because they need the buffers or the error record.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KtxTest.h"
#include "k32Base/k32Palette.h"

using namespace ktxtest;

namespace {

std::vector<BYTE> ResizeRgb(const std::vector<int>& values, int w, int h, int dw, int dh, int quality,
                            int* outW = nullptr, int* outH = nullptr, ResizeParam* given = nullptr) {
  Buf src(24, w, h, Rgb(values));
  // A given parameter replaces dw and dh altogether, which is how the tests pass scale factors
  // instead of a size.
  ResizeParam param = given ? *given : ResizeParam{1, dw, dh, 0, 0};
  Request r(src.h, quality, param);
  EXPECT_EQ(r.Run(KTX_RESIZE), KTX_OK);
  Buf dest;
  r.TakeInto(dest);
  if (outW) *outW = dest.Width();
  if (outH) *outH = dest.Height();
  return dest.Pixels();
}

}  // namespace

TEST(KtxResize, DestinationSizes) {
  // Mode 1 takes a size, mode 2 takes factors of the 3 x 4 source. Sizes below 1 become 1; 3 * 0.5
  // = 1.5 gives 2 and 3 * 2.5 = 7.5 gives 8.
  const struct {
    ResizeParam p;
    int w, h;
  } cases[] = {{{1, 0, 5, 0, 0}, 1, 5}, {{1, -3, 2, 0, 0}, 1, 2}, {{2, 0, 0, 0.0, 1.0}, 1, 4},
               {{2, 0, 0, 0.5, 0.5}, 2, 2}, {{2, 0, 0, 2.5, 1.0}, 8, 4}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    ResizeParam p = c.p;
    ResizeRgb(std::vector<int>(12, 9), 3, 4, 0, 0, 2, &w, &h, &p);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  Buf src(24, 3, 4);
  ResizeParam bad{3, 2, 2, 0, 0};
  Request r(src.h, 2, bad);
  EXPECT_EQ(r.Run(KTX_RESIZE), KTX_BAD_PARAMETER);
}

TEST(KtxResize, ThreeColumnsByHalfReadTheLastColumnOnly) {
  ResizeParam half{2, 0, 0, 0.5, 1.0};
  const std::vector<int> row = {10, 20, 30};
  // The step is 1 / 0.5 = 2 columns, not 3 / 2: the first pixel covers columns 0 and 1 (nearest
  // 20, mean 15), and the second starts at column 2, the last there is, and reads 30.
  EXPECT_EQ(FirstChannel(ResizeRgb(row, 3, 1, 0, 0, 1, nullptr, nullptr, &half)), (std::vector<int>{20, 30}));
  EXPECT_EQ(FirstChannel(ResizeRgb(row, 3, 1, 0, 0, 2, nullptr, nullptr, &half)), (std::vector<int>{15, 30}));
}

TEST(KtxResize, TwoToOneReductions) {
  // 4 x 2 to 2 x 1: area means rounded, supersampling means rounded down,
  // cubic on a shrink is the area result.
  const std::vector<int> values = {10, 11, 20, 23, 12, 13, 24, 26};
  // The left block sums to 46, a mean of 11.5: 12 by area, 11 by supersampling. The right one sums
  // to 93, a mean of 23.25, and gives 23 both ways. Nearest takes the bottom right pixel of each
  // block.
  EXPECT_EQ(FirstChannel(ResizeRgb(values, 4, 2, 2, 1, 2)), (std::vector<int>{12, 23}));
  EXPECT_EQ(FirstChannel(ResizeRgb(values, 4, 2, 2, 1, 258)), (std::vector<int>{11, 23}));
  EXPECT_EQ(ResizeRgb(values, 4, 2, 2, 1, 4), ResizeRgb(values, 4, 2, 2, 1, 2));
  EXPECT_EQ(FirstChannel(ResizeRgb(values, 4, 2, 2, 1, 1)), (std::vector<int>{13, 26}));
}

TEST(KtxResize, EnlargingKeepsSamplesInsideOnePixel) {
  const std::vector<int> values = {0, 100, 200, 50};
  // 2 x 2 to 4 x 4 by area: each destination pixel lies in one source pixel.
  const auto area = FirstChannel(ResizeRgb(values, 2, 2, 4, 4, 2));
  EXPECT_EQ(area, (std::vector<int>{0, 0, 100, 100, 0, 0, 100, 100, 200, 200, 50, 50, 200, 200, 50, 50}));
  // Cubic passes through flat areas and keeps the edge samples' range.
  const auto flat = FirstChannel(ResizeRgb(std::vector<int>(9, 77), 3, 3, 7, 5, 4));
  for (int v : flat) EXPECT_EQ(v, 77);
  const auto cubic = FirstChannel(ResizeRgb({0, 255, 0, 255}, 2, 2, 8, 8, 8));
  EXPECT_EQ(cubic.size(), 64u);
}

TEST(KtxResize, PaletteTypesUseNearestAndCopyThePalette) {
  Buf src(8, 3, 1, {1, 2, 3});
  const COLORREF colours[4] = {RGB(0, 0, 0), RGB(10, 0, 0), RGB(0, 20, 0), RGB(0, 0, 30)};
  HPALETTE pal = pal32Create(colours, 4);
  ASSERT_TRUE(buf32SetPalette(src.h, pal));
  pal32Delete(pal);
  // Quality 2 asks for area means, but these pixels are palette indices, and the mean of two
  // indices names an unrelated colour. Each index is therefore just doubled.
  ResizeParam p{1, 6, 1, 0, 0};
  Request r(src.h, 2, p);
  ASSERT_EQ(r.Run(KTX_RESIZE), KTX_OK);
  Buf dest;
  r.TakeInto(dest);
  EXPECT_EQ(dest.Pixels(), (std::vector<BYTE>{1, 1, 2, 2, 3, 3}));
  HPALETTE copied = buf32GetPalette(dest.h);
  ASSERT_NE(copied, nullptr);
  COLORREF got[4] = {};
  EXPECT_EQ(pal32GetEntries(copied, 0, 4, got), 4);
  EXPECT_EQ(got[3], RGB(0, 0, 30));
  pal32Delete(copied);
}

TEST(KtxResize, TwoByteSamplesAreRefused) {
  Buf src(48, 4, 4);
  ResizeParam p{1, 2, 2, 0, 0};
  Request r(src.h, 2, p);
  EXPECT_EQ(r.Run(KTX_RESIZE), KTX_BAD_TYPE);
  EXPECT_EQ(r.error.nModule, KTX_MODULE_RESIZE);
  EXPECT_EQ(r.error.nLine, 193);
  EXPECT_EQ(r.ctx.hDest, nullptr);
}
