/*
 * Cuts rectangles out of k32 buffers for the crop tool and its wizard. CropAction is the run
 * without a dialog: it checks source and mask, empties the output slots, finds or clips the
 * rectangle, then cuts picture and mask alike so that they stay aligned. New buffers reach the
 * slots only after both cuts have worked.
 */
#include "trimwiz/CropBuffers.h"

#include "k32Tx/k32Tx.h"
#include "trimwiz/CropGeometry.h"

namespace trimwiz {

bool SourceUsable(HBUF32 source) {
  BUFINFO info{};
  if (!source || !buf32GetInfo(source, &info)) return false;
  if (info.oneColor != 0) {
    // A source marked oneColor counts as usable only if it can be locked for writing; the lock is
    // dropped at once.
    if (!buf32Lock(source, BUF32_LOCK_WRITE, nullptr)) return false;
    buf32Unlock(source);
  }
  return true;
}

bool CutRect(HBUF32 source, const RECT& r, HBUF32* out) {
  int w = 0, h = 0;
  if (!out || !buf32GetWHU(source, &w, &h, nullptr)) return false;
  const int cw = r.right - r.left, ch = r.bottom - r.top;
  // Refuses instead of clipping: on a picture 100 wide, a right edge of 101 fails. CropAction
  // therefore clips first.
  if (cw <= 0 || ch <= 0 || r.left < 0 || r.top < 0 || r.right > w || r.bottom > h) return false;
  HBUF32 cut = nullptr;
  if (!buf32GetBuf(source, r.left, r.top, cw, ch, &cut) || !cut) return false;
  *out = cut;
  return true;
}

bool AutoCrop(HBUF32 source, int flag, HBUF32* out, RECT* found) {
  const K32TXAUTOCROP param{0, flag};
  const BYTE white[3] = {255, 255, 255};
  HBUF32 result = nullptr;
  RECT r{};
  if (!k32TxAction(K32TX_OP_AUTOCROP, 2, &param, 2, source, nullptr, &result, nullptr, nullptr,
                   white, &r, 0) ||
      !result)
    return false;
  *out = result;
  *found = r;
  return true;
}

bool CropAction(int mode, RECT& rect, HBUF32 source, HBUF32 sourceMask, HBUF32* dest,
                HBUF32* destMask) {
  int w = 0, h = 0, bytes = 0;
  if (!SourceUsable(source) || !buf32GetWHU(source, &w, &h, &bytes)) return false;
  if (!dest) return false;
  if (sourceMask) {
    int mw = 0, mh = 0, mb = 0;
    if (!destMask || !buf32GetWHU(sourceMask, &mw, &mh, &mb) || mw != w || mh != h || mb != 1)
      return false;
  }
  // Free what the slots hold, unless it is one of the pictures being cut.
  auto release = [&](HBUF32* slot) {
    if (slot && *slot) {
      if (*slot != source && *slot != sourceMask) buf32Free(*slot);
      *slot = nullptr;
    }
  };
  release(dest);
  if (sourceMask) release(destMask);

  HBUF32 picture = nullptr;
  if (mode == kCropAuto || mode == kCropAutoRect) {
    RECT found{};
    // kCropAuto keeps the picture the library returns. kCropAutoRect keeps just the rectangle, and
    // CutRect makes the picture below.
    if (!AutoCrop(source, mode == kCropAuto ? 0 : 1, &picture, &found)) return false;
    rect = found;
    if (mode == kCropAutoRect) {
      buf32Free(picture);
      picture = nullptr;
    }
  }
  RECT r = rect;
  if (!ClipToPicture(r, w, h)) {
    if (picture) buf32Free(picture);
    return false;
  }
  rect = r;
  if (!picture && !CutRect(source, r, &picture)) return false;
  HBUF32 mask = nullptr;
  if (sourceMask && !CutRect(sourceMask, r, &mask)) {
    buf32Free(picture);
    return false;
  }
  *dest = picture;
  if (sourceMask) *destMask = mask;
  return true;
}

}  // namespace trimwiz
