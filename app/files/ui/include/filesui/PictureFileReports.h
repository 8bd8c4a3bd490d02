#pragma once
// How the picture routines report to the user on a display: the pending
// error or a message box, and the screen's resolution.

#include "files/PathUtils.h"
#include "platform/WinTypes.h"

namespace files {

// A report for OpenImageFileData that shows its messages over `owner`.
ImageDataReport MakeImageDataReport(HWND owner);

}  // namespace files
