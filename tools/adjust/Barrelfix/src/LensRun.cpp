/*
 * Prepares the picture that the warp reads, runs the warp and fits the result into that picture's
 * frame. RotateLensSource has to come first: it leaves run.hWarp either as the source itself or as
 * a rotated copy owned by the run, and RunLensCorrection refuses to start without it. Running out
 * of memory and cancelling are recorded with a place number, and progress goes to the host's
 * callback.
 */
#include "Barrelfix/LensRun.h"

#include "k32Base/k32Image.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "ktx/BufferCallbacks.h"
#include "ktx/ktx.h"
#include "warp/WarpDriver.h"

namespace {

// Error places.
constexpr int kPlaceRotate = 1634;
// Several failures share KPIERR_NO_MEMORY; the place tells a result that could not be allocated
// from a warp that ran out of memory.
constexpr int kPlaceResult = 253;
constexpr int kPlaceCancelled = 298;
constexpr int kPlaceMemory = 302;

void Record(int code, int flag, int place) {
  c32SetDLLErrInfo(nullptr, code, LENS_ERROR_MODULE, 0, flag, place);
}

// Report to the host's callback, when there is one.
void Report(DSAIK32PCB* pcb, int code, INT_PTR value) {
  // The callback's answer is ignored, so the host cannot stop a run from here.
  if (pcb && pcb->pProcessCBFct) pcb->pProcessCBFct(code, value, 0, pcb->pData);
}

// The old picture goes first, so a failed rotation leaves run.hWarp null. RunLensCorrection then
// returns 0, and the next RotateLensSource with a nonzero angle tries again.
int RotateWithTransform(LENSOPTION& block, LENSRUNTIME& run, HBUF32 mask) {
  DropWarpPicture(run);
  const COLORREF colour = block.correction.crBackground;
  RotateParam param{};
  param.dAngle = block.dRotation;
  param.abFill[0] = GetRValue(colour);
  param.abFill[1] = GetGValue(colour);
  param.abFill[2] = GetBValue(colour);
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  TransformContext ctx{sizeof(TransformContext), run.hSource, mask, nullptr, nullptr,
                       KTX_QUALITY_BILINEAR, ktx::BufferCallbacks(), &progress,
                       sizeof param, &param};
  // A failed transform may still have set either handle, so both are checked and freed.
  if (TransformEffect(KTX_ROTATE, &ctx, nullptr) != KTX_OK || !ctx.hDest) {
    if (ctx.hDest) buf32Free(static_cast<HBUF32>(ctx.hDest));
    if (ctx.hDestMask) buf32Free(static_cast<HBUF32>(ctx.hDestMask));
    Record(KPIERR_NO_MEMORY, 0, kPlaceRotate);
    return 0;
  }
  // The warp reads no mask: the rotated mask is not kept.
  if (ctx.hDestMask) buf32Free(static_cast<HBUF32>(ctx.hDestMask));
  run.hWarp = static_cast<HBUF32>(ctx.hDest);
  return 1;
}

}  // namespace

void DropWarpPicture(LENSRUNTIME& run) {
  // hWarp may be the source itself, which the run only borrows and must not free here.
  if (run.hWarp && run.hWarp != run.hSource) buf32Free(run.hWarp);
  run.hWarp = nullptr;
}

int RotateLensSource(int, LENSOPTION& block, LENSRUNTIME& run, int, HBUF32 mask) {
  if (block.dRotation == 0) {
    block.bRotationPending = 0;
    if (run.hWarp != run.hSource) {
      DropWarpPicture(run);
      run.hWarp = run.hSource;
    }
    return 1;
  }
  // A finished rotation is reused, but a missing picture forces one even when nothing is marked
  // pending. The flag stays set after rotating, because RunLensCorrection reads it to discard a
  // result made from the earlier picture.
  if (!block.bRotationPending && run.hWarp) return 1;
  return RotateWithTransform(block, run, mask);
}

