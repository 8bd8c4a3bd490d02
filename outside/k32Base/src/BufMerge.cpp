// Masked merges of a buffer's rectangle into another buffer or into caller
// memory, row by row through i32Merge.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Buffer.h"
#include "BufferTable.h"
#include "PixelOps.h"
#include "k32Base/k32Image.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {

// The source rectangle: `rect` clipped to the source, or the whole source.
// false when nothing of it lies in the source.
bool SourceRect(const Buffer& source, const RECT* rect, ClipRect& out) {
  if (!rect) {
    out = {0, 0, source.Width(), source.Height()};
    return true;
  }
  return ClipToArea(rect->left, rect->top, static_cast<long long>(rect->right) - rect->left,
                    static_cast<long long>(rect->bottom) - rect->top, source.Width(),
                    source.Height(), out);
}

// Where a source rectangle r placed with its top-left corner at (x, y) meets
// an area of width x height: `target` in area pixels, (sx, sy) its first
// source pixel and (ox, oy) its offset inside the placed rectangle.
struct Placement {
  ClipRect target;
  int sx = 0, sy = 0, ox = 0, oy = 0;
};
bool Place(const ClipRect& r, long long x, long long y, int width, int height, Placement& p) {
  if (!ClipToArea(x, y, r.width, r.height, width, height, p.target)) return false;
  p.ox = static_cast<int>(p.target.x - x);
  p.oy = static_cast<int>(p.target.y - y);
  p.sx = r.x + p.ox;
  p.sy = r.y + p.oy;
  return true;
}

// Merges `count` source pixels onto `row` through the mask bytes (null: a
// copy); `maskRow` holds one byte per pixel.
void MergeRow(int bits, BYTE* row, int x, const BYTE* sourceRow, int sx, int count,
              const BYTE* maskRow) {
  if (!maskRow) {
    CopyPixels(bits, row, x, sourceRow, sx, count);
    return;
  }
  const size_t bpp = static_cast<size_t>(BytesPerPixel(bits));
  BYTE* at = row + bpp * static_cast<size_t>(x);
  i32Merge(at, at, maskRow, sourceRow + bpp * static_cast<size_t>(sx), static_cast<int>(bpp),
           count, 1, 0);
}

}  // namespace

extern "C" BOOL i32MergeBufToBuf(HBUF32 sourceHandle, int x, int y, HBUF32 maskHandle,
                                 HBUF32 targetHandle, const RECT* rect, int maskX, int maskY) {
  const auto source = FindBuffer(sourceHandle);
  const auto target = source ? FindBuffer(targetHandle) : nullptr;
  if (!source || !target) return FALSE;
  std::shared_ptr<Buffer> mask;
  if (maskHandle) {
    mask = FindBuffer(maskHandle);
    if (!mask) return FALSE;
    if (mask->Bits() != 8 || source->Bits() == 1)
      return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  if (source->Bits() != target->Bits()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  ClipRect r;
  Placement p;
  if (!SourceRect(*source, rect, r) || !Place(r, x, y, target->Width(), target->Height(), p))
    return TRUE;
  {
    std::lock_guard lock(target->Mutex());
    target->MarkWritten();
  }
  const int bits = source->Bits();
  const size_t rowBytes = RowBytes(bits, p.target.width);
  std::vector<BYTE> sourceRow, maskRow;
  try {
    // The source goes through a copy of its row, so that source and target
    // may be one buffer.
    sourceRow.resize(rowBytes + 1);
    if (mask) maskRow.resize(static_cast<size_t>(p.target.width));
  } catch (const std::bad_alloc&) {
    return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
  for (int j = 0; j < p.target.height; ++j) {
    CopyPixels(bits, sourceRow.data(), 0, source->Row(p.sy + j), p.sx, p.target.width);
    if (mask) {
      // Mask pixels outside the mask buffer select nothing.
      std::fill(maskRow.begin(), maskRow.end(), BYTE{0});
      const long long my = static_cast<long long>(maskY) + p.oy + j;
      ClipRect m;
      if (my >= 0 && my < mask->Height() &&
          ClipToArea(static_cast<long long>(maskX) + p.ox, my, p.target.width, 1, mask->Width(),
                     mask->Height(), m))
        std::memcpy(maskRow.data() + (m.x - (static_cast<long long>(maskX) + p.ox)),
                    mask->Row(m.y) + m.x, static_cast<size_t>(m.width));
    }
    MergeRow(bits, target->Row(p.target.y + j), p.target.x, sourceRow.data(), 0, p.target.width,
             mask ? maskRow.data() : nullptr);
  }
  return TRUE;
}

extern "C" BOOL i32MergeBufToRam(BYTE* memory, int width, int height, int lineStep, int x, int y,
                                 const BYTE* mask, HBUF32 sourceHandle, const RECT* rect,
                                 int maskStep, int flags) {
  if (!memory || width <= 0 || height <= 0 || lineStep < 0 || maskStep < 0 ||
      (flags & ~I32_MERGE_BOTTOM_UP) != 0)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto source = FindBuffer(sourceHandle);
  if (!source) return FALSE;
  const int bits = source->Bits();
  if (mask && bits == 1) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const size_t minStep = RowBytes(bits, width);
  const size_t step = lineStep ? static_cast<size_t>(lineStep) : minStep;
  const size_t mstep = maskStep ? static_cast<size_t>(maskStep) : static_cast<size_t>(width);
  if (step < minStep || mstep < static_cast<size_t>(width))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  ClipRect r;
  Placement p;
  if (!SourceRect(*source, rect, r) || !Place(r, x, y, width, height, p)) return TRUE;
  const bool bottomUp = (flags & I32_MERGE_BOTTOM_UP) != 0;
  for (int j = 0; j < p.target.height; ++j) {
    const int row = p.target.y + j;
    const size_t stored = static_cast<size_t>(bottomUp ? height - 1 - row : row);
    const BYTE* maskRow = mask ? mask + mstep * stored + p.target.x : nullptr;
    MergeRow(bits, memory + step * stored, p.target.x, source->Row(p.sy + j), p.sx,
             p.target.width, maskRow);
  }
  return TRUE;
}
