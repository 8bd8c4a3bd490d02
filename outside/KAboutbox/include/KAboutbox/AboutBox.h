#pragma once
// The about box of the maker's programs, shown from the record that
// k32Cfg's InitAboutDlgInfo fills.

#include "k32Cfg/AboutInfo.h"
#include "platform/WinTypes.h"

extern "C" {

// Shows the about box modal on the user-interface thread and answers IDOK
// when it was closed; 0 for a record that was not filled, or off the
// user-interface thread.
int ShowAboutBox(HWND owner, const ABOUTDLGINFO* info);
}
