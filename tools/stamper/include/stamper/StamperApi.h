#pragma once
// The entry point of the stamp library, which the main program loads from
// the program folder for each call.

#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/WinTypes.h"

extern "C" {
// Runs the stamp dialog over the pictures (full paths; the list itself is
// never changed, only the pictures on disk). `mode` 0 is a text stamp of the
// user's own, 1 to 12 the ready-made stamps. Answers 0, 1 when a path of the
// list was empty, 2 when a picture could not be read.
VMB_EXPORT int ksStampers(HINSTANCE host, std::vector<std::string>* files, int mode,
                                                      HWND parent);
}
