#pragma once
// The help viewer: shows the pages of the program's help books in the
// toolkit's HTML help window (contents, index and search), one window per
// book for the whole process, and a topic's first paragraph as a popup.
// Loading this library installs it as the viewer of platform::ShowHelpFile.

#include <string>

namespace platform::ui {

// The title of the page the help window shown last is on ("" when none).
std::string HelpViewerPageTitle();

// The text of the last help popup shown ("" when none).
std::string HelpViewerLastPopup();

// Closes every help window (tests, between cases).
void CloseHelpViewers();

}  // namespace platform::ui
