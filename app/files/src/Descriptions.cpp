/*
 * Keeps the description text and rank of a file in step when the file is copied, moved or deleted.
 * A folder's entries are loaded as one list, changed in memory and saved back as a whole. A
 * missing list or entry counts as success, and then nothing is written. A quick look for the store
 * files tells a caller whether a folder is worth loading at all.
 */
#include "files/Descriptions.h"

#include <dirent.h>

#include <memory>

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vmbDesc/vmbDesc.h"

namespace files {

namespace {

std::string FolderOf(const std::string& path) { return std::string(platform::PathFolder(path)); }

}  // namespace

BOOL CarryDescriptions(const std::string& source, const std::string& target) {
  const std::string sourceFolder = FolderOf(source);
  const std::string targetFolder = FolderOf(target);
  const std::string targetName(platform::PathName(target));
  if (source == target) return TRUE;

  CvmbDescList list;
  if (!vmbLoadDescList(nullptr, sourceFolder.c_str(), &list, DESCLIST_BOTH) || list.fnGetCount() == 0) return TRUE;
  const int index = list.fnFindItem(std::string(platform::PathName(source)).c_str(), DESC_FIND_ONLY);
  if (index < 0) return TRUE;
  const CvmbDescItem* item = list.fnGetAt(index, DESC_NO_REFRESH);
  if (!item) return TRUE;
  // Text and rank are copied out before any change, because item points into list and the
  // same-folder case below adds to that very list.
  std::string text;
  item->fnGetItemText(text);
  const emDescRank rank = item->fnGetRank();

  if (sourceFolder != targetFolder) {
    CvmbDescList targetList;
    vmbLoadDescList(nullptr, targetFolder.c_str(), &targetList, DESCLIST_BOTH);
    const int existing = targetList.fnFindItem(targetName.c_str(), DESC_FIND_ONLY);
    // An entry already stored under the target's name is overwritten, so a replaced file's old
    // text does not stay beside the new one.
    if (CvmbDescItem* old = existing >= 0 ? targetList.fnGetAt(existing, DESC_NO_REFRESH) : nullptr) {
      old->fnSetItemText(text.c_str());
      old->fnSetRank(rank);
    } else {
      targetList.fnAdd(targetName.c_str(), text, targetFolder.c_str(), rank);
    }
    return vmbSaveDescList(nullptr, targetFolder.c_str(), &targetList, DESCLIST_BOTH) ? TRUE : FALSE;
  }
  // Source and target share one list here, so a single save writes the old entry and the new one
  // together.
  const int existing = list.fnFindItem(targetName.c_str(), DESC_FIND_ONLY);
  if (CvmbDescItem* old = existing >= 0 ? list.fnGetAt(existing, DESC_NO_REFRESH) : nullptr) {
    old->fnSetItemText(text.c_str());
    old->fnSetRank(rank);
  } else {
    list.fnAdd(targetName.c_str(), text, targetFolder.c_str(), rank);
  }
  return vmbSaveDescList(nullptr, sourceFolder.c_str(), &list, DESCLIST_BOTH) ? TRUE : FALSE;
}

bool FolderHasDescriptions(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return true;  // not a disk folder: let the store decide
  // Either store file is enough, whatever the case of its name.
  while (const dirent* e = ::readdir(dir.get())) {
    if (platform::EqualsNoCase(e->d_name, kKeywordFileName) || platform::EqualsNoCase(e->d_name, kRankFileName))
      return true;
  }
  return false;
}

BOOL RemoveDescription(const std::string& path) {
  const std::string folder = FolderOf(path);
  CvmbDescList list;
  if (!vmbLoadDescList(nullptr, folder.c_str(), &list, DESCLIST_BOTH) || list.fnGetCount() == 0) return TRUE;
  const int index = list.fnFindItem(std::string(platform::PathName(path)).c_str(), DESC_FIND_ONLY);
  if (index < 0) return TRUE;
  list.fnRemoveAt(index);
  return vmbSaveDescList(nullptr, folder.c_str(), &list, DESCLIST_BOTH) ? TRUE : FALSE;
}

}  // namespace files
