// Making, describing and freeing buffers.

#include <algorithm>
#include <cstring>

#include "Buffer.h"
#include "BufferTable.h"
#include "BufferFromDib.h"
#include "PixelOps.h"
#include "platform/LastError.h"

using namespace k32base;

namespace {

// Compares the whole value, so the caller must strip BUF32_KIND_FILEMAPPED first, as buf32Alloc
// does; a kind with that flag still set would not match.
bool KnownKind(DWORD base) {
  return base == BUF32_KIND_PLAIN || base == BUF32_KIND_ONECOLOR || base == BUF32_KIND_STRIPS ||
         base == BUF32_KIND_RSTRIPS || base == BUF32_KIND_DIB || base == BUF32_KIND_PATTERN;
}

// Repeats the pattern's 24-bit pixels over the whole buffer.
bool TilePattern(Buffer& buffer, const BUF32PATTERN& pattern) {
  // A zero width would keep the x loop below from advancing and a zero height would divide by zero
  // in y % height, so both are refused before the loops.
  if (buffer.Bits() != 24 || pattern.width == 0 || pattern.height == 0 || !pattern.pixels)
    return false;
  const size_t patternRow = size_t{pattern.width} * 3;
  for (int y = 0; y < buffer.Height(); ++y) {
    const BYTE* src = pattern.pixels + patternRow * static_cast<size_t>(y % pattern.height);
    BYTE* dst = buffer.Row(y);
    // The last tile of a row is cut to fit: a pattern 4 pixels wide in a buffer 10 wide is copied
    // as 4, 4 and 2 pixels. Rows wrap the same way, so row 5 of a pattern 3 high takes pattern row
    // 2.
    for (int x = 0; x < buffer.Width(); x += pattern.width) {
      const int n = std::min<int>(pattern.width, buffer.Width() - x);
      std::memcpy(dst + static_cast<size_t>(x) * 3, src, static_cast<size_t>(n) * 3);
    }
  }
  return true;
}

}  // namespace

extern "C" BOOL buf32Alloc(HBUF32* out, int bitsPerPixel, int width, int height, DWORD kind,
                           const void* extra) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  // The file-mapped flag is split off so that the base kind can be tested by itself; it is joined
  // to the reported kind again when the buffer is made.
  const DWORD mapped = kind & BUF32_KIND_FILEMAPPED;
  DWORD base = kind & ~BUF32_KIND_FILEMAPPED;
  if (!KnownKind(base)) return platform::FailWith(ERROR_INVALID_PARAMETER);
  // A kind that needs its extra argument but got none makes a plain buffer,
  // so that a kind read back from buf32GetInfo can always be handed back.
  if (!extra && (base == BUF32_KIND_ONECOLOR || base == BUF32_KIND_DIB ||
                 base == BUF32_KIND_PATTERN))
    base = BUF32_KIND_PLAIN;

  if (base == BUF32_KIND_DIB) {
    std::shared_ptr<Buffer> buffer = BufferFromPackedDib(extra, bitsPerPixel, width, height);
    if (!buffer) return FALSE;
    // The DIB kind is not kept, since extra is not remembered: buf32GetInfo reports just the
    // file-mapped flag, if it was given.
    buffer->kind = mapped;
    return PublishBuffer(std::move(buffer), out);
  }

  // Strips, file-mapped and patterned buffers are plain memory here.
  const bool keepsKind = base == BUF32_KIND_STRIPS || base == BUF32_KIND_RSTRIPS ||
                         base == BUF32_KIND_ONECOLOR;
  const DWORD reported = keepsKind ? base : 0;
  std::shared_ptr<Buffer> buffer = Buffer::Create(bitsPerPixel, width, height, reported | mapped);
  if (!buffer) return FALSE;
  if (base == BUF32_KIND_ONECOLOR) {
    const auto pixel = ColourToPixel(bitsPerPixel, extra);
    // No mutex is needed for the pixels or the colour state, because no other caller can reach the
    // buffer before PublishBuffer gives it a handle.
    for (int y = 0; y < height; ++y) FillPixels(bitsPerPixel, buffer->Row(y), 0, width, pixel);
    buffer->oneColor = true;
    // Reads sizeof(COLORREF) bytes whatever the depth, so extra must point to at least that many,
    // even for an 8-bit buffer.
    std::memcpy(&buffer->color, extra, sizeof(COLORREF));
  } else if (base == BUF32_KIND_PATTERN) {
    if (!TilePattern(*buffer, *static_cast<const BUF32PATTERN*>(extra)))
      return platform::FailWith(ERROR_INVALID_PARAMETER);
  }
  return PublishBuffer(std::move(buffer), out);
}

