#pragma once
// Entry points of the batch rename library. The main program links it and
// calls AutoReEx on the chosen items.

#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/WinTypes.h"

// Renames the files of `paths` (full paths) by the user's rules. Answers 2
// when `paths` is empty (nothing shown), else the dialog's result: IDOK
// after the renaming ran, with each element replaced by its file's name as
// it now is on disk (no folder; elements that named no file keep only their
// name); IDCANCEL; -1 when the dialog cannot be made. `folder` is the start
// folder of the rule file dialogs.
VMB_EXPORT int AutoReEx(HWND parent, std::vector<std::string>& paths, const char* folder, int allItemsAreFolders,
                        int metadataSourcesAllowed);

extern "C" {
// The same for a "|"-separated list of paths, without the names reported back.
VMB_EXPORT int AutoRe(HWND parent, const char* list, const char* folder);
}
