/*
 * Lets the transform engine work on buf32 buffers through a table of callbacks. GetInfo translates
 * a buffer's format into an engine type and also stores the bit depth, which Create needs to
 * allocate a buffer of the same format. GetRows hands out pointers straight into the pixels,
 * whereas GetPalette hands out a copy that ReleasePalette writes back and frees.
 */
#include "ktx/BufferCallbacks.h"

#include <algorithm>
#include <vector>

#include "k32Base/k32Palette.h"

namespace ktx {

namespace {

// Negative, because callers such as GeneralWarp recognise a failed callback by a status below 0.
constexpr int kFailed = -1;
constexpr int kPaletteRoom = 256;

HBUF32 Buf(KTXHANDLE h) { return static_cast<HBUF32>(h); }

int TypeOfBuffer(const BUFINFO& info, HBUF32 buffer) {
  switch (info.bitsPerPixel) {
    case 24: return kTypeRgb;
    case 32: return kTypeRgba;
    case 48: return kTypeRgb48;
    case 64: return kTypeRgba64;
    case 16: return kTypeGrey16;
    case 8: {
      // At 8 bits only the presence of a palette separates indexed from grey. The handle received
      // here has to be deleted again.
      HPALETTE p = buf32GetPalette(buffer);
      if (!p) return kTypeGrey;
      pal32Delete(p);
      return kTypeIndexed;
    }
    default: return 0;
  }
}

int GetInfo(KTXHANDLE h, TransformBufferInfo* out) {
  BUFINFO info{};
  if (!out || !buf32GetInfo(Buf(h), &info)) return kFailed;
  const int type = TypeOfBuffer(info, Buf(h));
  if (!type) return kFailed;
  out->nWidth = info.width;
  out->nHeight = info.height;
  out->nType = type;
  out->nBytesPerPixel = static_cast<int>(info.bytesPerPixel);
  // Carries the bit depth to Create, which does not look at nType. A record for Create should
  // therefore start as a copy of one filled here, with only the size changed.
  out->nReserved = static_cast<int>(info.bitsPerPixel);
  return KTX_OK;
}

int Create(TransformBufferInfo* info, KTXHANDLE* out) {
  if (!info || !out) return kFailed;
  HBUF32 made = nullptr;
  if (!buf32Alloc(&made, info->nReserved, info->nWidth, info->nHeight, BUF32_KIND_PLAIN, nullptr))
    return kFailed;
  *out = made;
  return KTX_OK;
}

int Free(KTXHANDLE h) { return buf32Free(Buf(h)) ? KTX_OK : kFailed; }
// The requested access is ignored; read and write locks are the same.
int Lock(KTXHANDLE h, int) { return buf32Lock(Buf(h), BUF32_LOCK_ADDRESSABLE, nullptr) ? KTX_OK : kFailed; }
int Unlock(KTXHANDLE h) { return buf32Unlock(Buf(h)) ? KTX_OK : kFailed; }

int GetRows(KTXHANDLE h, TransformRows* rows) {
  BUFINFO info{};
  if (!rows || !buf32GetInfo(Buf(h), &info) || info.bytesPerPixel == 0) return kFailed;
  // Subtracts instead of adding, so a large nX plus nWidth cannot overflow and slip past the
  // check.
  if (rows->nX < 0 || rows->nY < 0 || rows->nWidth <= 0 || rows->nRows <= 0 ||
      rows->nX > info.width - rows->nWidth || rows->nY > info.height - rows->nRows)
    return kFailed;
  BYTE* base = buf32PointAddr(Buf(h), rows->nX, rows->nY);
  if (!base) return kFailed;
  // Elements are two bytes wide at 16, 48 and 64 bits. A 48-bit pixel has 6 bytes and so 3
  // channels.
  const int element = (info.bitsPerPixel == 16 || info.bitsPerPixel >= 48) ? 2 : 1;
  const int channels = static_cast<int>(info.bytesPerPixel) / element;
  rows->nElementSize = element;
  rows->nChannels = channels;
  rows->nPixelStep = channels;
  // Steps count elements, not bytes: 40 pixels of 48 bits give 120.
  rows->nRowStep = info.width * channels;
  for (int k = 0; k < 8; ++k) rows->apChannel[k] = k < channels ? base + k * element : nullptr;
  return KTX_OK;
}

int ReleaseRows(KTXHANDLE, TransformRows*) { return KTX_OK; }

int GetPalette(KTXHANDLE h, TransformPalette* palette) {
  if (!palette) return kFailed;
  // The array belongs to the palette record until ReleasePalette deletes it. It starts zeroed, so
  // entries the buffer does not supply read as 0.
  auto* entries = new DWORD[kPaletteRoom]();
  HPALETTE p = buf32GetPalette(Buf(h));
  int count = kPaletteRoom;  // room for a buffer that carries none yet
  if (p) {
    count = pal32GetEntries(p, 0, kPaletteRoom, reinterpret_cast<COLORREF*>(entries));
    pal32Delete(p);
  }
  palette->nCount = count;
  palette->pEntries = entries;
  return KTX_OK;
}

int ReleasePalette(KTXHANDLE h, TransformPalette* palette) {
  if (!palette || !palette->pEntries) return kFailed;
  // The count may have been changed since GetPalette, so it is limited to the size of the array.
  const int count = std::clamp(palette->nCount, 0, kPaletteRoom);
  int status = KTX_OK;
  if (count > 0) {
    HPALETTE p = pal32Create(reinterpret_cast<const COLORREF*>(palette->pEntries), count);
    if (!p || !buf32SetPalette(Buf(h), p)) status = kFailed;
    if (p) pal32Delete(p);
  }
  // Freed even when setting the palette failed; the null pointer makes a second release fail
  // instead of deleting twice.
  delete[] palette->pEntries;
  palette->pEntries = nullptr;
  return status;
}

}  // namespace

// Uses the same constants as TypeOfBuffer, so a declared image type can be compared with what a
// buffer holds; 0 means the engine has no such type.
int EngineTypeOf(DWORD imageType) {
  switch (imageType) {
    case IMGTYPE_RGB24: return kTypeRgb;
    case IMGTYPE_RGBA32: return kTypeRgba;
    case IMGTYPE_INDEX8: return kTypeIndexed;
    case IMGTYPE_GREY8: return kTypeGrey;
    case IMGTYPE_RGB48: return kTypeRgb48;
    case IMGTYPE_RGBA64: return kTypeRgba64;
    case IMGTYPE_GREY16: return kTypeGrey16;
    default: return 0;
  }
}

// One static table serves all callers and must not be freed. Its entries are matched by position,
// so their order has to follow the structure.
TransformCallbacks* BufferCallbacks() {
  static TransformCallbacks table{sizeof(TransformCallbacks), GetInfo, Create, nullptr, Free, Lock,
                                  Unlock, GetRows, ReleaseRows, GetPalette, ReleasePalette, nullptr};
  return &table;
}

}  // namespace ktx
