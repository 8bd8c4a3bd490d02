#pragma once
// The about box of the maker's programs, shown from the record that
// k32Cfg's InitAboutDlgInfo fills.

#include <functional>

#include "k32Cfg/AboutInfo.h"
#include "platform/WinTypes.h"

class wxDialog;

extern "C" {

// Shows the about box modal on the user-interface thread and answers IDOK
// when it was closed; 0 for a record that was not filled, or off the
// user-interface thread.
int ShowAboutBox(HWND owner, const ABOUTDLGINFO* info);
}

namespace kaboutbox {

// Tests run the box through a runner in place of its modal loop: it gets the
// prepared dialog and answers what ShowModal would. An empty runner restores
// the modal loop; answers the previous runner.
using AboutBoxRunner = std::function<int(wxDialog& dialog)>;
AboutBoxRunner SetAboutBoxRunner(AboutBoxRunner runner);

}  // namespace kaboutbox
