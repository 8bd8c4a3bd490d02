// The row-copying transforms: flip, crop, canvas and anchored canvas.

#include <algorithm>

#include "Engine.h"

namespace ktx {

namespace {

// Copies `width` pixels of every channel from (sx, 0) of one block to (dx, 0)
// of another, reversed when asked.
void CopyRow(const RowBlock& from, int sx, const RowBlock& to, int dx, int width, bool reversed) {
  // The source's sample size serves both blocks, because the destination is created with the
  // source's type. Reversed, a row of 4 pixels puts source pixel 3 at destination 0 and pixel 0 at
  // destination 3.
  const int size = from.Rows().nElementSize;
  const int channels = std::min(from.Channels(), to.Channels());
  for (int k = 0; k < channels; ++k)
    for (int i = 0; i < width; ++i)
      CopySample(to.At(k, dx + i, 0), from.At(k, sx + (reversed ? width - 1 - i : i), 0), size);
}

// Frame of a transform that makes a destination and copies rows into it.
class RowTransform {
 public:
  // info is kept by reference and must outlive the frame.
  RowTransform(Job& job, const TransformBufferInfo& info) : job_(job), info_(info), locks_(job.cb) {}

  // Creates the destination of the given size and locks both buffers; the
  // numbers name the failing step for the error record.
  int Start(int width, int height, int createLine, int lockSrcLine, int lockDstLine) {
    // The copy keeps type, bytes per pixel and the reserved value of the source; the size alone
    // changes.
    TransformBufferInfo made = info_;
    made.nWidth = width;
    made.nHeight = height;
    job_.ctx.hDest = nullptr;
    int status = job_.cb.pfnCreate(&made, &job_.ctx.hDest);
    if (status < 0) {
      job_.ctx.hDest = nullptr;
      // Goes through Fail and not Finish, as there is nothing to unlock or free yet, so no end
      // phase is reported either.
      return job_.Fail(status, createLine);
    }
    status = locks_.Lock(job_.ctx.hSrc, KTX_LOCK_READ);
    if (status < 0) return Finish(status, lockSrcLine);
    status = locks_.Lock(job_.ctx.hDest, KTX_LOCK_WRITE);
    if (status < 0) return Finish(status, lockDstLine);
    return KTX_OK;
  }

  // Reports the end, unlocks and, on failure, frees the destination.
  int Finish(int result, int line) {
    // The end phase with 100 is sent after failure and cancelling as well, so the result code
    // alone tells success. Unlocking comes before freeing because the held locks include the new
    // destination.
    job_.Report(KTX_PHASE_END, 100);
    locks_.UnlockAll();
    if (result < 0) {
      FreeDestination(job_.ctx);
      return job_.Fail(result, line);
    }
    return result;
  }

 private:
  Job& job_;
  const TransformBufferInfo& info_;
  Locks locks_;
};

int CheckedInfo(Job& job, TransformBufferInfo& info, int line) {
  info = TransformBufferInfo{};
  info.cbSize = sizeof(info);
  const int status = job.cb.pfnGetInfo(job.ctx.hSrc, &info);
  if (status < 0) return job.Fail(status, line);
  // Refusing empty pictures here also keeps the percent calculations from dividing by zero.
  if (info.nWidth <= 0 || info.nHeight <= 0) return job.Fail(KTX_BAD_PARAMETER, line);
  return KTX_OK;
}

}  // namespace

int RunFlip(TransformContext& ctx, int direction, TransformError* error) {
  const bool vertical = direction == 1;
  const int lineContext = vertical ? 131 : 75, lineInfo = vertical ? 138 : 82,
            lineType = vertical ? 176 : 120, linePalette = vertical ? 169 : 113,
            lineCreate = vertical ? 206 : 340, lineLockS = vertical ? 213 : 347,
            lineLockD = vertical ? 221 : 355, lineSrc = vertical ? 238 : 372,
            lineDst = vertical ? 247 : 381, lineCancel = vertical ? 294 : 454;
  // Checked again although TransformEffect has done so, because the warp's chains call this
  // function directly.
  if (!ContextValid(&ctx, 0)) {
    if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_FLIP, lineContext};
    return KTX_BAD_PARAMETER;
  }
  Job job(ctx, error, KTX_MODULE_FLIP);
  TransformBufferInfo info;
  int status = CheckedInfo(job, info, lineInfo);
  if (status < 0) return status;
  // IsSingleType also refuses 0 and combined codes such as 3.
  if (info.nType == 256 || info.nType == 512 || info.nType == 2048 || !IsSingleType(info.nType))
    return job.Fail(KTX_BAD_TYPE, lineType);
  job.Report(KTX_PHASE_START, 0);
  RowTransform frame(job, info);
  status = frame.Start(info.nWidth, info.nHeight, lineCreate, lineLockS, lineLockD);
  if (status < 0) return status;
  for (int y = 0; y < info.nHeight; ++y) {
    RowBlock source, target;
    status = source.Get(job.cb, ctx.hSrc, 0, y, info.nWidth, 1);
    if (status < 0) return frame.Finish(status, lineSrc);
    // A vertical flip changes only the target row: with 10 rows, source row 0 goes to row 9. A
    // horizontal flip keeps the row and reverses the pixels in CopyRow.
    status = target.Get(job.cb, ctx.hDest, 0, vertical ? info.nHeight - 1 - y : y, info.nWidth, 1);
    if (status < 0) {
      // Given back by hand because Finish unlocks the buffers before the block's destructor would
      // run.
      source.Release();
      return frame.Finish(status, lineDst);
    }
    CopyRow(source, 0, target, 0, info.nWidth, !vertical);
    source.Release();
    target.Release();
    if (job.Cancelled()) return frame.Finish(KTX_CANCELLED, lineCancel);
    // Four rows report 0, 25, 50 and 75; the 100 comes with the end phase.
    job.Report(KTX_PHASE_PERCENT, y * 100 / info.nHeight);
  }
  // Finishing first drops the frame's locks, and CopyPalette then takes its own.
  status = frame.Finish(KTX_OK, 0);
  if (status == KTX_OK && IsPaletteType(info.nType)) {
    status = CopyPalette(job.cb, ctx.hSrc, ctx.hDest);
    if (status < 0) {
      // Finish has already run, so the destination is freed directly; a second Finish would report
      // the end twice.
      FreeDestination(ctx);
      return job.Fail(status, linePalette);
    }
  }
  return status;
}

