#pragma once
// Owning wrappers of the base library's buffer and palette handles, and the
// 24-bit RGB form in which the viewer keeps every picture it shows.

#include <cstdint>
#include <memory>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"

namespace inview {

struct BufferFree {
  void operator()(HBUF32__* b) const { buf32Free(b); }
};
using Buffer = std::unique_ptr<HBUF32__, BufferFree>;
// A picture that several owners read (never written once shared).
using SharedBuffer = std::shared_ptr<HBUF32__>;

struct PaletteFree {
  void operator()(HPALETTE p) const { pal32Delete(p); }
};
using Palette = std::unique_ptr<std::remove_pointer_t<HPALETTE>, PaletteFree>;

// A copy of the buffer (null on failure); a large 24-bit picture is copied
// by several threads.
Buffer CopyBuffer(HBUF32 source);

// A copy of a 24-bit picture and, made from each band of rows while the
// copy has it in the cache, the whole picture reduced to `fit` (as
// RenderFitted makes it) in `fitted`; bands are shared among the cores as
// they come free. Null (and `fitted` empty) when the picture is not 24-bit
// with packed rows, when `fit` is no reduction, or when memory runs out.
Buffer CopyAndFit(HBUF32 source, SIZE fit, std::vector<uint8_t>& fitted);

// The picture as 24-bit RGB: 1- and 8-bit pixels through the palette (grey
// levels without one), 16-bit grey and 48-bit colour by their high bytes,
// 5-5-5 colour widened, 32- and 64-bit pixels without their fourth channel.
// A 24-bit buffer is handed back as it is. Null for other depths or when
// memory runs out.
Buffer ToRgb24(Buffer source, HPALETTE palette, DWORD imageType);

// Rows [firstRow, lastRow) of a 48-bit RGB buffer into a 24-bit buffer of
// the same size, by their high bytes. False when the buffers do not match.
bool HighBytesRows(HBUF32 source, HBUF32 target, int firstRow, int lastRow);

// The picture turned by a multiple of 90 degrees (clockwise for positive
// angles); null for other angles or when memory runs out.
Buffer RotateQuarter(HBUF32 source, int degrees);

}  // namespace inview
