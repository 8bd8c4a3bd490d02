#pragma once
// The help viewer: shows the pages of the program's help books in the
// toolkit's HTML help window (contents, index and search), one window per
// book for the whole process, and a topic's first paragraph as a popup.
// Loading this library installs it as the viewer of platform::ShowHelpFile.

#include <string>

class wxWindow;

namespace platform::ui {

// The title of the page the help window shown last is on ("" when none).
std::string HelpViewerPageTitle();

// The place in that page it was opened at ("" for the page's top) and how
// far down the page the window shows (pixels).
std::string HelpViewerPageAnchor();
int HelpViewerScrolledDown();

// Whether the help window shown last stands over `window` (is kept above it
// by the window manager): the window that asked for the page.
bool HelpViewerStandsOver(const wxWindow* window);

// The text of the last help popup shown ("" when none).
std::string HelpViewerLastPopup();

// Closes every help window (tests, between cases).
void CloseHelpViewers();

}  // namespace platform::ui
