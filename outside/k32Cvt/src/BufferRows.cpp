/*
 * Moves single rows between a buffer and four 16-bit channels a pixel. Open must succeed first, as
 * it sizes the two scratch rows: raw_ in the buffer's own layout, wide_ decoded. Read returns
 * wide_ itself, so the next Read overwrites the row handed out before.
 */
#include "BufferRows.h"

#include "platform/LastError.h"

namespace k32cvt {

bool BufferRows::Open(HBUF32 buffer, DWORD type, HPALETTE palette) {
  if (!buf32GetInfo(buffer, &info_)) return false;
  if (BitsForType(type) != static_cast<int>(info_.bitsPerPixel)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!codec_.Init(type, palette)) return false;
  buffer_ = buffer;
  raw_.assign(info_.bytesPerLine, 0);
  wide_.assign(static_cast<size_t>(info_.width) * 4, 0);
  return true;
}

const uint16_t* BufferRows::Read(int y) {
  if (!buf32Line(buffer_, y, BUF32_LINE_READ, raw_.data())) return nullptr;
  codec_.Decode(raw_.data(), info_.width, wide_.data());
  return wide_.data();
}

bool BufferRows::Write(int y, const uint16_t* rgba) {
  codec_.Encode(rgba, info_.width, raw_.data());
  return buf32Line(buffer_, y, BUF32_LINE_WRITE, raw_.data()) != FALSE;
}

}  // namespace k32cvt
