#pragma once
// Colour palettes of the base library: up to 256 colours behind an opaque
// handle, checked against a table like buffer handles. They travel beside
// 1- and 8-bit buffers to the conversion and display functions.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

extern "C" {

// A new palette of `count` (1 to 256) colours; null on failure.
HPALETTE pal32Create(const COLORREF* colours, int count);
// Copies up to `count` colours from index `start` into out and answers how
// many were copied; with a null out answers the palette's size. 0 for an
// invalid handle.
int pal32GetEntries(HPALETTE palette, int start, int count, COLORREF* out);
BOOL pal32Delete(HPALETTE palette);
// A new palette with the same colours.
HPALETTE disp32PalDuplicate(HPALETTE palette);

// The colour table that a 1- or 8-bit buffer carries beside its pixels. A
// buffer made from a DIB with a colour table carries its colours; copies and
// resampled buffers keep them; the conversion functions use them where no
// palette is given. buf32SetPalette copies the palette's colours into the
// buffer (a null palette removes them); buf32GetPalette answers a new
// palette of them (the caller's), or null when the buffer carries none.
BOOL buf32SetPalette(HBUF32 buffer, HPALETTE palette);
HPALETTE buf32GetPalette(HBUF32 buffer);

}  // extern "C"