int Flip(TransformContext& ctx, TransformError* error) {
  return RunFlip(ctx, static_cast<const FlipParam*>(ctx.pParam)->nDirection, error);
}

int Crop(TransformContext& ctx, TransformError* error) {
  if (!ContextValid(&ctx, sizeof(CropParam))) {
    if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_CROP, 39};
    return KTX_BAD_PARAMETER;
  }
  Job job(ctx, error, KTX_MODULE_CROP);
  TransformBufferInfo info;
  int status = CheckedInfo(job, info, 46);
  if (status < 0) return status;
  if (!IsSingleType(info.nType)) return job.Fail(KTX_BAD_TYPE, 90);
  job.Report(KTX_PHASE_START, 0);
  const CropParam& r = *static_cast<const CropParam*>(ctx.pParam);
  // Comparing with width - nWidth avoids the overflow that nX + nWidth could cause. In a picture
  // 100 wide, nX = 90 with nWidth = 20 fails because 90 is more than 80.
  if (r.nX < 0 || r.nY < 0 || r.nWidth <= 0 || r.nHeight <= 0 || r.nX > info.nWidth - r.nWidth ||
      r.nY > info.nHeight - r.nHeight)
    return job.Fail(KTX_BAD_PARAMETER, 119);
  RowTransform frame(job, info);
  status = frame.Start(r.nWidth, r.nHeight, 131, 138, 146);
  if (status < 0) return status;
  for (int y = 0; y < r.nHeight; ++y) {
    RowBlock source, target;
    // The block covers the full source row from column 0, and CopyRow applies r.nX as the offset.
    status = source.Get(job.cb, ctx.hSrc, 0, r.nY + y, info.nWidth, 1);
    if (status < 0) return frame.Finish(status, 176);
    status = target.Get(job.cb, ctx.hDest, 0, y, r.nWidth, 1);
    if (status < 0) {
      source.Release();
      return frame.Finish(status, 189);
    }
    CopyRow(source, r.nX, target, 0, r.nWidth, false);
    source.Release();
    target.Release();
    if (job.Cancelled()) return frame.Finish(KTX_CANCELLED, 240);
    job.Report(KTX_PHASE_PERCENT, y * 100 / r.nHeight);
  }
  status = frame.Finish(KTX_OK, 0);
  if (status == KTX_OK && IsPaletteType(info.nType)) {
    status = CopyPalette(job.cb, ctx.hSrc, ctx.hDest);
    if (status < 0) {
      FreeDestination(ctx);
      return job.Fail(status, 83);
    }
  }
  return status;
}