int RunLensCorrection(int, LENSOPTION& block, LENSRUNTIME& run, int imageType, HBUF32* result,
                      DSAIK32PCB* pcb) {
  if (!result || !run.hWarp) return 0;
  // Dropping the earlier result makes the allocation below take its size and depth from the
  // current hWarp.
  if (block.bRotationPending && *result) {
    buf32Free(*result);
    *result = nullptr;
  }
  if (!*result) {
    BUFINFO info{};
    if (!buf32GetInfo(run.hWarp, &info) ||
        !buf32Alloc(result, static_cast<int>(info.bitsPerPixel), info.width, info.height,
                    BUF32_KIND_PLAIN, nullptr)) {
      Record(KPIERR_NO_MEMORY, 3, kPlaceResult);
      return 0;
    }
  }
  if (pcb && pcb->pProcessCBFct) {
    Report(pcb, KPICB_BEGIN, pcb->lStartPercent);
    if (block.nCorrectionSet == LENS_SET_BOTH) pcb->lEndPercent = 100;
  }
  const int32_t activeGroup = block.correction.nActiveGroup;
  tagTRAPEZOIDPARAM& trapezoid = block.correction.trapezoid;
  // The warp reads these two from the trapezoid part, so the values of the whole correction
  // replace whatever was stored there.
  trapezoid.bKeepWhole = block.correction.bRetainAll;
  trapezoid.crBackground = block.correction.crBackground;

  int outcome = WARP_FAILED;
  {
    // The inner scope ends the context before the result is fitted and the end is reported.
    CWarpContext context;
    context.SetEscapeTest([] { return k32IsEscPressed(); });
    tagWARPJOB job{run.hWarp,  result,          &block.correction.spherical, &trapezoid,
                   imageType,  pcb,             run.pHorzLines,              run.pVertLines};
    outcome = WarpDriver(context, &job);
  }
  bool ok = false;
  switch (outcome) {
    case WARP_OK:
      // Fitting cannot fail the run: if it gives up, the warped picture stays at its own size.
      if (block.bFitToFrame) FitResultToFrame(run.hWarp, result, pcb, run.crFrameFill);
      ok = true;
      break;
    case WARP_CANCELLED: Record(LENS_ERROR_CANCELLED, 3, kPlaceCancelled); break;
    case WARP_NO_MEMORY: Record(KPIERR_NO_MEMORY, 3, kPlaceMemory); break;
    default: break;
  }
  // The active group is put back whatever the outcome, so a run does not change it.
  block.correction.nActiveGroup = activeGroup;
  if (pcb && pcb->pProcessCBFct) Report(pcb, KPICB_END, pcb->lEndPercent);
  return ok ? 1 : 0;
}

int FitResultToFrame(HBUF32 frame, HBUF32* result, DSAIK32PCB* pcb, COLORREF fill) {
  int W = 0, H = 0, w = 0, h = 0;
  if (!result || !*result || !buf32GetWHU(frame, &W, &H, nullptr) ||
      !buf32GetWHU(*result, &w, &h, nullptr) || w <= 0 || h <= 0)
    return 1;
  if (w == W && h == H) return 1;
  const COLORREF colour = fill & 0xFFFFFF;
  HBUF32 source = *result;
  HBUF32 shrunk = nullptr;
  int x = (W - w) / 2, y = (H - h) / 2, cw = w, ch = h;
  if (w > W || h > H) {
    // The tighter side decides the scale. A 600 x 400 result in a 500 x 375 frame compares 1.33
    // with 1.5, so it becomes 500 x 333 and starts at y = 21.
    if (double(W) / H < double(w) / h) {
      cw = W;
      ch = static_cast<int>(static_cast<long long>(W) * h / w);
      x = 0;
      y = (H - ch) / 2;
    } else {
      cw = static_cast<int>(static_cast<long long>(w) * H / h);
      ch = H;
      x = (W - cw) / 2;
      y = 0;
    }
    // Very flat results can round to nothing: 1000 x 5 in 100 x 100 gives a height of 0.
    if (cw < 1 || ch < 1) return 1;
    const int size[2] = {cw, ch};
    if (!k32BufferResample(size, *result, &shrunk, pcb)) return 1;
    source = shrunk;
  }
  HBUF32 framed = nullptr;
  if (!buf32Alloc(&framed, 24, W, H, BUF32_KIND_ONECOLOR, &colour)) {
    if (shrunk) buf32Free(shrunk);
    return 1;
  }
  // source may still be *result, so the merge has to come before that buffer is freed.
  buf32MergeBuf(source, 0, 0, cw, ch, framed, x, y);
  if (shrunk) buf32Free(shrunk);
  buf32Free(*result);
  *result = framed;
  return 1;
}
