#pragma once
// The stamp preview's own mouse pointers, drawn here rather than loaded:
// the placing pointer (a cross with a small "T", hot spot in the cross's
// centre) and the hand that drags a picture larger than the window.

#include <wx/cursor.h>

namespace stamper {

enum class StampCursor { Place, Grab };

// The same object on every call, so that a window's pointer can be
// compared with it.
const wxCursor& GetStampCursor(StampCursor which);

}  // namespace stamper
