#pragma once
// The commands behind the front end's exports that work on a video file.

#include <string>

#include "platform/WinTypes.h"

namespace vmbvideo::ui {

// Converts the file into a format and name the user chooses; `mail` on entry
// asks for the result to be mailed and comes back as still wanted. Sets
// `output` to the written file. -1 failed, 10 cancelled, 11 done.
int ConvertVideo(HWND owner, const std::string& path, int& mail, std::string& output);

// Lets the user cut clips in the trim module and saves each as a numbered
// file beside a chosen name. 0 when the trim module cannot be used, else its
// start's answer.
int MultiCutVideo(HWND owner, const std::string& path);

// The video dialog in trim mode on the file; 1 when the file was saved over
// itself and the dialog ended with a non-zero result.
int TrimVideo(HWND owner, const std::string& path);

}  // namespace vmbvideo::ui
