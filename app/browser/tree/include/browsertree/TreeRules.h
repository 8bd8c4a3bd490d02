#pragma once
// Decisions of the folder tree's editing commands, apart from the window:
// what a typed label does, the name of a new folder, the effect a drop
// offers, and which folders refuse a drop.

#include <functional>
#include <string>
#include <string_view>

#include "appcore/ProgramIds.h"
#include "platform/WinTypes.h"

namespace browsertree {

// Text ids of the tree's editing.
constexpr UINT kNewFolderBaseText = 25123;
constexpr UINT kNewFolderFailedText = 25127;
constexpr UINT kBadNameText = appcore::kIdsBadFileName;

enum class FolderRenameVerdict {
  Rename,       // rename the folder to `newPath`
  Unchanged,    // cancelled, blank, or the same path
  BadName,      // a separator, a zero byte, "." or "..": message 22012
  VolumeLabel,  // the item is a drive: `label` becomes its volume label
};

struct FolderRenameDecision {
  FolderRenameVerdict verdict = FolderRenameVerdict::Unchanged;
  std::string newPath;
  std::string label;
};

// The typed text is used as typed (blanks at its ends too); a text that is
// blank after trimming does nothing. A change of letter case is a change.
FolderRenameDecision DecideFolderRename(std::string_view typed, const std::string& oldPath,
                                        const std::string& parentPath, bool driveRoot);

// The longest label the editor takes so that the new path stays within
// MAX_PATH - 1 bytes (never below 1), and never shorter than the label
// being edited (in characters), so that a long name is not cut when the
// editor opens.
int FolderLabelLimit(const std::string& parentPath, std::string_view current = {});

// The first free name for a new folder in `parent`: "<base>", then
// "<base> (2)", "<base> (3)", ... while `isFolder` says the name is taken.
std::string NewFolderPath(const std::string& parent, const std::string& base,
                          const std::function<bool(const std::string&)>& isFolder);

// True when both paths lie on one file system (their st_dev, taken without
// following a final symbolic link; a missing path is looked up through its
// nearest existing parent). False when either cannot be examined.
bool SameDrive(const std::string& a, const std::string& b);

// The effect a drop of `source` onto a folder offers: move on one drive
// unless Ctrl is held, move whenever Shift is held, copy otherwise; the
// answer is masked with the effects the target accepts.
DWORD TreeDropEffect(bool sameDrive, bool ctrl, bool shift, DWORD accepted);

// A folder of the desktop's trash (the per-user trash or a drive's
// ".Trash-<uid>" / ".Trash" folder) or anything inside one: drops there are
// refused.
bool IsTrashFolder(const std::string& path);

// Drop effects (the shell's values).
constexpr DWORD kDropEffectNone = 0;
constexpr DWORD kDropEffectCopy = 1;
constexpr DWORD kDropEffectMove = 2;

}  // namespace browsertree
