// Buffers to and from display bitmaps.

#include <cstdlib>
#include <vector>

#include "BufferPalette.h"
#include "BufferRows.h"
#include "OwnedBuffer.h"
#include "k32Cvt/DisplayBitmap.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/LastError.h"

using namespace k32cvt;

namespace {

// Scales 0..65535 to 0..255, rounding to nearest: 128 gives 0, 129 gives 1, 32768 gives 128 and
// 65535 gives 255. The largest product still fits 32 bits.
BYTE Narrow(uint16_t v) { return static_cast<BYTE>((v * 255u + 32767u) / 65535u); }

// The bitmap's pixels as a new 24-bit buffer.
bool BitmapToBuffer(HBITMAP bitmap, OwnedBuffer& made) {
  int w = 0, h = 0;
  if (!ddb32GetSize(bitmap, &w, &h)) return false;
  // The cast comes first so that the whole product is computed in size_t, not in int.
  std::vector<BYTE> bits(static_cast<size_t>(w) * h * 4);
  if (!ddb32GetBits(bitmap, bits.data()) || !made.Alloc(24, w, h)) return false;
  std::vector<BYTE> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = bits.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      // The bitmap holds blue, green, red, 0 and the buffer red, green, blue: bytes 10 20 30 0
      // become 30 20 10.
      row[3 * x] = src[4 * x + 2];
      row[3 * x + 1] = src[4 * x + 1];
      row[3 * x + 2] = src[4 * x];
    }
    if (!buf32Line(made.Get(), y, BUF32_LINE_WRITE, row.data())) return false;
  }
  return true;
}

}  // namespace

// Collects the whole picture in memory before creating the bitmap, so a row that cannot be read
// leaves no bitmap behind and *bitmap null.
extern "C" BOOL cvt32BufToDDB(HBUF32 buffer, HBITMAP* bitmap, HPALETTE palette) {
  if (!bitmap) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *bitmap = nullptr;
  BUFINFO info;
  if (!buf32GetInfo(buffer, &info)) return FALSE;
  const BufferPalette own(buffer, palette);
  BufferRows in;
  // The caller names no image type, so it is derived from the depth and from whether there is a
  // palette, either given or carried by the buffer.
  if (!in.Open(buffer, TypeForBits(static_cast<int>(info.bitsPerPixel), own.Get() != nullptr),
               own.Get()))
    return FALSE;
  std::vector<BYTE> bits(static_cast<size_t>(in.Width()) * in.Height() * 4);
  for (int y = 0; y < in.Height(); ++y) {
    const uint16_t* row = in.Read(y);
    if (!row) return FALSE;
    BYTE* dst = bits.data() + static_cast<size_t>(y) * in.Width() * 4;
    for (int x = 0; x < in.Width(); ++x) {
      // Channels arrive as red, green, blue and leave as blue, green, red. The fourth is dropped
      // and its byte set to 0.
      dst[4 * x] = Narrow(row[4 * x + 2]);
      dst[4 * x + 1] = Narrow(row[4 * x + 1]);
      dst[4 * x + 2] = Narrow(row[4 * x]);
      dst[4 * x + 3] = 0;
    }
  }
  *bitmap = ddb32Create(in.Width(), in.Height(), bits.data());
  return *bitmap ? TRUE : FALSE;
}

extern "C" BOOL cvt32DDBToBuf(HBITMAP bitmap, HBUF32* out, HPALETTE palette) {
  if (!out) return platform::FailWith(ERROR_INVALID_PARAMETER);
  *out = nullptr;
  OwnedBuffer made;
  if (!BitmapToBuffer(bitmap, made)) return FALSE;
  *out = made.Release();
  return TRUE;
}

// Goes through a temporary 24-bit buffer. The returned handle and *dib are the same block, so it
// must be freed only once.
extern "C" HGLOBAL cvt32DDBToDIB(HBITMAP bitmap, HPALETTE palette, HGLOBAL* dib) {
  if (dib) *dib = nullptr;
  OwnedBuffer made;
  if (!BitmapToBuffer(bitmap, made)) return nullptr;
  HGLOBAL result = nullptr;
  // No palette is needed, since a 24-bit DIB is written without a colour table.
  if (!cvt32BufToDIB(made.Get(), &result, nullptr)) return nullptr;
  if (dib) *dib = result;
  return result;
}
