/*
 * Decides from plain values whether batch renaming may start for a selection and whether the stamp
 * tool takes a file or skips it, and for which reason.
 */
#include "mainframe/ToolLaunchRules.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vfs/VfsTypes.h"

namespace toollaunch {

bool CanBatchRename(int sourceType, bool folderReadOnly, const std::vector<int>& selectedKinds) {
  if (folderReadOnly || sourceType == VFS_SOURCE_SEARCH || sourceType == VFS_SOURCE_ALBUM ||
      sourceType == VFS_SOURCE_ZIP)
    return false;
  if (selectedKinds.empty()) return false;
  bool folders = false, files = false;
  for (int kind : selectedKinds) {
    if (kind == kKindFolder) {
      folders = true;
    } else if (kind == 1 || kind == 2 || kind == 4 || kind == 16) {
      files = true;
    } else {
      return false;  // drives, shell items and the parent entry
    }
  }
  // The loop has set at least one flag by now, so unequal means files only or folders only; a
  // mixed selection is refused.
  return folders != files;
}

// The first matching reason wins, so a "kfo" file reports SkipEditor even when raw is set.
StampItem ClassifyStampItem(const std::string& path, bool raw) {
  if (path.empty()) return StampItem::SkipEmpty;
  const std::string ext = platform::AsciiLower(std::string(platform::PathExtension(path)));
  if (ext == "kfo") return StampItem::SkipEditor;
  if (raw) return StampItem::SkipRaw;
  if (ext == "tpx" || ext == "kpx" || ext == "tpl") return StampItem::SkipProject;
  return StampItem::Take;
}

}  // namespace toollaunch
