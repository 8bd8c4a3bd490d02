// Buffers to files through the file-format library.

#include "k32File/k32File.h"
#include "vmbBuf/vmbBuf.h"

extern "C" int gfnWriteBufferToFile(const char* path, int formatId, HBUF32 buffer, HPALETTE palette,
                                    DWORD dataType, LONG xResolution, LONG yResolution, HANDLE,
                                    VMBCONTINUEPROC callback, void* data) {
  return kfFileWriteBuffer(path, formatId, buffer, palette, dataType, xResolution, yResolution,
                           callback, data);
}
