#pragma once
// The start-up logo (splash) window.

#include "platform/WinTypes.h"

extern "C" {

// Shows the logo window centred in `area` (null: the screen) and answers its
// handle; null off the user-interface thread or without wxWidgets running.
// The caller removes it by sending it WM_CLOSE (it then destroys itself).
HWND klcDispLogo(HINSTANCE instance, const RECT* area);
}
