#pragma once
// Display bitmaps (device-dependent bitmaps) of the conversion library: a
// true-colour picture in memory behind an opaque handle, held in a table so
// that an unknown or deleted handle is refused. Rows are top first, four
// bytes a pixel (blue, green, red, 0), as a true-colour display keeps them.
// The drawing layer copies them to and from the screen.

#include "platform/WinTypes.h"

extern "C" {

// A new bitmap; with null bits it is black.
HBITMAP ddb32Create(int width, int height, const BYTE* bits);
BOOL ddb32GetSize(HBITMAP bitmap, int* width, int* height);
// Copies width x height x 4 bytes of pixels out.
BOOL ddb32GetBits(HBITMAP bitmap, BYTE* bits);
BOOL ddb32Delete(HBITMAP bitmap);

}  // extern "C"
