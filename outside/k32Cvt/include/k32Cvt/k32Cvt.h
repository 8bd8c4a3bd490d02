#pragma once
// Conversions between image buffers, packed DIBs and display bitmaps, and
// between the image types of buffers.
//
// A packed DIB handed out here is one block of memory (HGLOBAL is a plain
// address in this tree) holding a 40-byte info header, the colour table and
// the rows bottom-up, padded to four bytes; it is allocated with malloc and
// becomes the caller's, who frees it with free(). A DIB handed in through an
// HGLOBAL is trusted for its own length as its header gives it; where the
// length of the memory is known, k32cvt::DibToBuf checks every offset
// against it.
//
// Pixel conventions: 24-bit buffers are red, green, blue; 32-bit buffers
// red, green, blue and a fourth channel (a DIB's fourth byte, 0 when made
// from three channels); 16-bit buffers 5-5-5 colour words (image types 16 and
// 256) or one grey channel (type 4096). 1- and 8-bit pixel values are read
// through the palette given beside the buffer, else through the colours the
// buffer carries (k32Base/k32Palette.h), else as black and white (1 bit) or
// grey levels (8 bits).

#include <cstddef>
#include <span>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

extern "C" {

// The buffer as a packed DIB: 1-bit and 8-bit buffers keep their depth with
// a colour table (the palette's entries, at most maxColours of them; a grey
// ramp, or black and white, without a palette); 16, 24 and 32 bits keep
// theirs; 48 and 64 bits become 24 and 32. maxColours below 2 means 256.
// flags are reserved (0).
BOOL cvt32BufToDIBEx(HBUF32 buffer, HGLOBAL* dib, HPALETTE palette, DWORD flags,
                     int maxColours);
BOOL cvt32BufToDIB(HBUF32 buffer, HGLOBAL* dib, HPALETTE palette);

// A new buffer from a packed DIB, its image type (64 for 1 bit, 8 for 4 bits,
// 32 for an 8-bit grey ramp, 4 for other 8-bit DIBs, 16 for 16 bits, 2 for
// 24 bits and for 16-bit bit-field DIBs, 1 for 32 bits) and, for DIBs with a
// colour table, a new palette (the caller's); the buffer carries the colour
// table too. Any out pointer but `out` may be null. Run-length compressed DIBs are refused. flags are reserved (0).
BOOL cvt32DIBToBuf(HGLOBAL dib, HBUF32* out, HPALETTE* palette, DWORD* imageType, DWORD flags);

// A new buffer of image type toType made from source, which holds image type
// fromType. Indexed types (4, 8) are read through the palette and can be
// made only with one (nearest colour); grey and 1-bit targets take the
// luminance (1-bit: white from half brightness up); indexed results carry
// the palette they were made with. mode 2 is the only mode;
// parent, options and the reserved arguments are accepted and not used.
BOOL cvt32BufType(int mode, HWND parent, DWORD fromType, DWORD toType, HBUF32 source,
                  HBUF32* out, const void* options, HPALETTE palette, int reserved1, int flag,
                  int reserved2);

// Display bitmaps (see k32Cvt/DisplayBitmap.h): from a buffer (read through
// the palette for 1- and 8-bit buffers), to a new 24-bit buffer, and to a new
// 24-bit packed DIB (returned, and stored in *dib when dib is not null).
BOOL cvt32BufToDDB(HBUF32 buffer, HBITMAP* bitmap, HPALETTE palette);
BOOL cvt32DDBToBuf(HBITMAP bitmap, HBUF32* out, HPALETTE palette);
HGLOBAL cvt32DDBToDIB(HBITMAP bitmap, HPALETTE palette, HGLOBAL* dib);

}  // extern "C"

namespace k32cvt {

// cvt32DIBToBuf for a DIB of known length: every offset and size in the
// header is checked against packed.size() before it is used.
BOOL DibToBuf(std::span<const BYTE> packed, HBUF32* out, HPALETTE* palette, DWORD* imageType);

}  // namespace k32cvt
