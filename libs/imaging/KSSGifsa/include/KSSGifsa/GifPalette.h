#pragma once
// Logical palettes handed across the codec's boundary: an opaque handle to a
// list of colours. Handles are checked on every call, so a deleted or forged
// handle is refused and never used.

#include "platform/WinTypes.h"

extern "C" {

struct GIFPALENTRY {
  BYTE red;
  BYTE green;
  BYTE blue;
  BYTE flags;
};

// A new palette of `count` entries (1 to 256); null on failure.
HPALETTE GifCreatePalette(const GIFPALENTRY* entries, UINT count);
// Copies up to `count` entries from `start` into `out` and returns how many
// were copied. With a null `out`, returns the palette's number of entries.
// 0 for an invalid handle.
UINT GifGetPaletteEntries(HPALETTE palette, UINT start, UINT count, GIFPALENTRY* out);
BOOL GifDeletePalette(HPALETTE palette);

}  // extern "C"
