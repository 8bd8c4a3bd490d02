// Locks, pixel addresses and cells. The pixels always stay in memory, so a
// lock only counts (locks nest) and, when it may write, ends the one-colour
// state.

#include <algorithm>
#include <climits>

#include "Buffer.h"
#include "BufferTable.h"
#include "PixelOps.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {
// The Win32 error code for releasing something that is not locked; buf32Unlock sets it when the
// count is already zero.
constexpr DWORD ERROR_NOT_LOCKED = 158;
}

extern "C" BOOL buf32Lock(HBUF32 handle, int mode, BYTE** data) {
  if (mode < BUF32_LOCK_READ || mode > BUF32_LOCK_ADDRESSABLE)
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  {
    std::lock_guard lock(buffer->Mutex());
    // Read locks count too: while the count is above zero buf32ReAlloc refuses to swap the pixels,
    // which keeps the address given out below tied to the handle. Each successful call needs its
    // own buf32Unlock.
    ++buffer->lockCount;
    if (mode != BUF32_LOCK_READ) buffer->MarkWritten();
  }
  if (data) *data = buffer->Data();
  return TRUE;
}

extern "C" BOOL buf32Unlock(HBUF32 handle) {
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  std::lock_guard lock(buffer->Mutex());
  // The count must not go below zero: buf32GetInfo reports it as a DWORD, and buf32ReAlloc tests
  // it for being positive.
  if (buffer->lockCount == 0) return platform::FailWith(ERROR_NOT_LOCKED);
  --buffer->lockCount;
  return TRUE;
}

// The address takes no lock count, so it belongs to the handle just until the buffer is freed or
// reallocated; a caller that needs it longer should hold a buf32Lock.
extern "C" BYTE* buf32PointAddr(HBUF32 handle, int x, int y) {
  const auto buffer = FindBuffer(handle);
  if (!buffer) return nullptr;
  if (x < 0 || y < 0 || x >= buffer->Width() || y >= buffer->Height()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    // The address may be written through.
    std::lock_guard lock(buffer->Mutex());
    if (buffer->oneColor) buffer->MarkWritten();
  }
  // Eight 1-bit pixels share a byte, so x = 13 gives byte 1 and the caller must pick out the bit.
  // At other depths the offset is the size of the x pixels to the left.
  const size_t offset = buffer->Bits() == 1 ? static_cast<size_t>(x) / 8
                                            : RowBytes(buffer->Bits(), x);
  return buffer->Row(y) + offset;
}

extern "C" BOOL buf32CellLock(HBUF32 handle, int cell, BYTE** data, CELLINFO* info) {
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  if (cell < 0 || cell >= buffer->Cells()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const int top = cell * Buffer::kCellRows;
  // The last cell may be shorter: in a buffer of kCellRows + 5 rows, cell 1 starts at row
  // kCellRows and has 5 rows.
  const int rows = std::min(Buffer::kCellRows, buffer->Height() - top);
  {
    std::lock_guard lock(buffer->Mutex());
    // There is no mode argument to tell reading from writing, so a cell lock is treated as a write
    // and ends the one-colour state even if the caller just reads.
    buffer->MarkWritten();
  }
  if (data) *data = buffer->Row(top);
  if (info) {
    CELLINFO i{};
    i.cell = cell;
    i.left = 0;
    i.top = top;
    i.width = buffer->Width();
    i.height = rows;
    i.bitsPerPixel = static_cast<DWORD>(buffer->Bits());
    i.pixelStep = BytesPerPixel(buffer->Bits());
    i.lineStep = static_cast<LONG>(buffer->Stride());
    i.bytes = static_cast<DWORD>(buffer->Stride() * static_cast<size_t>(rows));
    i.pixels = static_cast<DWORD>(static_cast<size_t>(buffer->Width()) * static_cast<size_t>(rows));
    *info = i;
  }
  return TRUE;
}

extern "C" BOOL buf32CellUnlock(HBUF32 handle, int cell) {
  // Cell locks keep no count, so there is nothing to release; the call checks the handle and the
  // cell number.
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  if (cell < 0 || cell >= buffer->Cells()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  return TRUE;
}

namespace {

// The buffer behind the handle when (x, y) lies in it; null with the last
// error set otherwise.
std::shared_ptr<Buffer> BufferAt(HBUF32 handle, int x, int y) {
  // Returning the shared_ptr keeps the buffer alive while the calling function works out its
  // addresses.
  auto buffer = FindBuffer(handle);
  if (!buffer) return nullptr;
  if (x < 0 || y < 0 || x >= buffer->Width() || y >= buffer->Height()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Addresses handed out may be written through.
  std::lock_guard lock(buffer->Mutex());
  if (buffer->oneColor) buffer->MarkWritten();
  return buffer;
}

}  // namespace

extern "C" BOOL buf32PointAddEx(HBUF32 handle, int x, int y, BYTE** pixel, BYTE** rowStart,
                                int* pixelStep, int* lineStep) {
  const auto buffer = BufferAt(handle, x, y);
  if (!buffer) return FALSE;
  const size_t offset = buffer->Bits() == 1 ? static_cast<size_t>(x) / 8
                                            : RowBytes(buffer->Bits(), x);
  if (pixel) *pixel = buffer->Row(y) + offset;
  if (rowStart) *rowStart = buffer->Row(y);
  if (pixelStep) *pixelStep = BytesPerPixel(buffer->Bits());
  if (lineStep) *lineStep = static_cast<int>(buffer->Stride());
  return TRUE;
}

extern "C" BOOL buf32GetMemSpace(HBUF32 handle, int x, int y, void** block, BYTE** pixel,
                                 int* bytesLeft) {
  const auto buffer = BufferAt(handle, x, y);
  if (!buffer) return FALSE;
  // The integer division drops the remainder and so rounds y down to the first row of its cell: y
  // = kCellRows + 3 gives kCellRows.
  const int top = y / Buffer::kCellRows * Buffer::kCellRows;
  const int rows = std::min(Buffer::kCellRows, buffer->Height() - top);
  BYTE* const cellStart = buffer->Row(top);
  BYTE* const at = buffer->Row(y) + (buffer->Bits() == 1 ? static_cast<size_t>(x) / 8
                                                         : RowBytes(buffer->Bits(), x));
  const size_t cellBytes = buffer->Stride() * static_cast<size_t>(rows);
  // Counts from the pixel to the end of its cell, not of the buffer. With a stride of 300, 4 rows
  // in the cell and the pixel at byte 30 of the second row, 1200 - 330 leaves 870 bytes.
  const size_t left = cellBytes - static_cast<size_t>(at - cellStart);
  // Tested before any result is stored, so a failing call leaves the caller's variables unchanged.
  if (left > static_cast<size_t>(INT_MAX)) return platform::FailWith(ERROR_INSUFFICIENT_BUFFER);
  if (block) *block = cellStart;
  if (pixel) *pixel = at;
  if (bytesLeft) *bytesLeft = static_cast<int>(left);
  return TRUE;
}
