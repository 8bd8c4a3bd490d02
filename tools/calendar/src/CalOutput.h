#pragma once
// The calendar's outputs: the page set-up the layout refers to (paper and
// printable area in printer pixels), printing through the toolkit's printing
// (the desktop's print system), the desktop wallpaper and the clipboard.

#include <string>

#include <wx/image.h>

#include "calendar/CalPrint.h"

// The calendar as a bitmap on the clipboard; false when the clipboard
// cannot be opened.
bool CopyCalendarImageToClipboard(const wxImage& image);

enum class DesktopResult { Set, NoDesktop, Failed };
// Keeps the picture as `fileName` in the program's settings folder and makes
// it the desktop's wallpaper: GNOME's background settings (through GIO),
// else Xfce's desktop settings (xfconf), else NoDesktop.
DesktopResult SetDesktopPicture(const wxImage& image, const std::string& fileName, std::string* where = nullptr);
