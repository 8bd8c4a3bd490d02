/*
 * Checks the transforms that move whole pixels without mixing them: flip, crop and canvas, the
 * last with margins given directly or through an anchor. Transform runs one request at quality 1
 * and returns code, error and a copy of the pixels, so the destination is freed before the test
 * looks at them. Tests that need a forced type code or a preset destination build a Request
 * themselves.
 */
#include <gtest/gtest.h>

#include "KtxTest.h"

using namespace ktxtest;

namespace {

struct Result {
  int code = 0;
  int w = 0, h = 0;
  std::vector<BYTE> pixels;
  TransformError error{};
};

// Taking the parameter by value gives Request an object to point at for the whole call, even when
// a test passes a temporary.
template <typename P>
Result Transform(int type, HBUF32 src, P param) {
  Request r(src, 1, param);
  Result out;
  out.code = r.Run(type);
  out.error = r.error;
  if (out.code == KTX_OK) {
    Buf dest(r.ctx.hDest);
    out.w = dest.Width();
    out.h = dest.Height();
    out.pixels = dest.Pixels();
  }
  return out;
}

}  // namespace

TEST(KtxFlip, VerticalAndHorizontal) {
  Buf src(24, 3, 2, Rgb({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(FirstChannel(Transform(KTX_FLIP, src.h, FlipParam{1}).pixels), (std::vector<int>{4, 5, 6, 1, 2, 3}));
  const Result mirrored = Transform(KTX_FLIP, src.h, FlipParam{2});
  EXPECT_EQ(mirrored.pixels, Rgb({3, 2, 1, 6, 5, 4}));  // pixels keep their byte order
  Buf row(24, 3, 1, Rgb({1, 2, 3}));
  EXPECT_EQ(Transform(KTX_FLIP, row.h, FlipParam{1}).pixels, Rgb({1, 2, 3}));
  Buf column(8, 1, 3, {7, 8, 9});
  EXPECT_EQ(Transform(KTX_FLIP, column.h, FlipParam{2}).pixels, (std::vector<BYTE>{7, 8, 9}));
  // Two-byte samples are mirrored whole.
  Buf deep(16, 2, 1, {0x01, 0x02, 0x03, 0x04});
  EXPECT_EQ(Transform(KTX_FLIP, deep.h, FlipParam{2}).pixels, (std::vector<BYTE>{0x03, 0x04, 0x01, 0x02}));
}

TEST(KtxFlip, TypeCodesOutsideTheFlipAreRefused) {
  Buf src(8, 2, 2);
  for (int type : {256, 512, 2048}) {
    FlipParam p{1};
    Request r(src.h, 1, p);
    // Must follow the Request, whose constructor resets the override to 0; GetInfo then reports
    // this type for an 8-bit buffer.
    Counting::typeOverride = type;
    EXPECT_EQ(r.Run(KTX_FLIP), KTX_BAD_TYPE) << type;
    EXPECT_EQ(r.error.nLine, 176);
  }
  Counting::Reset();
}

TEST(KtxCrop, WholeAndOutOfRange) {
  Buf src(24, 3, 2, Rgb({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Transform(KTX_CROP, src.h, CropParam{0, 0, 3, 2}).pixels, Rgb({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Transform(KTX_CROP, src.h, CropParam{1, 1, 2, 1}).pixels, Rgb({5, 6}));
  // Refused are 1 + 3 columns out of 3, a negative left edge, an empty width, and 1 + INT32_MAX
  // rows, a sum that does not fit 32 bits and must not wrap into range.
  for (CropParam bad : {CropParam{1, 0, 3, 2}, CropParam{-1, 0, 1, 1}, CropParam{0, 0, 0, 1},
                        CropParam{0, 1, 1, INT32_MAX}}) {
    const Result r = Transform(KTX_CROP, src.h, bad);
    EXPECT_EQ(r.code, KTX_BAD_PARAMETER);
    EXPECT_EQ(r.error.nModule, KTX_MODULE_CROP);
    EXPECT_EQ(r.error.nLine, 119);
  }
}

TEST(KtxCanvas, MarginsAndFill) {
  Buf src(24, 4, 2, Rgb({1, 2, 3, 4, 5, 6, 7, 8}));
  {
    CanvasParam none{0, 0, 0, 0, {}, 0};
    Request r(src.h, 1, none);
    // With no margins the call returns 0 and leaves hDest alone. This marker is no real buffer, so
    // it must not reach a Buf, which would free it.
    r.ctx.hDest = reinterpret_cast<KTXHANDLE>(0x1234);
    EXPECT_EQ(r.Run(KTX_CANVAS), 0);
    EXPECT_EQ(r.ctx.hDest, reinterpret_cast<KTXHANDLE>(0x1234));
    r.ctx.hDest = nullptr;
  }
  // Margins run left, right, top, bottom: 2 + 4 + 3 gives a width of 9.
  const Result wide = Transform(KTX_CANVAS, src.h, CanvasParam{2, 3, 0, 0, {90, 91, 92, 0}, 0});
  ASSERT_EQ(wide.code, KTX_OK);
  EXPECT_EQ(wide.w, 9);
  EXPECT_EQ(wide.h, 2);
  std::vector<BYTE> expected;
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 9; ++x) {
      if (x >= 2 && x < 6) {
        // Maps back to the source values 1 to 8: row 1, x = 5 gives 4 + 5 - 1 = 8.
        const int v = row * 4 + x - 1;
        expected.insert(expected.end(), {BYTE(v), BYTE(v + 1), BYTE(v + 2)});
      } else {
        expected.insert(expected.end(), {90, 91, 92});
      }
    }
  EXPECT_EQ(wide.pixels, expected);

  Buf grey(8, 1, 1, {5});
  EXPECT_EQ(Transform(KTX_CANVAS, grey.h, CanvasParam{1, 0, 0, 1, {200, 0, 0, 0}, 0}).pixels,
            (std::vector<BYTE>{200, 5, 200, 200}));
  CanvasParam p{1, 0, 0, 0, {200, 0, 0, 0}, 0};
  Request r(grey.h, 1, p);
  // With the type reported as 128 the fill 200 is written as 1, while the source byte 5 is copied
  // unchanged.
  Counting::typeOverride = 128;
  ASSERT_EQ(r.Run(KTX_CANVAS), KTX_OK);
  Buf bilevel(r.ctx.hDest);
  EXPECT_EQ(bilevel.Pixels(), (std::vector<BYTE>{1, 5}));
  Counting::Reset();
  EXPECT_EQ(Transform(KTX_CANVAS, src.h, CanvasParam{-1, 0, 0, 0, {}, 0}).error.nLine, 176);
}

TEST(KtxCanvas, AnchoredMargins) {
  Buf src(8, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // Anchors 0, 0 halve the spare 7 columns and 3 rows, rounding the left and top shares down.
  const Result centred = Transform(KTX_ANCHORED_CANVAS, src.h, AnchoredCanvasParam{11, 5, 0, 0, {9, 0, 0, 0}, 0});
  ASSERT_EQ(centred.code, KTX_OK);
  EXPECT_EQ(centred.w, 11);
  EXPECT_EQ(centred.h, 5);
  // Left 3, right 4, top 1, bottom 2.
  EXPECT_EQ(centred.pixels[1 * 11 + 3], 1);
  EXPECT_EQ(centred.pixels[2 * 11 + 6], 8);
  EXPECT_EQ(centred.pixels[2 * 11 + 7], 9);
  EXPECT_EQ(centred.pixels[3 * 11 + 3], 9);
  // Anchors 2, 2 put all spare pixels to the left and above: 6 - 4 = 2 columns and 3 - 2 = 1 row.
  const Result corner = Transform(KTX_ANCHORED_CANVAS, src.h, AnchoredCanvasParam{6, 3, 2, 2, {9, 0, 0, 0}, 0});
  EXPECT_EQ(corner.pixels[1 * 6 + 2], 1);
  const Result badAnchor = Transform(KTX_ANCHORED_CANVAS, src.h, AnchoredCanvasParam{11, 5, 3, 0, {}, 0});
  EXPECT_EQ(badAnchor.code, KTX_BAD_PARAMETER);
  EXPECT_EQ(badAnchor.error.nLine, 144);
  const Result narrow = Transform(KTX_ANCHORED_CANVAS, src.h, AnchoredCanvasParam{3, 5, 0, 0, {}, 0});
  EXPECT_EQ(narrow.code, KTX_BAD_PARAMETER);
  // Both refusals share a code; only nLine tells a bad anchor from a canvas narrower than its
  // source, so these numbers must follow the engine's.
  EXPECT_EQ(narrow.error.nLine, 443);
}
