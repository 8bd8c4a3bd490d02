/*
 * Checks the engine's rotation: exact quarter and half turns, the size of the turned picture,
 * refused requests and the loss of a turn there and back. RotateRgb runs one request on an RGB
 * picture with an optional mask and returns a Rotated, whose sizes and pixels are filled only when
 * the result is KTX_OK. Tests that change a request or chain two of them build Request directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KtxTest.h"

using namespace ktxtest;

namespace {

struct Rotated {
  int w = 0, h = 0, result = 0;
  std::vector<int> values;
  std::vector<BYTE> mask;
};

Rotated RotateRgb(const std::vector<int>& values, int w, int h, double angle, int quality,
                  const std::vector<BYTE>& mask = {}) {
  Buf src(24, w, h, Rgb(values));
  // The fill 7, 8, 9 is what Rgb makes of the value 7, so uncovered pixels read as 7 in the first
  // channel.
  RotateParam p{angle, {7, 8, 9}};
  Request r(src.h, quality, p);
  // Declared outside the block because the request holds only the handle, and the mask must live
  // until Run returns.
  Buf maskBuf;
  if (!mask.empty()) {
    EXPECT_TRUE(buf32Alloc(&maskBuf.h, 8, w, h, 0, nullptr));
    EXPECT_TRUE(buf32MergeMem(maskBuf.h, 0, 0, mask.data(), w, h));
    r.ctx.hSrcMask = maskBuf.h;
  }
  Rotated out;
  out.result = r.Run(KTX_ROTATE);
  if (out.result != KTX_OK) return out;
  Buf dest;
  r.TakeInto(dest);
  Buf destMask(r.ctx.hDestMask);
  out.w = dest.Width();
  out.h = dest.Height();
  out.values = FirstChannel(dest.Pixels());
  if (destMask.h) out.mask = destMask.Pixels();
  return out;
}

}  // namespace

TEST(KtxRotate, QuarterAndHalfTurnsPermutePixelsAndMask) {
  // 3 x 2:  1 2 3 / 4 5 6
  const std::vector<int> v = {1, 2, 3, 4, 5, 6};
  const std::vector<BYTE> m = {10, 20, 30, 40, 50, 60};
  // At 90 degrees the left column read upwards, 4 1, becomes the first row: a clockwise turn. 450
  // and -90 must give what 90 and 270 give.
  const struct {
    double angle;
    int w, h;
    std::vector<int> out;
  } cases[] = {{90, 2, 3, {4, 1, 5, 2, 6, 3}},   {450, 2, 3, {4, 1, 5, 2, 6, 3}},
               {270, 2, 3, {3, 6, 2, 5, 1, 4}},  {-90, 2, 3, {3, 6, 2, 5, 1, 4}},
               {180, 3, 2, {6, 5, 4, 3, 2, 1}}};
  for (const auto& c : cases) {
    const Rotated r = RotateRgb(v, 3, 2, c.angle, 1, m);
    ASSERT_EQ(r.result, KTX_OK) << c.angle;
    EXPECT_EQ(r.w, c.w) << c.angle;
    EXPECT_EQ(r.h, c.h) << c.angle;
    EXPECT_EQ(r.values, c.out) << c.angle;
    std::vector<int> maskValues(r.mask.begin(), r.mask.end());
    // The mask holds ten times the pixel values, so one expected list serves both.
    for (int& x : maskValues) x /= 10;
    EXPECT_EQ(maskValues, c.out) << c.angle;
  }
}

TEST(KtxRotate, TurnedBoundingBox) {
  // The sizes fit half extents rounded up and then doubled. For 4 x 2 at 30 degrees the half width
  // 2 * 0.866 + 1 * 0.5 = 2.23 becomes 3 and gives 6; the half height 1.87 becomes 2 and gives 4.
  const struct {
    int w, h;
    double angle;
    int ew, eh;
  } cases[] = {{100, 100, 45, 142, 142}, {100, 50, 0, 100, 50}, {100, 50, 360, 100, 50}, {4, 2, 30, 6, 4}};
  for (const auto& c : cases) {
    const Rotated r = RotateRgb(std::vector<int>(size_t(c.w * c.h), 50), c.w, c.h, c.angle, 2);
    ASSERT_EQ(r.result, KTX_OK);
    EXPECT_EQ(r.w, c.ew) << c.angle;
    EXPECT_EQ(r.h, c.eh) << c.angle;
  }
}

TEST(KtxRotate, ZeroDegreesIsTheIdentityForEveryMethod) {
  std::vector<int> v;
  for (int i = 0; i < 30; ++i) v.push_back(i * 7 % 256);
  for (int q : {1, 2, 4}) {
    const Rotated r = RotateRgb(v, 6, 5, 0, q);
    ASSERT_EQ(r.result, KTX_OK) << q;
    EXPECT_EQ(r.values, v) << q;
  }
}

TEST(KtxRotate, MethodsAndCodes) {
  EXPECT_EQ(RotateRgb({1, 2, 3, 4}, 2, 2, 30, 8).result, KTX_BAD_PARAMETER);
  // A one-pixel-wide source goes through nearest neighbour whatever is asked.
  const std::vector<int> column = {10, 200, 30, 90};
  EXPECT_EQ(RotateRgb(column, 1, 4, 30, 4).values, RotateRgb(column, 1, 4, 30, 1).values);
  // Two-byte samples: quarter turns only.
  Buf deep(48, 3, 2);
  RotateParam p{30, {}};
  Request r(deep.h, 2, p);
  EXPECT_EQ(r.Run(KTX_ROTATE), KTX_BAD_TYPE);
  // The request keeps a pointer to p, so this changes the angle of the next Run.
  p.dAngle = 90;
  ASSERT_EQ(r.Run(KTX_ROTATE), KTX_OK);
  Buf turned(r.ctx.hDest);
  EXPECT_EQ(turned.Width(), 2);
}

TEST(KtxRotate, ThereAndBackKeepsASmoothPicture) {
  const int n = 64;
  std::vector<int> v;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) v.push_back(static_cast<int>(128 + 60 * std::sin(x * 0.15) * std::cos(y * 0.11)));
  for (int q : {2, 4}) {
    Buf src(24, n, n, Rgb(v));
    RotateParam there{30, {}}, back{-30, {}};
    Request r1(src.h, q, there);
    ASSERT_EQ(r1.Run(KTX_ROTATE), KTX_OK);
    Buf mid(r1.ctx.hDest);
    Request r2(mid.h, q, back);
    ASSERT_EQ(r2.Run(KTX_ROTATE), KTX_OK);
    Buf out(r2.ctx.hDest);
    const auto got = FirstChannel(out.Pixels());
    // Each turn enlarges the picture around its centre, so the original lies in the middle of the
    // result.
    const int ox = (out.Width() - n) / 2, oy = (out.Height() - n) / 2;
    double error = 0;
    int count = 0;
    // Only the middle 32 x 32 pixels count, which keeps the blend with the fill at the picture's
    // borders out of the error.
    for (int y = 16; y < 48; ++y)
      for (int x = 16; x < 48; ++x) {
        const double d = got[size_t((y + oy) * out.Width() + x + ox)] - v[size_t(y * n + x)];
        error += d * d;
        ++count;
      }
    // The tiny addend keeps the quotient finite at zero error; 30 dB is a root mean square
    // difference of about 8 levels.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (error / count + 1e-9));
    EXPECT_GT(psnr, 30.0) << q;
  }
}
