/*
 * Carries out the steps that the transforms have in common, all of them through the caller's
 * callback table. A transform checks its context, builds a Job for reports and failures, then
 * takes locks and row blocks whose destructors give them back on an early return. Rows must be
 * released before their buffer is unlocked, and a buffer unlocked before it is freed.
 */
#include "Engine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ktx {

int Job::Fail(int code, int line) const {
  if (error_) {
    error_->nCode = code;
    error_->nModule = module_;
    error_->nLine = line;
  }
  return code;
}

void Job::Report(int phase, int value) const {
  const TransformProgress* p = ctx.pProgress;
  // The null checks matter for the resize, whose entry check does not look at pProgress.
  if (p && p->pfnProgress) p->pfnProgress(p->pUserData, phase, value);
}

bool Job::Cancelled() const {
  const TransformProgress* p = ctx.pProgress;
  return p && p->pfnQueryCancel && p->pfnQueryCancel(p->pUserData);
}

bool ContextValid(const TransformContext* ctx, int paramSize) {
  if (!ctx || ctx->cbSize != static_cast<int>(sizeof(TransformContext))) return false;
  if (!ctx->pCallbacks || ctx->pCallbacks->cbSize != static_cast<int>(sizeof(TransformCallbacks)))
    return false;
  if (!ctx->pProgress || ctx->pProgress->cbSize != static_cast<int>(sizeof(TransformProgress)))
    return false;
  if (ctx->cbParam > 0 && !ctx->pParam) return false;
  // A non-zero paramSize demands an exact match: a crop needs cbParam to be 16, and a larger
  // record fails as well.
  if (paramSize && (ctx->cbParam != paramSize || !ctx->pParam)) return false;
  return true;
}

int RowBlock::Get(TransformCallbacks& cb, KTXHANDLE buffer, int x, int y, int width, int rows) {
  Release();
  rows_ = TransformRows{};
  rows_.cbSize = sizeof(TransformRows);
  rows_.nX = x;
  rows_.nY = y;
  rows_.nWidth = width;
  rows_.nRows = rows;
  const int status = cb.pfnGetRows(buffer, &rows_);
  if (status < 0) return status;
  // At and CopySample work with samples of 1 or 2 bytes, so another size is treated as 1.
  if (rows_.nElementSize != 1 && rows_.nElementSize != 2) rows_.nElementSize = 1;
  cb_ = &cb;
  buffer_ = buffer;
  held_ = true;
  return status;
}

void RowBlock::Release() {
  if (!held_) return;
  // Cleared before the callback, so the destructor does nothing after an explicit Release.
  held_ = false;
  cb_->pfnReleaseRows(buffer_, &rows_);
}

int Locks::Lock(KTXHANDLE buffer, int mode) {
  const int status = cb_.pfnLock(buffer, mode);
  // A failed lock is not recorded and so is never unlocked.
  if (status >= 0) held_.push_back(buffer);
  return status;
}

void Locks::UnlockAll() {
  for (KTXHANDLE h : held_) cb_.pfnUnlock(h);
  held_.clear();
}

int CopyPalette(TransformCallbacks& cb, KTXHANDLE source, KTXHANDLE target) {
  Locks locks(cb);
  int status = locks.Lock(source, KTX_LOCK_READ);
  if (status < 0) return status;
  status = locks.Lock(target, KTX_LOCK_WRITE);
  if (status < 0) return status;
  TransformPalette from{sizeof(TransformPalette), 0, nullptr};
  status = cb.pfnGetPalette(source, &from);
  if (status < 0) return status;
  TransformPalette to{sizeof(TransformPalette), 0, nullptr};
  status = cb.pfnGetPalette(target, &to);
  if (status >= 0) {
    // Never more entries than the target has room for.
    const int count = std::min(from.nCount, to.nCount);
    if (count > 0 && from.pEntries && to.pEntries)
      std::memcpy(to.pEntries, from.pEntries, size_t(count) * sizeof(DWORD));
    // The target commits as many entries as it received.
    to.nCount = std::max(count, 0);
    cb.pfnReleasePalette(target, &to);
  }
  cb.pfnReleasePalette(source, &from);
  return status;
}

void FreeDestination(TransformContext& ctx) {
  if (ctx.hDest) ctx.pCallbacks->pfnFree(ctx.hDest);
  if (ctx.hDestMask) ctx.pCallbacks->pfnFree(ctx.hDestMask);
  ctx.hDest = nullptr;
  ctx.hDestMask = nullptr;
}

const double (&CubicWeights())[4][256] {
  static double table[4][256];
  static std::once_flag built;
  std::call_once(built, [] {
    // The four weights add up to 1 for each fraction: i = 128 gives -0.0625, 0.5625, 0.5625,
    // -0.0625, and i = 0 gives 0, 1, 0, 0.
    for (int i = 0; i < 256; ++i) {
      const double t = i / 256.0, t2 = t * t, t3 = t2 * t;
      table[0][i] = (2 * t2 - t3 - t) / 2;
      table[1][i] = (3 * t3 - 5 * t2 + 2) / 2;
      table[2][i] = (t + 4 * t2 - 3 * t3) / 2;
      table[3][i] = (t3 - t2) / 2;
    }
  });
  return table;
}

}  // namespace ktx
