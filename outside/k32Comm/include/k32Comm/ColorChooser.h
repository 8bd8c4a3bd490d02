#pragma once
// The colour chooser of the maker's modules.

#include "platform/WinTypes.h"

extern "C" {

// Shows a colour dialog on `*colour` (0x00BBGGRR). Answers non-zero when the
// user confirmed, and only then writes the chosen colour into `*colour`; 0
// when cancelled, for a null colour, or when called off the user-interface
// thread.
BOOL k32ChooseColor(HWND owner, COLORREF* colour);
}
