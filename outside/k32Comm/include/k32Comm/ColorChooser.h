#pragma once
// The colour chooser of the maker's modules.

#include <functional>

#include "platform/WinTypes.h"

class wxColourDialog;

extern "C" {

// Shows a colour dialog on `*colour` (0x00BBGGRR). Answers non-zero when the
// user confirmed, and only then writes the chosen colour into `*colour`; 0
// when cancelled, for a null colour, or when called off the user-interface
// thread.
BOOL k32ChooseColor(HWND owner, COLORREF* colour);
}

namespace k32comm {

// Tests run the dialog through a hook in place of its modal loop: the hook
// gets the prepared dialog and answers what ShowModal would (wxID_OK or
// wxID_CANCEL). Answers the previous hook; an empty hook restores the dialog.
using ColorDialogRunner = std::function<int(wxColourDialog& dialog)>;
ColorDialogRunner SetColorDialogRunner(ColorDialogRunner runner);

}  // namespace k32comm
