// Buffers to files through the file-format library.

#include <cstring>
#include <vector>

#include "k32File/k32File.h"
#include "platform/LastError.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// A 32-bit buffer of red, green, blue and the alpha byte, from a 24-bit
// picture and an 8-bit alpha buffer of the same size; null on failure.
HBUF32 MergeAlpha(HBUF32 picture, HBUF32 alpha) {
  // bpp and abpp receive bytes a pixel, not bits, hence the tests for 3 and 1. Differing sizes are
  // refused, since the rows below are paired one to one.
  int w = 0, h = 0, aw = 0, ah = 0, bpp = 0, abpp = 0;
  if (!buf32GetWHU(picture, &w, &h, &bpp) || !buf32GetWHU(alpha, &aw, &ah, &abpp) || bpp != 3 || abpp != 1 ||
      w != aw || h != ah)
    return nullptr;
  HBUF32 out = nullptr;
  // Clearing is not needed: the loop writes each row in full, and a failure part way frees the
  // buffer.
  if (!buf32AllocUncleared(&out, 32, w, h) || !out) return nullptr;
  const auto width = static_cast<size_t>(w);
  std::vector<BYTE> rgb(width * 3), a(width), rgba(width * 4);
  for (int y = 0; y < h; ++y) {
    if (!buf32Line(picture, y, 1, rgb.data()) || !buf32Line(alpha, y, 1, a.data())) {
      buf32Free(out);
      return nullptr;
    }
    // Pixel 2 takes bytes 6 to 8 of the picture row to bytes 8 to 10, and its alpha goes to byte
    // 11. The order of the colour bytes is kept.
    for (size_t x = 0; x < width; ++x) {
      std::memcpy(&rgba[x * 4], &rgb[x * 3], 3);
      rgba[x * 4 + 3] = a[x];
    }
    if (!buf32Line(out, y, 2, rgba.data())) {
      buf32Free(out);
      return nullptr;
    }
  }
  return out;
}

}  // namespace

// The unnamed handle is ignored and the library's code is returned unchanged: the tests expect 1
// when written, 0 for a type the format does not store and -1 for a folder that does not exist.
extern "C" int gfnWriteBufferToFile(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                                    DWORD dataType, LONG xResolution, LONG yResolution, HANDLE,
                                    VMBCONTINUEPROC callback, void* data) {
  return kfFileWriteBuffer(path, formatId, buffer, palette, dataType, xResolution, yResolution,
                           callback, data);
}

// Where the format or type cannot take an alpha, the picture is written alone and the result does
// not tell that the alpha was dropped.
extern "C" int gfnWriteBufferToFile1(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                                     DWORD dataType, LONG xResolution, LONG yResolution, HANDLE property,
                                     VMBCONTINUEPROC callback, void* data, int, HBUF32 alpha, int) {
  if (!alpha || !gfnCheckMaskValidDataType(formatId, dataType))
    return gfnWriteBufferToFile(path, formatId, buffer, palette, dataType, xResolution, yResolution, property,
                                callback, data);
  HBUF32 merged = MergeAlpha(buffer, alpha);
  // A failed merge returns 0 before the writer is called, so no file is made for an alpha of the
  // wrong size.
  if (!merged) {
    platform::FailWith(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The merged pixels hold their own colours, so no palette is passed, and the type must be RGBA32
  // instead of the caller's dataType.
  const int rc = kfFileWriteBuffer(path, formatId, merged, nullptr, IMGTYPE_RGBA32, xResolution, yResolution,
                                   callback, data);
  buf32Free(merged);
  return rc;
}
