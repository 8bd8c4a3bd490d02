// Buffers made from buffers, and copies between them.

#include <cstring>
#include <vector>

#include "Buffer.h"
#include "BufferTable.h"
#include "PixelOps.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {

// A new buffer holding the rectangle c of source, of the source's depth and
// storage kind.
std::shared_ptr<Buffer> CopyRect(const Buffer& source, const ClipRect& c) {
  DWORD kind, color;
  bool oneColor;
  std::shared_ptr<const std::vector<COLORREF>> colours;
  {
    // Takes the descriptive fields together under the mutex, so that they match one another; the
    // lock is released before the pixels are copied.
    std::lock_guard lock(source.Mutex());
    kind = source.kind;
    oneColor = source.oneColor;
    color = source.color;
    colours = source.colours;
  }
  auto copy = Buffer::Create(source.Bits(), c.width, c.height, kind);
  if (!copy) return nullptr;
  for (int row = 0; row < c.height; ++row)
    CopyPixels(source.Bits(), copy->Row(row), 0, source.Row(c.y + row), c.x, c.width);
  // Any part of a one-colour buffer has that same colour, so the state holds for a smaller
  // rectangle too. The colour table is shared through its pointer, not copied, which works because
  // its vector is const.
  copy->oneColor = oneColor;
  copy->color = color;
  copy->colours = std::move(colours);
  return copy;
}

// Copies the rectangle of source at (x, y) into target at (tx, ty), both
// clipped. Goes through a scratch block when source and target are the same.
bool CopyBetween(const Buffer& source, long long x, long long y, long long width,
                 long long height, Buffer& target, long long tx, long long ty) {
  ClipRect s;
  if (!ClipToArea(x, y, width, height, source.Width(), source.Height(), s)) return true;
  // Whatever was clipped off the source's left or top moves the target position by the same
  // amount: with x = -10, width 30 and tx = 5, the source part starts at 0 with 20 pixels and tx
  // becomes 15.
  tx += s.x - x;
  ty += s.y - y;
  ClipRect t;
  if (!ClipToArea(tx, ty, s.width, s.height, target.Width(), target.Height(), t)) return true;
  // The second clip moves the source start in turn: if tx is -4, t.x is 0 and reading begins 4
  // pixels further into the source.
  const int sx = s.x + static_cast<int>(t.x - tx), sy = s.y + static_cast<int>(t.y - ty);
  {
    std::lock_guard lock(target.Mutex());
    // Reached after both clips, so a copy that misses either buffer leaves the target's one-colour
    // state alone.
    target.MarkWritten();
  }
  const int bits = source.Bits();
  if (&source == &target) {
    std::vector<BYTE> scratch;
    const size_t stride = RowBytes(bits, t.width);
    try {
      scratch.resize(stride * static_cast<size_t>(t.height));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    // All rows are read before any is written. Moving a block down by one row directly would
    // overwrite row 1 with row 0 before row 1 had been read.
    for (int r = 0; r < t.height; ++r)
      CopyPixels(bits, scratch.data() + stride * r, 0, source.Row(sy + r), sx, t.width);
    for (int r = 0; r < t.height; ++r)
      CopyPixels(bits, target.Row(t.y + r), t.x, scratch.data() + stride * r, 0, t.width);
    return true;
  }
  for (int r = 0; r < t.height; ++r)
    CopyPixels(bits, target.Row(t.y + r), t.x, source.Row(sy + r), sx, t.width);
  return true;
}

}  // namespace

extern "C" BOOL buf32DupBuf(HBUF32 handle, HBUF32* out) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  // The handle was passed by value, so out may point to the variable that held it; clearing *out
  // above does not disturb this lookup.
  const auto source = FindBuffer(handle);
  if (!source) return FALSE;
  auto copy = CopyRect(*source, {0, 0, source->Width(), source->Height()});
  if (!copy) return FALSE;
  return PublishBuffer(std::move(copy), out);
}

extern "C" BOOL buf32GetBuf(HBUF32 handle, int x, int y, int width, int height, HBUF32* out) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto source = FindBuffer(handle);
  if (!source) return FALSE;
  ClipRect c;
  // The clipped rectangle sets the result's size: x = -5 with width 20 gives 15 pixels, starting
  // at column 0 of the result. A rectangle wholly outside is an error here, unlike in
  // buf32MergeBuf.
  if (!ClipToArea(x, y, width, height, source->Width(), source->Height(), c))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  // A valid buffer already in *out receives the rectangle in place.
  if (*out && *out != handle) {
    // *out is input as well as output, so the caller must set it, to null if no buffer is to be
    // reused. A handle that is no longer valid is no error; a new buffer is made instead.
    if (const auto target = Buffers().Find(*out)) {
      if (target->Bits() != source->Bits()) return platform::FailWith(ERROR_INVALID_PARAMETER);
      // Just the pixels are replaced: the target keeps its size, storage kind and colour table,
      // and pixels beyond the rectangle stay as they were.
      return CopyBetween(*source, c.x, c.y, c.width, c.height, *target, 0, 0) ? TRUE : FALSE;
    }
  }
  *out = nullptr;
  auto copy = CopyRect(*source, c);
  if (!copy) return FALSE;
  return PublishBuffer(std::move(copy), out);
}

extern "C" BOOL buf32MergeBuf(HBUF32 sourceHandle, int x, int y, int width, int height,
                              HBUF32 targetHandle, int targetX, int targetY) {
  if (width <= 0 || height <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto source = FindBuffer(sourceHandle);
  const auto target = source ? FindBuffer(targetHandle) : nullptr;
  if (!source || !target) return FALSE;
  // CopyBetween uses the source's depth for both buffers, so they must agree before it is called.
  if (source->Bits() != target->Bits()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  return CopyBetween(*source, x, y, width, height, *target, targetX, targetY) ? TRUE : FALSE;
}
