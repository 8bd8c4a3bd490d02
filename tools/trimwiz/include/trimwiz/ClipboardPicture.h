#pragma once
// A picture the edit tools take from the clipboard to edit, and their result
// put back in its place. User-interface thread only.

#include "k32Base/k32Base.h"

namespace trimwiz {

// The clipboard's picture as a new 24-bit buffer (the caller's) and its
// resolution in pixels per metre: the picture's own, or the screen's when
// the picture gives none. False when the clipboard holds no picture or it
// cannot be converted.
bool ReadClipboardPicture(HBUF32* picture, int* pixelsPerMetreX, int* pixelsPerMetreY);

// Puts the buffer on the clipboard as a picture of the given resolution.
bool PutPictureOnClipboard(HBUF32 picture, int pixelsPerMetreX, int pixelsPerMetreY);

}  // namespace trimwiz