// The pixels are left uncleared (the final false), so the caller must write them before relying on
// their contents.
extern "C" BOOL buf32AllocUncleared(HBUF32* out, int bitsPerPixel, int width, int height) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  std::shared_ptr<Buffer> buffer =
      Buffer::Create(bitsPerPixel, width, height, BUF32_KIND_PLAIN, false);
  if (!buffer) return FALSE;
  return PublishBuffer(std::move(buffer), out);
}

extern "C" BOOL buf32Free(HBUF32 buffer) {
  // Taking the handle out of the table ends its use, but a call that has already looked the buffer
  // up holds its own shared_ptr, so the memory lasts until that call is done.
  if (Buffers().Take(buffer)) return TRUE;
  return platform::FailWith(ERROR_INVALID_HANDLE);
}

extern "C" BOOL buf32GetInfo(HBUF32 handle, BUFINFO* info) {
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  if (!info) return TRUE;
  BUFINFO i{};
  i.bitsPerPixel = static_cast<DWORD>(buffer->Bits());
  i.bytesPerPixel = static_cast<DWORD>(BytesPerPixel(buffer->Bits()));
  i.width = buffer->Width();
  i.height = buffer->Height();
  i.bytesPerLine = static_cast<DWORD>(buffer->Stride());
  i.cells = static_cast<DWORD>(buffer->Cells());
  i.cellWidth = buffer->Width();
  i.cellHeight = std::min(buffer->Height(), Buffer::kCellRows);
  {
    // The mutex covers the fields that change during a buffer's life. Size and depth are read
    // without it, because buf32ReAlloc puts a new Buffer behind the handle instead of resizing the
    // old one.
    std::lock_guard lock(buffer->Mutex());
    i.kind = buffer->kind;
    i.lockCount = static_cast<DWORD>(buffer->lockCount);
    i.oneColor = buffer->oneColor ? 1 : 0;
    i.color = buffer->oneColor ? buffer->color : 0;
  }
  *info = i;
  return TRUE;
}

extern "C" BOOL buf32CheckValid(HBUF32 handle) { return FindBuffer(handle) ? TRUE : FALSE; }

extern "C" BOOL buf32GetWHU(HBUF32 handle, int* width, int* height, int* bytesPerPixel) {
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  if (width) *width = buffer->Width();
  if (height) *height = buffer->Height();
  if (bytesPerPixel) *bytesPerPixel = BytesPerPixel(buffer->Bits());
  return TRUE;
}

extern "C" BOOL buf32ReAlloc(HBUF32 handle, int height) {
  if (height <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto buffer = FindBuffer(handle);
  if (!buffer) return FALSE;
  // The lock is declared after the shared_ptr and so is released first; the old buffer, and the
  // mutex in it, stay alive until then even though Replace drops it from the table.
  std::lock_guard lock(buffer->Mutex());
  // An address given out by buf32Lock points into the old pixels, so a locked buffer may not be
  // replaced. The test comes before the height comparison, so it also refuses an unchanged height.
  if (buffer->lockCount > 0) return platform::FailWith(ERROR_ACCESS_DENIED);
  if (height == buffer->Height()) return TRUE;
  std::shared_ptr<Buffer> grown =
      Buffer::Create(buffer->Bits(), buffer->Width(), height, buffer->kind);
  if (!grown) return FALSE;
  // Going from 100 to 150 rows keeps 100 and, for a one-colour buffer, fills rows 100 to 149;
  // going to 60 keeps 60 and the fill loop does not run. Width and depth are unchanged, so the
  // kept rows can be copied as one block.
  const int kept = std::min(height, buffer->Height());
  std::memcpy(grown->Data(), buffer->Data(), buffer->Stride() * static_cast<size_t>(kept));
  if (buffer->oneColor) {
    const auto pixel = ColourToPixel(buffer->Bits(), &buffer->color);
    for (int y = kept; y < height; ++y)
      FillPixels(buffer->Bits(), grown->Row(y), 0, buffer->Width(), pixel);
  }
  grown->oneColor = buffer->oneColor;
  grown->color = buffer->color;
  grown->colours = buffer->colours;
  if (!Buffers().Replace(handle, std::move(grown)))
    return platform::FailWith(ERROR_INVALID_HANDLE);
  return TRUE;
}
