#pragma once
// The favourite folders: one shortcut "<name>.lnk" per favourite in the
// favourites folder (our own shortcuts are symbolic links; shortcuts made
// elsewhere are read too), and "Favorite.lst" beside them with the names in
// their order, one a line, each ended by CR LF.
//
// A shortcut whose folder cannot be reached (a disc that is out, a share
// that is away) stays a favourite and is shown unavailable.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace browsertree {

constexpr char kFavoriteListFile[] = "Favorite.lst";
constexpr char kShortcutExtension[] = ".lnk";

// Text ids of the favourites' messages.
constexpr UINT kFavRenameFailedText = 24417;
constexpr UINT kFavAddFailedText = 24418;
constexpr UINT kFavNotFolderText = 24419;
constexpr UINT kFavNoShortcutText = 24420;
constexpr UINT kFavOverwriteText = 24472;
constexpr UINT kFavDeleteFailedText = 25091;
constexpr UINT kFavCreatePageFailedText = 24421;

// The names of a "Favorite.lst": lines end at LF, a CR before it goes with
// it; a last line without its end keeps all its characters; empty lines
// are skipped.
std::vector<std::string> ParseFavoriteList(std::string_view bytes);
// Each name followed by CR LF.
std::string FormatFavoriteList(const std::vector<std::string>& names);

// A name a favourite may bear: not blank, no separator or zero byte, not
// "." or "..".
bool IsValidFavoriteName(std::string_view name);

struct Favorite {
  std::string name;
  std::string target;      // where the shortcut points; empty when unreadable
  bool available = false;  // the target is a folder now
};

class CFavoriteStore {
 public:
  using IsFolderFn = std::function<bool(const std::string&)>;

  // `isFolder` decides whether a target can be opened (the file system
  // manager's test by default).
  explicit CFavoriteStore(std::string folder, IsFolderFn isFolder = {});

  const std::string& Folder() const { return m_folder; }
  std::string ShortcutPath(const std::string& name) const;
  bool ShortcutExists(const std::string& name) const;

  // The favourites named in "Favorite.lst" whose shortcuts exist, in its
  // order, then the other shortcuts by name.
  void Reload();
  const std::vector<Favorite>& Items() const { return m_items; }
  int IndexOf(const std::string& name) const;

  // Writes "Favorite.lst" (whole, through a temporary file).
  bool Save() const;

  // 0 when the favourite can be opened, else the text id of the reason.
  UINT CheckUsable(int index) const;

  // Makes (or replaces) the shortcut `name` to `target`, making the folder
  // when needed, then reloads. 0 or the text id of the failure (22012 for a
  // bad name, 24418 when it cannot be written).
  UINT Add(const std::string& name, const std::string& target);
  // 0, 22012 for a bad name, 24417 when the shortcut cannot be renamed (one
  // of the new name exists already).
  UINT Rename(int index, const std::string& newName);
  // Removes the shortcut (a missing one counts as removed) and the name.
  // 0 or 25091.
  UINT Remove(int index);
  // Moves favourite `from` before (or, with `after`, after) favourite `to`
  // and saves. False when nothing moves.
  bool MoveTo(int from, int to, bool after);

 private:
  std::string m_folder;
  IsFolderFn m_isFolder;
  std::vector<Favorite> m_items;
};

}  // namespace browsertree
