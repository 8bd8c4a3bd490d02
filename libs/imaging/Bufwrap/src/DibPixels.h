#pragma once
// Reading the header fields of packed DIBs held in memory, and converting the
// pixels of one packed DIB into another of 24 or 32 bits per pixel.

#include <cstddef>

#include "platform/WinTypes.h"

namespace bufwrap {

constexpr size_t kDibHeaderSize = 40;

int DibWidth(const BYTE* dib);
int DibHeight(const BYTE* dib);
int DibBits(const BYTE* dib);
DWORD DibColoursUsed(const BYTE* dib);

// Bytes of the colour table that precede the rows: colours-used x 4, or 1024
// for 8 bits and fewer when colours-used is 0; none above 8 bits.
size_t DibTableBytes(const BYTE* dib);
// Bytes of one row as Windows pads it.
size_t DibStride(int width, int bits);
// Header, colour table and rows, as the header gives them; 0 when the header
// cannot be trusted.
size_t DibTotalBytes(const BYTE* dib);

// Converts the pixels of the packed DIB `source` (any plain depth) into the
// rows of `target`, a packed DIB of the same width and height at 24 or 32
// bits whose header is written already. false when the source cannot be
// read or the target depth is not one of the two.
bool ConvertDibPixels(const BYTE* source, BYTE* target);

}  // namespace bufwrap
