#pragma once
// Packed DIBs made from picture files and resampled, through the image and
// conversion libraries. A DIB handle is the address of a malloc block.

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

// Reads a picture file into a new DIB in *dib: 0 success, 1 the file cannot
// be identified or read (*dib untouched), 2 the DIB cannot be made, 3 the
// pixels cannot be converted (the common library's text 1001 is shown).
int ReadImageFileToDib(const char* path, HGLOBAL* dib);
// The same, into the bytes of a packed DIB; `dib` is untouched on failure
// (2 also when the DIB made is damaged).
int ReadImageFileToPackedDib(const char* path, std::vector<uint8_t>& dib);
// Resamples the DIB in *dib to width x height: 1 with the new DIB in *dib;
// 0 on failure. The old DIB is freed in both cases; on failure *dib is null.
BOOL ResampleDib(HGLOBAL* dib, int width, int height);
