// Turning and flipping a picture by a quarter turn or a mirror, and the turn
// that shows a picture file upright.

#include "kExifLib/Orientation.h"
#include "kExifLib/kExifLib.h"
#include "k32File/k32File.h"
#include "platform/LastError.h"
#include "vmbBuf/vmbBuf.h"

#include <cstring>

// An orientation of 0 means it is not known yet and is read from the file. Formats other than JPEG
// get no turn, even when an orientation is passed in.
extern "C" int gfnGetUprightTurn(HGLOBAL fileData, int orientation) {
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  if (!info || info->dwFormatId != static_cast<DWORD>(KF_FORMAT_JPG)) return kexif::kTurnNone;
  if (orientation == 0) orientation = kExifReadOrientation(info->szPath);
  return kexif::TurnForOrientation(orientation);
}

// Builds the turned picture in a new buffer and replaces the caller's handle only at the end, so a
// failure on the way leaves the old picture in place.
extern "C" BOOL gfnTurnImage(HBUF32* buffer, int turn) {
  if (!buffer || !buf32CheckValid(*buffer) || turn < kexif::kTurnNone || turn > kexif::kTurn270)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  // Returns before the pixel size is checked, so no turn succeeds for 1- and 4-bit pictures too.
  if (turn == kexif::kTurnNone) return TRUE;
  const auto op = static_cast<kexif::Turn>(turn);
  int w = 0, h = 0, bytes = 0;
  BUFINFO info{};
  if (!buf32GetWHU(*buffer, &w, &h, &bytes) || !buf32GetInfo(*buffer, &info)) return FALSE;
  // Whole bytes a pixel only: 1- and 4-bit pictures are widened first.
  if (bytes <= 0 || info.bitsPerPixel != static_cast<DWORD>(bytes) * 8) return platform::FailWith(ERROR_NOT_SUPPORTED);
  const bool swap = kexif::TurnSwapsSides(op);
  HBUF32 out = nullptr;
  // The memory starts uncleared, which relies on TurnPoint giving each source pixel a target of
  // its own so that the whole output is filled. A 4 by 3 picture given a quarter turn needs a 3 by
  // 4 buffer.
  if (!buf32AllocUncleared(&out, static_cast<int>(info.bitsPerPixel), swap ? h : w, swap ? w : h) || !out) return FALSE;
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  if (!buf32Lock(*buffer, BUF32_LOCK_READ, &from) || !from) {
    buf32Free(out);
    return FALSE;
  }
  if (!buf32Lock(out, BUF32_LOCK_WRITE, &to) || !to) {
    buf32Unlock(*buffer);
    buf32Free(out);
    return FALSE;
  }
  // Rows are contiguous and unpadded in both buffers.
  const size_t step = static_cast<size_t>(bytes);
  // Target offsets must use the output's row length. With rows of 3 pixels of 3 bytes, target (1,
  // 2) starts at (2 * 3 + 1) * 3 = 21.
  const size_t outWidth = static_cast<size_t>(swap ? h : w);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = from + static_cast<size_t>(y) * w * step;
    for (int x = 0; x < w; ++x) {
      int tx = 0, ty = 0;
      kexif::TurnPoint(op, w, h, x, y, &tx, &ty);
      std::memcpy(to + (static_cast<size_t>(ty) * outWidth + static_cast<size_t>(tx)) * step, row + x * step, step);
    }
  }
  // Both locks are released before the old buffer is freed and its handle replaced.
  buf32Unlock(out);
  buf32Unlock(*buffer);
  buf32Free(*buffer);
  *buffer = out;
  return TRUE;
}
