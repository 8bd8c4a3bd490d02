/*
 * Tests the engine's entry points for capability queries, refused calls and cleanup after
 * failures. The cleanup test relies on the static counters and the failure setting in Counting,
 * which have to be reset before each run. Source buffers are shared by the cases of a test, so a
 * lock left behind by one case would show.
 */
#include <gtest/gtest.h>

#include "KtxTest.h"

using namespace ktxtest;

TEST(KtxCapability, TableAndUntouchedRecords) {
  const struct {
    int type;
    DWORD mask;
    int flags;
    int param;
  } cases[] = {{1, 0x1FFF, 0, 28}, {2, 0x1FFF, 0, 16}, {3, 0x1FFF, 0, 4}, {4, 0x1FFF, 1, 40},
               {5, 0x1FFF, 1, 40}, {6, 0x1FFF, 1, 40}, {7, 0x1FFF, 0, 16}, {8, 0x7F1, 0, 24}};
  for (const auto& c : cases) {
    // The odd starting values show which fields the query writes: cbSize must still be 77
    // afterwards.
    TransformCapability cap{77, 0, 9, 0};
    QueryTransformCapability(c.type, &cap);
    EXPECT_EQ(cap.cbSize, 77);
    EXPECT_EQ(cap.dwTypeMask, c.mask) << c.type;
    EXPECT_EQ(cap.nFlags, c.flags) << c.type;
    EXPECT_EQ(cap.cbParam, c.param) << c.type;
  }
  // Types outside 1 to 8 must leave the whole record as it was.
  for (int type : {0, 9, 10, -1}) {
    TransformCapability cap{1, 2, 3, 4};
    QueryTransformCapability(type, &cap);
    EXPECT_EQ(cap.dwTypeMask, 2u);
    EXPECT_EQ(cap.nFlags, 3);
    EXPECT_EQ(cap.cbParam, 4);
  }
  // Passes if the call returns without crashing.
  QueryTransformCapability(1, nullptr);
}

TEST(KtxDispatch, UnknownTypeAndFlipDirectionLeaveTheErrorRecord) {
  Buf src(24, 2, 2);
  FlipParam flip{0};
  Request r(src.h, 1, flip);
  // Marker values; finding 5 and 7 again at the end proves that none of the refused calls wrote
  // those fields.
  r.error = {5, 6, 7};
  EXPECT_EQ(r.Run(10), KTX_BAD_PARAMETER);
  for (int direction : {0, 3}) {
    flip.nDirection = direction;
    EXPECT_EQ(r.Run(KTX_FLIP), KTX_BAD_PARAMETER);
  }
  EXPECT_EQ(r.error.nCode, 5);
  EXPECT_EQ(r.error.nLine, 7);
}

TEST(KtxDispatch, ContextChecksPerTransform) {
  Buf src(24, 4, 4);
  RotateParam rotate{30, {}};
  FlipParam flip{1};
  WarpParam warp{{{0, 0}, {4, 0}, {3, 4}, {1, 4}}, {}};
  CropParam crop{0, 0, 2, 2};
  CanvasParam canvas{1, 1, 1, 1, {}, 0};
  const struct {
    int type;
    void* param;
    int size;
    int module;
  } cases[] = {{KTX_ROTATE, &rotate, 16, KTX_MODULE_ROTATE}, {KTX_FLIP, &flip, 4, KTX_MODULE_FLIP},
               {KTX_WARP, &warp, 40, KTX_MODULE_WARP},       {KTX_CROP, &crop, 16, KTX_MODULE_CROP},
               {KTX_CANVAS, &canvas, 24, KTX_MODULE_CANVAS}};
  for (const auto& c : cases) {
    TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
    // The size is 4 bytes short, so the context itself is refused and the error must name the
    // transform's own module.
    TransformContext ctx{sizeof(TransformContext) - 4, src.h, nullptr, nullptr, nullptr, 2,
                         Counting::Table(), &progress, c.size, c.param};
    TransformError error{};
    EXPECT_EQ(TransformEffect(c.type, &ctx, &error), KTX_BAD_PARAMETER) << c.type;
    EXPECT_EQ(error.nModule, c.module) << c.type;
    // With the size put right, the missing progress record is the only fault left.
    ctx.cbSize = sizeof(TransformContext);
    ctx.pProgress = nullptr;
    EXPECT_EQ(TransformEffect(c.type, &ctx, &error), KTX_BAD_PARAMETER) << c.type;
    EXPECT_EQ(TransformEffect(c.type, nullptr, &error), KTX_BAD_PARAMETER) << c.type;
  }
  // The resize runs without a progress record; a null context is refused.
  ResizeParam resize{1, 2, 2, 0, 0};
  TransformContext ctx{sizeof(TransformContext), src.h, nullptr, nullptr, nullptr, 2,
                       Counting::Table(), nullptr, sizeof(resize), &resize};
  ASSERT_EQ(TransformEffect(KTX_RESIZE, &ctx, nullptr), KTX_OK);
  Buf made(ctx.hDest);
  EXPECT_EQ(made.Width(), 2);
  EXPECT_EQ(TransformEffect(KTX_RESIZE, nullptr, nullptr), KTX_BAD_PARAMETER);
}

