#pragma once
// Cutting pictures: the crop tool's action without a dialog and the pieces
// the wizard shares with it. Display-free.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

namespace trimwiz {

// Whether a caller's source can be read: a valid buffer, and one that can be
// locked for reading when it is held in one colour.
bool SourceUsable(HBUF32 source);

// A new buffer of the source's depth holding `rect` of it; the rectangle
// must lie inside the source.
bool CutRect(HBUF32 source, const RECT& rect, HBUF32* out);

// The automatic crop of the transform library (operation 12, white border):
// a new picture of the content and its rectangle in source pixels.
bool AutoCrop(HBUF32 source, int flag, HBUF32* out, RECT* found);

// The crop without a dialog. Every argument is checked before anything is
// freed: the source, the destination slot, and with a source mask the
// destination mask slot (and the mask itself, which must match the source's
// size). Then the buffers the slots hold are freed and the slots cleared.
// Mode 1 takes the automatic crop's own picture, mode 2 its rectangle cut
// plainly, any other mode `rect`; the rectangle is clipped to the picture,
// and an empty one fails. `rect` receives the rectangle used.
bool CropAction(int mode, RECT& rect, HBUF32 source, HBUF32 sourceMask, HBUF32* dest,
                HBUF32* destMask);

}  // namespace trimwiz
