/*
 * Picks a special icon for an item from its source type, its kind and its path. GetItemIconIndex
 * works out the type and passes it to GetItemIconIndexForType, whose result 1 means the choice is
 * settled and 0 that no special icon was chosen. GetSpecialIconResource separately maps negative
 * indexes to resource ids, with 0 for unknown ones.
 */
#include "appcommon/ItemIcons.h"

#include "appcore/FileKinds.h"
#include "platform/Files.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsSource.h"
#include "vfs/VfsTypes.h"

namespace {

bool IsZipName(const std::string& path) { return appcore::IsExtensionInList(path.c_str(), "ZIP") != 0; }

// A disc at the root of the catalog: a path with no separator at all.
bool HasNoSeparator(const std::string& path) {
  return path.find('/') == std::string::npos && path.find('\\') == std::string::npos;
}

}  // namespace

BOOL GetItemIconIndexForType(int sourceType, const ITEMICONKIND* item, const std::string& path,
                             int* index) {
  int dummy;
  // Lets the code below write through out even when the caller passes no index.
  int& out = index ? *index : dummy;
  out = kIconNone;
  if (sourceType < 0) return 0;
  ITEMICONKIND fresh;
  if (!item) {
    const DWORD attributes = CVfsManager::Instance().GetFileAttributes(path);
    // The invalid value has all bits set, the directory bit included, so it must be excluded
    // first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      fresh.nKind = kItemKindFolder;
    }
    if (sourceType == VFS_SOURCE_ZIP && IsZipName(path)) fresh.dwFlags |= kItemFlagZipArchive;
    item = &fresh;
  }
  const bool folder = item->nKind == kItemKindFolder;
  if (sourceType == VFS_SOURCE_ZIP || sourceType == VFS_SOURCE_CATALOG) {
    if (folder) {
      if (item->dwFlags & kItemFlagZipArchive) {
        out = kIconZipArchive;
      } else if (sourceType == VFS_SOURCE_CATALOG && HasNoSeparator(path)) {
        // "Disc1" counts as a disc, "Disc1/Photos" as an ordinary virtual folder.
        out = kIconCatalogDisc;
      } else {
        out = kIconVirtualFolder;
      }
    }
    // Files of these two sources also return 1, with the index left at kIconNone.
    return 1;
  }
  if (folder && sourceType != VFS_SOURCE_DISK) {
    out = sourceType == VFS_SOURCE_SEARCH  ? kIconSearchFolder
          : sourceType == VFS_SOURCE_ALBUM ? kIconAlbumFolder
                                           : kIconVirtualFolder;
    return 1;
  }
  // Reached by files of the remaining sources and by disk folders; only the extension decides.
  if (IsZipName(path)) {
    out = kIconZipArchive;
    return 1;
  }
  return 0;
}

BOOL GetItemIconIndex(CVfsSource* source, const ITEMICONKIND* item, const std::string& path,
                      int* index) {
  int type = -1;
  if (source) {
    type = source->GetType();
  } else {
    CVfsManager& manager = CVfsManager::Instance();
    const int slot = manager.FindSourceIndex(path);
    // When no source is found the type stays -1, which ends in kIconNone and 0.
    if (slot >= 0 && manager.GetSource(slot)) type = manager.GetSource(slot)->GetType();
  }
  return GetItemIconIndexForType(type, item, path, index);
}

UINT GetSpecialIconResource(int index) {
  switch (index) {
    case -2: return 19500;
    case -3: return 19504;
    case -4: return 19502;
    case -5: return 137;
    case -6: return 15139;
    case -7: return 15137;
    case -8: return 15135;
    case -9: return 15141;
    default: return 0;
  }
}
