#pragma once
// The program's own help and the help key of its windows. The program's help
// file is "db.hlp" in the program folder (its book help/db/); a dialog's
// topic is its template number. F1 in a dialog or property sheet presses the
// window's own Help button when it has an enabled one, so that a module's
// dialog opens its module's help; otherwise it opens the program's help at
// the dialog's (or active page's) topic.

class wxWindow;

namespace platform::uiframe {

inline constexpr char kAppHelpFile[] = "db.hlp";

// Opens the program's help book at `topic` (0: its contents).
bool ShowAppHelp(unsigned long topic);
// Shows the first paragraph of the program's help topic in a popup.
bool ShowAppHelpPopup(unsigned long topic);

// The enabled button of `window` (a dialog or sheet) labelled "Help", or null.
wxWindow* FindHelpButton(wxWindow* window);
// F1 in `window`: its Help button when it has one, else the program's help
// at `topic`.
void HelpKeyPressed(wxWindow* window, unsigned long topic);

}  // namespace platform::uiframe
