#pragma once
// What the dialog part of the library (k32CommUi, the only part that needs a
// display and the toolkit) exports to the display-free core. The core loads
// it by name the first time a box or chooser is wanted, so that modules that
// only record errors, split paths or read texts never load the toolkit.

#include "platform/WinTypes.h"

// Shows a box with the final text and caption (null caption: the application
// name) and answers the button pressed, 0 when no box could be shown.
using K32COMMUI_MESSAGEBOX = int (*)(HWND owner, const char* text, const char* caption, UINT style);
constexpr char kK32CommUiMessageBox[] = "k32CommUiMessageBox";

// The colour dialog of k32ChooseColor.
using K32COMMUI_CHOOSECOLOR = BOOL (*)(HWND owner, COLORREF* colour);
constexpr char kK32CommUiChooseColor[] = "k32CommUiChooseColor";
