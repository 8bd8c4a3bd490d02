#pragma once
// What the open dialog (k32FileShowOpenDlg) asks the user, put in place of
// the desktop's chooser by tests: it gets the start folder and whether
// several files may be chosen, and answers the chosen paths (false: the user
// cancelled). The result is packed for the caller as the dialog's is.

#include <functional>
#include <string>
#include <vector>

namespace k32file {

using OpenChooser = std::function<bool(const std::string& folder, bool multiple, std::vector<std::string>& chosen)>;
// An empty chooser gives the dialog back; answers the previous one.
OpenChooser SetOpenChooser(OpenChooser chooser);

}  // namespace k32file
