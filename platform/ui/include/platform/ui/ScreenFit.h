#pragma once
// Keeping windows and their texts inside a small screen: a text wrapped to
// a width, paths included, and a top-level window kept inside the work area
// of the display it opens on (the screen less the desktop's panels).

#include <wx/string.h>

class wxWindow;
class wxTopLevelWindow;

namespace platform::ui {

// `text` in lines no wider than `width` pixels in the window's font: broken
// at blanks, and a word longer than a line (a file's path) after a folder
// separator or, lacking one, wherever it must, so that it shows whole.
// Line ends of the text stay.
wxString WrapText(const wxWindow* window, const wxString& text, int width);

// Moves the window into the work area of its display, and makes it no
// larger than that area, so that its title bar and its buttons can be
// reached.
void KeepOnScreen(wxTopLevelWindow* window);

}  // namespace platform::ui
