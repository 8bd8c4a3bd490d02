#pragma once
// What the open dialog hands back, and the file types it offers; kept apart
// from the dialog so that it is tested without a display.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace k32file {

// "Picture files|*.jpg;*.JPG;...|All files|*": every extension of every
// format, in both letter cases (file names here are case-sensitive).
std::string OpenDialogWildcard();

// Packs the chosen paths into the caller's buffer: one path as it is; with
// several, their folder then each name, every text ended by a zero and the
// list by one more. FALSE (ERROR_INSUFFICIENT_BUFFER, buffer emptied) when
// it does not fit, or with no paths.
BOOL PackOpenResult(const std::vector<std::string>& paths, char* buffer, int size);

}  // namespace k32file
