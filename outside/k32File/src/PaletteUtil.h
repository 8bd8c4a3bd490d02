#pragma once
// Palettes of indexed files as k32Base palette handles, and their colours.

#include <vector>

#include "platform/WinTypes.h"

namespace k32file {

// The colours of a palette handle (empty for null or an invalid handle).
std::vector<COLORREF> PaletteColours(HPALETTE palette);
// A grey ramp of `count` entries (2 or 256).
std::vector<COLORREF> GreyRamp(int count);

}  // namespace k32file
