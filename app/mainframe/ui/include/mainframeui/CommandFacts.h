#pragma once
// What the update handlers of the browse and file commands read of the main
// window: the selection, the left pane's context path, the shown folder and
// the clipboard, gathered for one command (only what its rule needs).

#include <cstdint>
#include <string>
#include <vector>

#include "mainframe/BrowseCommandRules.h"

class CCommandHost;

namespace browsecmd {

CommandFacts GatherFacts(CCommandHost& frame, UINT id);

// The focus is in the left tab pane.
bool IsLeftPaneActive(CCommandHost& frame);
// The left pane's context path, else the shown folder.
std::string ContextPath(CCommandHost& frame, bool leftPaneActive);
// The list's selected indexes (empty when none), from the frame's browse
// session.
std::vector<int32_t> SelectedIndexes(CCommandHost& frame);
// Whether the commands that write beside the chosen files may write into
// the shown folder (its real folder writable); tells the user when not.
bool CheckShownFolderWritable(CCommandHost& frame);

}  // namespace browsecmd
