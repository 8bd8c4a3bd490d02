#pragma once
// COLORREF (0x00BBGGRR) and the system colours.

#include <wx/colour.h>

#include "platform/SystemColors.h"
#include "platform/WinTypes.h"

// The desktop's colour for a COLOR_* id; 0 (black) for an unknown id.
COLORREF GetSysColor(int index);

namespace platform::ui {

inline wxColour ToWxColour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ToColorref(const wxColour& c) { return RGB(c.Red(), c.Green(), c.Blue()); }

}  // namespace platform::ui
