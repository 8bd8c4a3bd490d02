#pragma once
// Helpers the wizard's setting dialogs share: the folder browser of the
// browse library, the library's help file, and the search of a dialog's drive list for the cards
// (with the searching note shown while drives are looked at).

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIconListBox;
class wxImageList;
class wxWindow;

namespace cardwizui {

// A folder chooser: given the start folder, true with the chosen one.
using FolderBrowserFn = std::function<bool(const std::string& start, std::string& chosen)>;
// The folder chooser `chooser`, or without one the browse library's, started
// at `path`; true with the chosen folder in `path`, false (path unchanged)
// when none was chosen.
bool BrowseForFolder(wxWindow* owner, std::string& path, const FolderBrowserFn& chooser = {});

// Opens the library's help file at `topic`: the library's own name with
// ".hlp" ("Cardwiz.hlp" for libCardwiz.so), in the library's folder.
void ShowLibraryHelp(unsigned long topic);

// How a drive is shown in the dialogs' drive lists: the name the desktop
// gives its volume followed by the mount point in brackets ("NIKON D90
// (/media/ann/NIKON D90)"), or the mount point alone when the desktop has
// no volume there (a folder standing in for a card).
std::string DriveShownName(const std::string& root);
// The same from a volume name that is already known ("" for none).
std::string DriveShownName(const std::string& root, const std::string& volumeName);

// Puts an icon list in place of the dialog's plain list `placeholder` and
// fills it with the drives: each shown by name with the small icon of its
// kind (removable, disc, fixed, or a folder standing in for a card), item i
// being roots[i]. `images` receives the icons the list draws from; null
// when there is no placeholder.
CIconListBox* FillDriveList(wxWindow* placeholder, const std::vector<std::string>& roots,
                            std::unique_ptr<wxImageList>& images);

// Trims blanks at both ends.
std::string Trimmed(const std::string& text);

// Looks at each drive root and keeps those `matches` answers with a key
// for; none found asks text 19 (Retry looks again); one is taken; several
// are offered in the choice dialog, `initial` preselected. The index into
// `roots` and the key, or -1 when nothing was taken.
using DriveKeyFn = std::function<bool(const std::string& root, std::string& key)>;
int SearchDrives(wxWindow* parent, const std::vector<std::string>& roots, int initial, const DriveKeyFn& matches,
                 std::string& key);

// A drive is a card when a camera profile knows it, or it holds "DCIM"
// picture folders (the generic card's key).
bool CardByProfileOrDcim(const std::string& root, std::string& key);
// A drive is a card when it holds "DCIM" picture folders.
bool CardByDcim(const std::string& root, std::string& key);

}  // namespace cardwizui
