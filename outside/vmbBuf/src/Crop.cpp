// Cutting a picture and its alpha channel to a rectangle.

#include "platform/LastError.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// Right and bottom are exclusive: a 10 by 6 buffer accepts right = 10 but refuses 11. Empty or
// reversed rectangles fail as well, so the width and height cut later are at least 1.
bool Inside(HBUF32 buffer, const RECT& r) {
  int w = 0, h = 0;
  if (!buf32GetWHU(buffer, &w, &h, nullptr)) return false;
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w && r.bottom <= h;
}

}  // namespace

extern "C" BOOL gfnAutoCropImage(HBUF32* buffer, HBUF32* alpha, HPALETTE, const RECT* rect, int) {
  if (!buffer || !rect || !buf32CheckValid(*buffer) || !Inside(*buffer, *rect))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const bool withAlpha = alpha && *alpha && buf32CheckValid(*alpha);
  if (withAlpha && !Inside(*alpha, *rect)) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  HBUF32 cut = nullptr;
  if (!buf32GetBuf(*buffer, rect->left, rect->top, w, h, &cut) || !cut) return FALSE;
  HBUF32 cutAlpha = nullptr;
  if (withAlpha && (!buf32GetBuf(*alpha, rect->left, rect->top, w, h, &cutAlpha) || !cutAlpha)) {
    buf32Free(cut);
    return FALSE;
  }
  // The originals are freed only once both cuts exist. A failure on the alpha cut therefore leaves
  // both of the caller's handles as they were, still matching each other.
  buf32Free(*buffer);
  *buffer = cut;
  if (withAlpha) {
    buf32Free(*alpha);
    *alpha = cutAlpha;
  }
  return TRUE;
}
