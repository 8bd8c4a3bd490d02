#pragma once
// Numbers that pass between the program's modules, each defined here once:
// the private window messages the main window and its panes send each
// other, commands that more than one window posts or handles, and texts of
// the program's resource library that more than one module shows. A module
// that keeps a name of its own for one of them defines it from here.

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace appcore {

// Private window messages.
constexpr UINT kMsgItemChanged = 1126;       // to the list: wParam the item whose thumbnail is ready
constexpr UINT kMsgFolderChanged = 1127;     // to the main window: a folder's content changed; wParam what to refresh
constexpr UINT kMsgSelectionChanged = 1128;  // to the main window: the list's choice changed
constexpr UINT kMsgLoaderProgress = 1130;    // lParam: percent of the items done
constexpr UINT kMsgPassFinished = 1136;      // the loader finished a pass over the items
constexpr UINT kMsgSortByFirst = 1225;       // + the sort key: sort the list again
constexpr UINT kMsgSortByLast = 1255;

// Commands.
constexpr UINT kCmdDelete = 10106;

// Texts.
constexpr UINT kIdsBadFileName = res::Vmb_Res::text::BadFileName;  // a name with a character a file name cannot hold

}  // namespace appcore
