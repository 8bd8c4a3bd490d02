// Pictures from files into buffers through the file-format library, with
// CMYK pictures turned into RGB through the photo's own CMYK profile or the
// one the colour settings name.

#include "CmykColour.h"
#include "k32File/k32File.h"
#include "k32Base/k32Palette.h"
#include "platform/LastError.h"
#include "vmbBuf/vmbBuf.h"

#include <algorithm>

using namespace vmbbuf;

namespace {

// Pairs the caller's function with its data, because the reader's progress hook passes back a
// single pointer. Forward calls proc unchecked, so it is installed only when proc is set.
struct Callback {
  VMBCONTINUEPROC proc;
  void* data;
};
int Forward(int percent, void* c) {
  auto* cb = static_cast<Callback*>(c);
  return cb->proc(percent, cb->data);
}

// Reads with the request's box and flags; CMYK stays CMYK only when a
// profile will convert it (else the reader applies the ink formula).
HBUF32 Read(HGLOBAL fileData, LONG width, LONG height, DWORD flags, VMBCONTINUEPROC proc,
            void* data, HPALETTE* palette, DWORD* dataType, int* stopped, LONG frame = 0) {
  // Cleared before any check, so a failed read leaves a null palette and a stopped flag that is 1
  // only after an abort.
  if (palette) *palette = nullptr;
  if (stopped) *stopped = 0;
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The transform is made before the read because its existence decides whether the reader is
  // asked to keep CMYK. Only a JPEG passes its path on, to have its embedded profile looked up;
  // other CMYK files depend on the profile the settings name.
  const TransformPtr toRgb =
      info->nColourSpace == KF_COLOUR_CMYK
          ? CmykToRgbTransform(info->dwFormatId == static_cast<DWORD>(KF_FORMAT_JPG) ? info->szPath : nullptr)
          : nullptr;
  Callback cb{proc, data};
  KFREADREQUEST request{sizeof(KFREADREQUEST), frame, width, height, flags, proc ? Forward : nullptr, &cb};
  if (toRgb) request.dwFlags |= KFREAD_KEEP_CMYK;
  HBUF32 buffer = nullptr;
  KFREADRESULT result{};
  const int rc = kfFileReadBuffer(fileData, &request, &buffer, &result);
  if (rc != KF_OK) {
    if (stopped && rc == KF_ABORTED) *stopped = 1;
    return nullptr;
  }
  // The colour space of the result is tested, not the file's, since the reader may already have
  // converted the inks. The CMYK buffer is freed whether or not the conversion succeeds, and the
  // type is changed to match the new 24-bit buffer.
  if (result.nColourSpace == KF_COLOUR_CMYK) {
    HBUF32 rgb = CmykToRgb(buffer, toRgb.get());
    buf32Free(buffer);
    if (!rgb) return nullptr;
    buffer = rgb;
    result.dwImageType = IMGTYPE_RGB24;
  }
  if (dataType) *dataType = result.dwImageType;
  // The caller owns the palette it asked for; one nobody asked for is deleted here.
  if (palette) *palette = result.hPalette;
  else if (result.hPalette) pal32Delete(result.hPalette);
  return buffer;
}

}  // namespace

extern "C" {

HBUF32 gfnReadFileToBuffer(HGLOBAL fileData, HPALETTE* palette, DWORD* dataType, int* status,
                           VMBCONTINUEPROC callback, INT_PTR data) {
  // A box of 0 by 0 asks for the whole picture.
  return Read(fileData, 0, 0, 0, callback, reinterpret_cast<void*>(data), palette, dataType, status);
}

HBUF32 gfnGetPreviewImage(HGLOBAL fileData, int width, int height, VMBCONTINUEPROC callback,
                          HPALETTE* palette, DWORD* dataType, int* aborted) {
  // Zero must be refused here, because passed on it would mean no box at all and read the full
  // picture.
  if (width <= 0 || height <= 0) {
    if (aborted) *aborted = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Read(fileData, width, height, KFREAD_PREVIEW, callback, nullptr, palette, dataType, aborted);
}

HBUF32 gfnReadOneFrame(const char* path, int frame, HPALETTE* palette, DWORD* dataType) {
  if (palette) *palette = nullptr;
  if (!path || frame < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HGLOBAL fileData = kfFileGetFileData(path, nullptr);
  if (!fileData) return nullptr;
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  HBUF32 buffer = nullptr;
  // Frames count from 1 for the caller and from 0 in the request, so frame 3 is read as index 2. A
  // file that reports no frame count still has frame 1.
  if (frame <= std::max<LONG>(info->nFrames, 1))
    buffer = Read(fileData, 0, 0, 0, nullptr, nullptr, palette, dataType, nullptr, frame - 1);
  else
    SetLastError(ERROR_INVALID_PARAMETER);
  k32FileFreeFileData(fileData);
  return buffer;
}

// Returns 1 with a buffer the caller owns, 0 when the file has no extra channel, -2 when the
// callback stopped the read and -1 for other failures.
int gfnReadAlphaToBuffer(HGLOBAL fileData, HBUF32* alpha, VMBCONTINUEPROC callback) {
  if (!alpha) return -1;
  *alpha = nullptr;
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  if (!info) return -1;
  if (info->nExtraChannels < 1) return 0;
  int stopped = 0;
  *alpha = Read(fileData, 0, 0, KFREAD_ALPHA, callback, nullptr, nullptr, nullptr, &stopped);
  if (*alpha) return 1;
  return stopped ? -2 : -1;
}

}  // extern "C"