int Canvas(TransformContext& ctx, TransformError* error) {
  if (!ContextValid(&ctx, sizeof(CanvasParam))) {
    if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_CANVAS, 40};
    return KTX_BAD_PARAMETER;
  }
  Job job(ctx, error, KTX_MODULE_CANVAS);
  TransformBufferInfo info;
  int status = CheckedInfo(job, info, 47);
  if (status < 0) return status;
  const bool three = info.nType == 1;
  if (!three && !(info.nType >= 16 && info.nType <= 1024 && IsSingleType(info.nType)))
    return job.Fail(KTX_BAD_TYPE, 65);
  const CanvasParam& p = *static_cast<const CanvasParam*>(ctx.pParam);
  if (p.nLeft < 0 || p.nRight < 0 || p.nTop < 0 || p.nBottom < 0)
    return job.Fail(KTX_BAD_PARAMETER, three ? 176 : 443);
  // No margins means no work: 0 is returned before any report, and hDest is left as the caller set
  // it.
  if (!p.nLeft && !p.nRight && !p.nTop && !p.nBottom) return 0;
  job.Report(KTX_PHASE_START, 0);
  // Summed in 64 bits so that large margins are caught by the check below and do not wrap.
  const long long w = static_cast<long long>(p.nLeft) + info.nWidth + p.nRight;
  const long long h = static_cast<long long>(p.nTop) + info.nHeight + p.nBottom;
  if (w > INT32_MAX || h > INT32_MAX) return job.Fail(KTX_BAD_PARAMETER, three ? 176 : 443);
  RowTransform frame(job, info);
  status = frame.Start(static_cast<int>(w), static_cast<int>(h), three ? 193 : 460, three ? 200 : 467,
                       three ? 208 : 475);
  if (status < 0) return status;
  BYTE fill[3] = {p.abFill[0], p.abFill[1], p.abFill[2]};
  if (!three) {
    // Outside type 1 the fill is a single value and must fit the type's range: 200 becomes 15 for
    // type 32 and 3 for type 16, but stays 200 for type 64.
    int limit = 255;
    if (info.nType == 16 || info.nType == 256) limit = 3;
    else if (info.nType == 32 || info.nType == 512) limit = 15;
    else if (info.nType == 128) limit = 1;
    fill[0] = static_cast<BYTE>(std::min<int>(fill[0], limit));
    if (IsPaletteType(info.nType)) {
      // Runs while the frame still holds its locks, so both buffers are locked a second time here.
      // A failure can therefore still go through Finish.
      status = CopyPalette(job.cb, ctx.hSrc, ctx.hDest);
      if (status < 0) return frame.Finish(status, 494);
    }
  }
  for (int t = 0; t < h; ++t) {
    const int sy = t - p.nTop;
    // With nTop = 2 and a source of 3 rows, target rows 2 to 4 take source rows 0 to 2; the others
    // are pure fill and fetch no source block.
    const bool hasSource = sy >= 0 && sy < info.nHeight;
    RowBlock source, target;
    if (hasSource) {
      status = source.Get(job.cb, ctx.hSrc, 0, sy, info.nWidth, 1);
      if (status < 0) return frame.Finish(status, three ? 262 : 554);
    }
    status = target.Get(job.cb, ctx.hDest, 0, t, static_cast<int>(w), 1);
    if (status < 0) {
      source.Release();
      return frame.Finish(status, three ? 274 : 566);
    }
    const int size = target.Rows().nElementSize;
    // The limit of 3 or 1 also keeps fill[k] within the values prepared above.
    const int channels = std::min(target.Channels(), three ? 3 : 1);
    for (int k = 0; k < channels; ++k)
      for (int x = 0; x < w; ++x) {
        BYTE* out = target.At(k, x, 0);
        const int sx = x - p.nLeft;
        if (hasSource && sx >= 0 && sx < info.nWidth) {
          CopySample(out, source.At(k, sx, 0), size);
        } else {
          out[0] = fill[k];
          // A two-byte sample repeats the fill byte, so 255 becomes 65535 and full intensity stays
          // full.
          if (size == 2) out[1] = fill[k];
        }
      }
    source.Release();
    target.Release();
    if (job.Cancelled()) return frame.Finish(KTX_CANCELLED, three ? 397 : 643);
    job.Report(KTX_PHASE_PERCENT, static_cast<int>(t * 100 / h));
  }
  return frame.Finish(KTX_OK, 0);
}

int AnchoredCanvas(TransformContext& ctx, TransformError* error) {
  if (!ContextValid(&ctx, sizeof(AnchoredCanvasParam))) {
    if (error) *error = {KTX_BAD_PARAMETER, KTX_MODULE_CANVAS, 79};
    return KTX_BAD_PARAMETER;
  }
  Job job(ctx, error, KTX_MODULE_CANVAS);
  TransformBufferInfo info{};
  info.cbSize = sizeof(info);
  const int status = job.cb.pfnGetInfo(ctx.hSrc, &info);
  if (status < 0) return job.Fail(status, 86);
  const AnchoredCanvasParam& a = *static_cast<const AnchoredCanvasParam*>(ctx.pParam);
  // Splits the extra size into two margins: centring 5 gives 2 before and 3 after. A target
  // smaller than the source gives a negative margin, which Canvas refuses; an unknown anchor
  // returns false.
  auto margins = [](int extra, int anchor, int& before, int& after) {
    if (anchor == 1) before = 0;
    else if (anchor == 2) before = extra;
    else if (anchor == 0) before = extra >> 1;
    else return false;
    after = extra - before;
    return true;
  };
  CanvasParam c{};
  if (!margins(a.nWidth - info.nWidth, a.nHorzAnchor, c.nLeft, c.nRight) ||
      !margins(a.nHeight - info.nHeight, a.nVertAnchor, c.nTop, c.nBottom))
    return job.Fail(KTX_BAD_PARAMETER, 144);
  std::copy(a.abFill, a.abFill + 4, c.abFill);
  c.nReserved = a.nReserved;
  // Canvas runs on a copy, so the caller's pParam and cbParam stay untouched; the destination
  // handle has to be carried back afterwards.
  TransformContext step = ctx;
  step.pParam = &c;
  step.cbParam = sizeof(c);
  const int result = Canvas(step, error);
  ctx.hDest = step.hDest;
  return result;
}

}  // namespace ktx
