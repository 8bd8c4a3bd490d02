#pragma once
// The window layer of the effect settings library: its resource library,
// the parameter dialogs (installed as the core's dialog runner at load) and
// the message boxes the dialogs share.

#include <string>

#include "k32FeUI_s/EffectDialogHost.h"

class wxWindow;

namespace k32feui {

// The library's texts and dialog templates ("k32FeUIRes" in the program folder).
HINSTANCE EffectResources();
std::string EffectString(UINT id, const char* fallback);
// The owner window of a dialog: `parent` when it names a live window.
wxWindow* OwnerWindow(HWND parent);

// Runs the parameter dialog of effect `index` on `record` (the runner).
INT_PTR RunEffectDialog(int index, HWND parent, tagKPVIEWPARAM* record);

// "The value must be from %d to %d." over `dialog` with the effect's title
// and help topic; a decimal range is written with "%g".
void ShowRangeMessage(HWND dialog, int index, double low, double high, bool decimals);

// Opens the effects' help file (beside this library) at `topic` when it is installed.
void ShowEffectHelp(int topic);

// The open parameter dialog's refresh count (for the tests), -1 when none is open.
int OpenDialogRefreshes();

}  // namespace k32feui
