// Calls into the GIF codec module.

#include "GifBridge.h"

#include <cstring>

#include "KSSGifsa/KSSGifsa.h"

namespace k32file::gifbridge {

// Only a failed GifGetInfo makes this fail. When the block index cannot be had or lists no image,
// the count stays at 1.
bool Info(const char* path, int& width, int& height, int& bits, int& frames) {
  DWORD w = 0, h = 0, b = 0;
  if (GifGetInfo(path, &w, &h, &b) <= 0) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  bits = static_cast<int>(b);
  frames = 1;
  // The images of an animation, counted from the module's block index.
  ANIGIFPARAM param{};
  // Copying one byte less than the array leaves the last zero of param in place, so a long path is
  // cut but still terminated.
  std::strncpy(param.szPath, path, sizeof param.szPath - 1);
  if (AniGifAction(&param, ANIGIF_INDEX, reinterpret_cast<INT_PTR>(path), 0) > 0 && param.pList) {
    const INT_PTR count = ChunkAction(param.pList, CHUNK_COUNT, 0, 0);
    int images = 0;
    for (INT_PTR i = 0; i < count; ++i) {
      const auto* item = reinterpret_cast<const LONG*>(ChunkAction(param.pList, CHUNK_ITEM, i, 0));
      // Other kinds of block are indexed too, so count itself would be too high.
      if (item && *item == GIFBLOCK_IMAGE) ++images;
    }
    if (images > 0) frames = images;
  }
  AniGifAction(&param, ANIGIF_FREE, 0, 0);
  return true;
}

int Read(const char* path, HBUF32* buffer, HPALETTE* palette, DWORD* imageType, RowProc cb) {
  return GifReadFile(path, buffer, palette, imageType, cb);
}

int Write(const char* path, HBUF32 buffer, HPALETTE palette, RowProc cb) {
  FORMATIOPARAM param{};
  // A path that does not fit is refused, since a shortened one would name a different file to
  // write.
  if (std::strlen(path) >= sizeof param.szPath) return 0;
  std::strcpy(param.szPath, path);
  param.nTransparent = -1;
  return static_cast<int>(GifAction(GIFACTION_WRITE, buffer, palette, &param, cb));
}

}  // namespace k32file::gifbridge
