// Pixel blocks into and out of a buffer.

#include <cstring>

#include "Buffer.h"
#include "BufferTable.h"
#include "PixelOps.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {

// Called before the pixels change, so that buf32GetInfo cannot report one colour for a buffer that
// already holds others. The mutex guards the state, not the pixel copy that follows.
void Written(Buffer& buffer) {
  std::lock_guard lock(buffer.Mutex());
  buffer.MarkWritten();
}

// Copies the part of the rectangle that lies in the buffer into memory laid
// out as width x height pixels.
void CopyOut(const Buffer& buffer, int x, int y, int width, int height, BYTE* memory) {
  ClipRect c;
  // Nothing is written when the rectangle misses the buffer, and buf32GetMem still succeeds;
  // memory then keeps what it held.
  if (!ClipToArea(x, y, width, height, buffer.Width(), buffer.Height(), c)) return;
  // The row size comes from the requested width, not the clipped one, so pixels keep their place
  // in the block. With x = -2 and width 10, 8 pixels are copied, starting at pixel 2 of each
  // memory row.
  const size_t stride = RowBytes(buffer.Bits(), width);
  for (int row = c.y; row < c.y + c.height; ++row) {
    BYTE* dst = memory + stride * static_cast<size_t>(row - y);
    CopyPixels(buffer.Bits(), dst, c.x - x, buffer.Row(row), c.x, c.width);
  }
}

}  // namespace

extern "C" BOOL buf32Line(HBUF32 handle, int row, int direction, BYTE* memory) {
  if (!memory || (direction != BUF32_LINE_READ && direction != BUF32_LINE_WRITE))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  if (row < 0 || row >= buffer->Height()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  if (direction == BUF32_LINE_READ) {
    // Moves a full stride, so memory must hold the bytesPerLine that buf32GetInfo reports, in both
    // directions.
    std::memcpy(memory, buffer->Row(row), buffer->Stride());
  } else {
    Written(*buffer);
    std::memcpy(buffer->Row(row), memory, buffer->Stride());
  }
  return TRUE;
}

extern "C" BOOL buf32GetMem(HBUF32 handle, int x, int y, int width, int height, BYTE* memory) {
  if (!memory || width <= 0 || height <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  CopyOut(*buffer, x, y, width, height, memory);
  return TRUE;
}

extern "C" BOOL buf32GetMemWithBC(HBUF32 handle, int x, int y, int width, int height,
                                  BYTE* memory, const void* border) {
  if (!memory || width <= 0 || height <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  const auto pixel = ColourToPixel(buffer->Bits(), border);
  const size_t stride = RowBytes(buffer->Bits(), width);
  // The whole block gets the border colour first and CopyOut then overwrites the part inside the
  // buffer, which leaves the border just where the rectangle sticks out.
  for (int row = 0; row < height; ++row)
    FillPixels(buffer->Bits(), memory + stride * static_cast<size_t>(row), 0, width, pixel);
  CopyOut(*buffer, x, y, width, height, memory);
  return TRUE;
}

extern "C" BOOL buf32MergeMem(HBUF32 handle, int x, int y, const BYTE* memory, int width,
                              int height) {
  if (!memory || width <= 0 || height <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  ClipRect c;
  // A block wholly outside counts as success and returns before Written, so a one-colour buffer
  // stays one.
  if (!ClipToArea(x, y, width, height, buffer->Width(), buffer->Height(), c)) return TRUE;
  Written(*buffer);
  const size_t stride = RowBytes(buffer->Bits(), width);
  for (int row = c.y; row < c.y + c.height; ++row) {
    const BYTE* src = memory + stride * static_cast<size_t>(row - y);
    // c.x - x skips the memory pixels left of the buffer: x = -3 starts at memory pixel 3, while x
    // = 95 in a buffer 100 wide starts at pixel 0 and copies 5.
    CopyPixels(buffer->Bits(), buffer->Row(row), c.x, src, c.x - x, c.width);
  }
  return TRUE;
}

extern "C" BOOL buf32FillOneColor(HBUF32 handle, const void* color) {
  if (!color) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  const auto pixel = ColourToPixel(buffer->Bits(), color);
  for (int y = 0; y < buffer->Height(); ++y)
    FillPixels(buffer->Bits(), buffer->Row(y), 0, buffer->Width(), pixel);
  // The state is set after the fill, the reverse of the order in Written, so that one colour is
  // not reported while old pixels remain.
  std::lock_guard lock(buffer->Mutex());
  buffer->oneColor = true;
  // Copies sizeof(COLORREF) bytes at any depth, so color must point to at least that many.
  std::memcpy(&buffer->color, color, sizeof(COLORREF));
  return TRUE;
}
