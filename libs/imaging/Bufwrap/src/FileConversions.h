#pragma once
// Bringing a picture read from a file to 24 bits a pixel.

#include "k32Base/k32Base.h"

namespace bufwrap {

// 16-bit grey: each pixel's high byte becomes its three bytes. null for a
// buffer of another pixel size or a zero size.
HBUF32 Grey16To24(HBUF32 source);
// 48-bit colour: the high byte of each 16-bit channel.
HBUF32 Rgb48To24(HBUF32 source);
// The picture of image type `type` as a 24-bit buffer: `source` itself when
// it is one already, else a new buffer; null when it cannot be converted.
HBUF32 To24Bit(HBUF32 source, DWORD type, HPALETTE palette);

}  // namespace bufwrap