TEST(KtxCleanup, AFailedRowRequestLeavesNothingBehind) {
  Buf src(24, 40, 30);
  Buf mask(8, 40, 30);
  ResizeParam resize{1, 20, 15, 0, 0};
  RotateParam rotate{30, {}};
  RotateParam quarter{90, {}};
  FlipParam flip{2};
  CropParam crop{1, 1, 10, 10};
  CanvasParam canvas{2, 2, 2, 2, {}, 0};
  // The slanted sides keep this one away from the rectangle chain, so it exercises GeneralWarp.
  WarpParam warp{{{0, 0}, {40, 0}, {30, 30}, {10, 30}}, {}};
  // Corners 0 and 1 share a column and the box is 30 by 40, so for the 40 by 30 source this
  // becomes a turn by 270 followed by a flip. It tests that the picture between the two steps is
  // freed.
  WarpParam chain{{{0, 0}, {0, 40}, {30, 40}, {30, 0}}, {}};
  const struct {
    int type;
    void* param;
    int size;
    int quality;
  } cases[] = {{KTX_RESIZE, &resize, 28, 2},  {KTX_RESIZE, &resize, 28, 258}, {KTX_RESIZE, &resize, 28, 1},
               {KTX_ROTATE, &rotate, 16, 4},  {KTX_ROTATE, &quarter, 16, 1},  {KTX_FLIP, &flip, 4, 1},
               {KTX_CROP, &crop, 16, 1},      {KTX_CANVAS, &canvas, 24, 1},   {KTX_WARP, &warp, 40, 2},
               {KTX_WARP, &chain, 40, 2}};
  for (const auto& c : cases)
    for (int failAt : {0, 1, 3}) {
      TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
      TransformContext ctx{sizeof(TransformContext), src.h, mask.h, nullptr, nullptr, c.quality,
                           Counting::Table(), &progress, c.size, c.param};
      Counting::Reset();
      // Moves the failure to different row requests: the first, or a later one when some blocks
      // are already held.
      Counting::failRowsAfter = failAt;
      const int result = TransformEffect(c.type, &ctx, nullptr);
      // A transform that makes few row requests can finish before the failure is due; its results
      // are then freed so that the counts still balance.
      if (result == KTX_OK) {
        if (ctx.hDest) Counting::Free(ctx.hDest);
        if (ctx.hDestMask) Counting::Free(ctx.hDestMask);
      } else {
        // The same code is expected from each transform, so the callback's status has to come
        // through unchanged.
        EXPECT_EQ(result, -7) << c.type << " at " << failAt;
        EXPECT_EQ(ctx.hDest, nullptr);
        EXPECT_EQ(ctx.hDestMask, nullptr);
      }
      // Compares totals, so a leaked intermediate picture is noticed even though no handle to it
      // reaches the test.
      EXPECT_EQ(Counting::created, Counting::freed) << c.type << " at " << failAt;
      BUFINFO info{};
      ASSERT_TRUE(buf32GetInfo(src.h, &info));
      // Freeing is not enough: the source must also be unlocked on every way out.
      EXPECT_EQ(info.lockCount, 0u) << c.type << " at " << failAt;
    }
}
