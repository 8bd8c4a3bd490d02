// Conversion of a buffer from one image type to another.

#include "BufferPalette.h"
#include "BufferRows.h"
#include "OwnedBuffer.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/LastError.h"

using namespace k32cvt;

// Converts row by row through the common four-channel form: the source's codec decodes a row and
// the target's encodes it. A converted buffer reaches *out only once all its rows and its palette
// are set.
extern "C" BOOL cvt32BufType(int mode, HWND parent, DWORD fromType, DWORD toType,
                             HBUF32 source, HBUF32* out, const void* options, HPALETTE palette,
                             int reserved1, int flag, int reserved2) {
  if (!out || mode != 2) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  // Must stay in scope to the end: it deletes a palette taken from the buffer, and both codecs are
  // given that handle.
  const BufferPalette own(source, palette);
  palette = own.Get();
  BufferRows in;
  if (!in.Open(source, fromType, palette)) return FALSE;
  // Comes after Open, so a type that does not fit the buffer's depth is refused even when no
  // conversion is needed.
  if (fromType == toType) return buf32DupBuf(source, out);
  const int bits = BitsForType(toType);
  if (!bits) return platform::FailWith(ERROR_INVALID_PARAMETER);
  OwnedBuffer made;
  const DWORD kind = in.Info().kind & ~(BUF32_KIND_ONECOLOR | BUF32_KIND_DIB | BUF32_KIND_PATTERN);
  if (!made.Alloc(bits, in.Width(), in.Height(), kind)) return FALSE;
  BufferRows result;
  if (!result.Open(made.Get(), toType, palette)) return FALSE;
  if (!result.Codec().CanEncode()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  for (int y = 0; y < in.Height(); ++y) {
    const uint16_t* row = in.Read(y);
    if (!row || !result.Write(y, row)) return FALSE;
  }
  // Indexed results carry the palette they were made with.
  const bool indexed = toType == IMGTYPE_INDEX4 || toType == IMGTYPE_INDEX8;
  if (!buf32SetPalette(made.Get(), indexed ? palette : nullptr)) return FALSE;
  *out = made.Release();
  return TRUE;
}
