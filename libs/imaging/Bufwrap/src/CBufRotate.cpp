// CBuf: rotation and keystone through the transform engine.

#include <cmath>
#include <cstdlib>

#include "Bufwrap/CBuf.h"
#include "ktx/BufferCallbacks.h"
#include "ktx/CTxEngine.h"
#include "ktx/ktx.h"

namespace {

constexpr int kEngineBilinear = 2;

// Runs one transform of the engine on `picture` (and `mask`); the new
// picture and mask come back through the two out pointers.
bool RunEngine(int type, void* param, int size, HBUF32 picture, HBUF32 mask, HBUF32* newPicture,
               HBUF32* newMask) {
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  TransformContext ctx{sizeof(TransformContext), picture, mask, nullptr, nullptr, kEngineBilinear,
                       ktx::BufferCallbacks(), &progress, size, param};
  // On failure the two out pointers are not written, so callers set them to null beforehand.
  if (TransformEffect(type, &ctx, nullptr) != KTX_OK) return false;
  *newPicture = static_cast<HBUF32>(ctx.hDest);
  *newMask = static_cast<HBUF32>(ctx.hDestMask);
  return true;
}

}  // namespace

int CBuf::RotateCore(CBuf* dst, double angle, int method, int crop) {
  // No turn is needed at these two angles: the call succeeds without writing dst, which may even
  // be null here.
  if (angle == 0.0 || angle == 360.0) return 1;
  if (!dst) return 0;
  CTxEngine engine(nullptr, method, nullptr, 0, 0);
  HBUF32 result = nullptr;
  if (!engine.Rotate(m_hBuf, IMGTYPE_RGB24, &result, angle) || !result) return 0;
  int sw = 0, sh = 0, rw = 0, rh = 0;
  // The source size is read before dst is freed, because dst may be this very object.
  GetWHU(&sw, &sh, nullptr);
  buf32GetWHU(result, &rw, &rh, nullptr);
  if (!crop || (rw == sw && rh == sh)) {
    dst->Free();
    dst->m_hBuf = result;
    return 1;
  }
  HBUF32 cut = nullptr;
  // Cuts a window of the source's size from the middle of the enlarged result: for a 100 x 80
  // source and a 140 x 140 result it starts at column 20, row 30.
  const BOOL made = buf32GetBuf(result, rw / 2 - sw / 2, rh / 2 - sh / 2, sw, sh, &cut);
  // The full result is released before the check, so neither outcome leaks it, and dst keeps its
  // old picture if the cut failed.
  buf32Free(result);
  if (!made) return 0;
  dst->Free();
  dst->m_hBuf = cut;
  return 1;
}

void CBuf::RotateNoCrop(double angle, CBuf* mask) {
  if (angle == 0.0 || !m_hBuf) return;
  RotateParam param{angle, {}};
  HBUF32 picture = nullptr, newMask = nullptr;
  if (!RunEngine(KTX_ROTATE, &param, sizeof(param), m_hBuf, mask ? mask->m_hBuf : nullptr,
                 &picture, &newMask))
    return;
  AdoptTransformed(picture, newMask, mask);
}

void CBuf::PerspectNoCrop(double k, CBuf* mask) {
  if (k == 0.0 || !m_hBuf) return;
  int w = 0, h = 0;
  if (!GetWHU(&w, &h, nullptr)) return;
  const LONG m = static_cast<LONG>(std::fabs(k) * w / 2);
  WarpParam param{};
  // Corners run clockwise from the top left. For k = -0.2 and w = 100, m is 10: the top edge spans
  // 0 to 120 and the bottom edge 10 to 110, and the shift by m keeps every coordinate from going
  // negative.
  if (k < 0) {
    param.aptCorner[0] = {0, 0};
    param.aptCorner[1] = {w + 2 * m, 0};
    param.aptCorner[2] = {w + m, h};
    param.aptCorner[3] = {m, h};
  } else {
    param.aptCorner[0] = {m, 0};
    param.aptCorner[1] = {w + m, 0};
    param.aptCorner[2] = {w + static_cast<LONG>(w * k) + m, h};
    param.aptCorner[3] = {0, h};
  }
  HBUF32 picture = nullptr, newMask = nullptr;
  if (!RunEngine(KTX_WARP, &param, sizeof(param), m_hBuf, mask ? mask->m_hBuf : nullptr, &picture,
                 &newMask))
    return;
  AdoptTransformed(picture, newMask, mask);
}

// Takes ownership of both handles. It may run only after the engine has succeeded, since it frees
// the picture the engine read from. Without a new mask the caller's mask stays as it is; a new
// mask that has no object to receive it is freed here.
void CBuf::AdoptTransformed(HBUF32 picture, HBUF32 newMask, CBuf* mask) {
  Free();
  m_hBuf = picture;
  if (!newMask) return;
  if (mask) {
    mask->Free();
    mask->m_hBuf = newMask;
  } else {
    buf32Free(newMask);
  }
}
