#pragma once
// The GIF codec module seen from the file-format library. Kept to plain
// types: the module's header has a file-data record of its own, so only
// GifBridge.cpp includes it.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

namespace k32file::gifbridge {

using RowProc = int (*)();

// Size, bits a pixel and the number of images of a GIF file.
bool Info(const char* path, int& width, int& height, int& bits, int& frames);
// The first image: > 0 read, 0 failed or stopped by the callback.
int Read(const char* path, HBUF32* buffer, HPALETTE* palette, DWORD* imageType, RowProc cb);
// A 1- or 8-bit buffer with its palette as a GIF file: > 0 written.
int Write(const char* path, HBUF32 buffer, HPALETTE palette, RowProc cb);

}  // namespace k32file::gifbridge
