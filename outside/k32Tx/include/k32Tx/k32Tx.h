#pragma once
// The transform library's one entry point, k32TxAction. Only the automatic
// crop is offered here; any other operation is refused with 0.

#include <cstdint>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

constexpr int K32TX_OP_AUTOCROP = 12;

// The parameter record of the automatic crop. flag 0 trims a border of the
// colour handed in; flag 1 trims a border of the colour at the picture's
// top-left corner, whatever it is.
struct K32TXAUTOCROP {
  BYTE reserved;  // 0
  int32_t flag;
};
static_assert(sizeof(K32TXAUTOCROP) == 8);

extern "C" {

// Automatic crop (operation 12, version 2, buffer type 2):
//   param     K32TXAUTOCROP*
//   source    a buffer of any depth; source mask: none
//   dest      receives a new buffer with the content rectangle cut out
//   arg10     three bytes: the border colour (red, green, blue) for flag 0
//   arg11     RECT*: receives the content rectangle in source pixels
//             (right and bottom exclusive)
// A border is made of whole rows and columns whose every pixel lies within a
// small tolerance of the border colour (8-, 24- and 32-bit pictures; the
// first channel of an 8-bit one). A picture that is all border, or of another
// depth, keeps its whole extent. Non-zero on success; on failure *dest is
// left as it was.
int k32TxAction(int operation, int version, const void* param, int bufferType, HBUF32 source,
                HBUF32 sourceMask, HBUF32* dest, HBUF32* destMask, HPALETTE palette,
                const void* arg10, void* arg11, int reserved);

}  // extern "C"
