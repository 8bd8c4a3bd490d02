#pragma once
// The folder browse library, loaded by name ("k32Brows.dll", the shared
// object libk32Brows.so in the program folder) and called through kbFindFile.

#include <functional>
#include <string>

#include "platform/WinTypes.h"

// Modes of kbFindFile: choose a folder, starting at a folder (1005) or at the
// folder of a path or pattern (1000).
constexpr int KB_MODE_FOLDER_FROM_PATTERN = 1000;
constexpr int KB_MODE_FOLDER = 1005;

extern "C" {

// Shows the folder chooser on the user-interface thread, starting at the
// folder that `path` names (a zero-ended text of at most 260 bytes; a file
// or pattern starts at its folder, anything else at the home folder). When
// a folder was chosen, *result receives a block (HGLOBAL: malloc'd memory,
// the caller's, freed with free()) holding the folder's path as a zero-ended
// text, and the answer is 1. 0 when the user cancelled, for a null result or
// an unknown mode (*result is then null). The windows, the instance and the
// two options are accepted and not used.
int kbFindFile(HWND owner, HINSTANCE instance, HWND window, const char* path, int mode, HGLOBAL* result,
               int option1, int option2);
}

// The entry's type for callers that look it up by name.
using KBFINDFILEPROC = int (*)(HWND, HINSTANCE, HWND, const char*, int, HGLOBAL*, int, int);

namespace k32brows {

// The folder a chooser starts at for `path`.
std::string StartFolder(const char* path);

// The chooser: answers true with the chosen folder, false on cancel. Tests
// put their own in place of the dialog (an empty one restores the dialog);
// answers the previous chooser.
using FolderChooser = std::function<bool(const std::string& start, std::string& chosen)>;
FolderChooser SetFolderChooser(FolderChooser chooser);

}  // namespace k32brows
