// The exported load and save functions, and the cache of the last folder's
// ranks that the rank queries of the browser go through.
//
// Every save reads a folder's file, changes it and writes it back. Other
// processes of the user (a second window, the web album exporter) may write
// the same folder's files at the same time, so each save holds the folder's
// lock between processes from the read to the write, and the rank cache is
// read again whenever the rank file on disk is not the one it was filled from.

#include <mutex>
#include <unordered_map>

#include "ExifBridge.h"
#include "HostPreference.h"
#include "SideFiles.h"
#include "SplitPath.h"
#include "k32Comm/PathHelpers.h"
#include "platform/FileStamp.h"
#include "platform/FolderLock.h"
#include "platform/TextCodec.h"
#include "vmbDesc/vmbDesc.h"

namespace {

using vmbdesc::Split;
using vmbdesc::SplitPath;

// The kind of the folder lock that guards the keyword and rank files.
constexpr char kFolderLockKind[] = "vmbdesc";

// Takes the lock on `folder`'s keyword and rank files; false when the folder
// is missing or another process held the lock past the time-out.
bool LockFolder(platform::FileLock& lock, const std::string& folder) {
  std::error_code ec;
  return platform::LockFolderSideFiles(lock, folder, kFolderLockKind, ec);
}

// The rank cache: the entries of the folder whose ranks were asked for last.
struct RankCache {
  std::mutex lock;
  CvmbDescList list;
  std::string folder;  // empty: nothing cached
  bool readable = true;  // the cached folder's rank file was read whole
  bool damaged = false;  // or was read, but is no rank file (a save keeps it aside)
  // The rank file the cache was filled from (or last wrote) and its stamp
  // then; another stamp on disk means another process has written it.
  std::filesystem::path rankFile;
  platform::FileStamp stamp;
};

RankCache& Cache() {
  static RankCache cache;
  return cache;
}

void InvalidateRankCache() {
  RankCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  c.folder.clear();
}

// Reads `folder`'s files into `list`. With `damaged`, it tells a file that
// was read but does not hold what a keyword or rank file holds (a crash
// left it empty, zeroed or cut short) from one that could not be opened.
int LoadListFiles(HINSTANCE host, const char* folder, CvmbDescList* list, emDescListMode which,
                  bool* damaged = nullptr) {
  list->fnSetPath(folder);
  if (damaged) *damaged = false;
  int result;
  try {
    result = list->fnSerialize(DESC_LOAD, which);
  } catch (const CvmbDescFileError&) {
    if (damaged) *damaged = true;
    return 0;
  }
  list->fnSetIfUseJFIF_Desc_AsDefault(vmbdesc::ReadUseJfifDescPreference(host));
  return result;
}

// Reads both of `folder`'s files for a save that rewrites them. A file that
// does not read whole does not stop the save (the write keeps it aside as it
// is), and the other file is still read: its entries must not be lost.
bool LoadForRewrite(HINSTANCE host, const char* folder, CvmbDescList* list) {
  bool damaged = false;
  if (LoadListFiles(host, folder, list, DESCLIST_BOTH, &damaged)) return true;
  if (!damaged) return false;
  list->fnRemoveAll();
  for (const emDescListMode part : {DESCLIST_DESC, DESCLIST_RANK}) {
    if (!LoadListFiles(host, folder, list, part, &damaged) && !damaged) return false;
  }
  return true;
}

int SaveListFiles(const char* folder, CvmbDescList* list, emDescListMode which) {
  if (folder) list->fnSetPath(folder);
  try {
    return list->fnSerialize(DESC_SAVE, which);
  } catch (const CvmbDescFileError&) {
    return 0;
  }
}

// Fills the rank cache with `folder`'s rank file unless it already holds it
// and the file has not changed since. Called with the cache lock held.
void RefreshRankCache(HINSTANCE host, RankCache& c, const char* folder) {
  if (!c.folder.empty() && platform::EqualsNoCase(c.folder, folder) &&
      platform::StampOfPath(c.rankFile) == c.stamp) {
    return;
  }
  c.list.fnRemoveAll();
  // The stamp is taken before the read: a file replaced during the read
  // then differs at the next call and is read again.
  c.rankFile = vmbdesc::SideFilePath(folder, kRankFileName);
  c.stamp = platform::StampOfPath(c.rankFile);
  c.readable = LoadListFiles(host, folder, &c.list, DESCLIST_RANK, &c.damaged) != 0;
  c.folder = folder;
}

}  // namespace

int vmbLoadDescList(HINSTANCE host, const char* folder, CvmbDescList* list, emDescListMode mode) {
  if (!list) return 0;
  return LoadListFiles(host, folder, list, mode);
}

int vmbLoadDescList(HINSTANCE host, const std::vector<std::string>& files, CvmbDescList* list,
                    emDescListMode) {
  if (!list) return 0;
  list->fnRemoveAll();
  list->fnSetPath("");
  // The files by folder (without case), folders in the order of their first
  // file. Each folder's files are read once: the first file's entry, then
  // the others' from the last to the first.
  struct Group {
    std::string folder;  // as the first file of the group spells it
    std::vector<std::string> names;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> groupOf;
  for (const std::string& file : files) {
    const SplitPath s = Split(file.c_str());
    const auto [it, added] = groupOf.emplace(platform::FoldNoCase(s.folder), groups.size());
    if (added) groups.push_back({s.folder, {}});
    groups[it->second].names.emplace_back(s.name);
  }
  for (const Group& g : groups) {
    CvmbDescList scratch;
    if (!LoadListFiles(host, g.folder.c_str(), &scratch, DESCLIST_BOTH)) return 0;
    auto take = [&](const std::string& name) {
      const int i = scratch.fnFindItem(name.c_str(), DESC_FIND_ONLY);
      if (i < 0) return;
      CvmbDescItem copy = *scratch.fnGetAt(i, DESC_NO_REFRESH);
      copy.fnSetPath(g.folder.c_str());
      list->fnAdd(copy);
    };
    take(g.names.front());
    for (size_t k = g.names.size(); k-- > 1;) take(g.names[k]);
  }
  return 1;
}

int vmbSaveDescList(HINSTANCE, const char* folder, CvmbDescList* list, emDescListMode mode) {
  if (!list) return 0;
  int result;
  {
    platform::FileLock lock;
    if (!LockFolder(lock, folder ? std::string(folder) : list->Path())) return 0;
    if (folder) list->fnSetPath(folder);
    // What other processes saved since the list was read stays, unless the
    // list itself changed the same entry. A file on disk that cannot be read
    // is not merged; the write keeps it aside.
    for (const emDescListMode part : {DESCLIST_DESC, DESCLIST_RANK}) {
      if (mode != DESCLIST_BOTH && mode != part) continue;
      try {
        list->fnMergeFilesOnDisk(part);
      } catch (const CvmbDescFileError&) {
      }
    }
    result = SaveListFiles(folder, list, mode);
  }
  if (result) InvalidateRankCache();
  return result;
}

int vmbSaveDescList(HINSTANCE host, CvmbDescList* list, emDescListMode) {
  if (!list) return 0;
  // The entries by folder (their own, else the list's; without case),
  // folders in the order of their first entry. Each folder's files are read,
  // merged with the first entry and then the others from the last to the
  // first, and written back.
  struct Group {
    std::string folder;  // as the first entry of the group spells it
    std::vector<int> entries;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> groupOf;
  for (int i = 0; i < list->fnGetCount(); ++i) {
    std::string folder;
    list->fnGetAt(i, DESC_NO_REFRESH)->fnGetPath(folder);
    if (folder.empty()) folder = list->Path();
    const auto [it, added] = groupOf.emplace(platform::FoldNoCase(folder), groups.size());
    if (added) groups.push_back({folder, {}});
    groups[it->second].entries.push_back(i);
  }
  for (const Group& g : groups) {
    platform::FileLock lock;
    if (!LockFolder(lock, g.folder)) return 0;
    CvmbDescList scratch;
    if (!LoadForRewrite(host, g.folder.c_str(), &scratch)) return 0;
    auto merge = [&](int index) {
      const CvmbDescItem& item = *list->fnGetAt(index, DESC_NO_REFRESH);
      const int found = scratch.fnFindItem(item.FileName(), DESC_FIND_ONLY);
      if (found >= 0) {
        *scratch.fnGetAt(found, DESC_NO_REFRESH) = item;
      } else {
        scratch.fnAdd(item);
      }
    };
    merge(g.entries.front());
    for (size_t k = g.entries.size(); k-- > 1;) merge(g.entries[k]);
    if (!SaveListFiles(g.folder.c_str(), &scratch, DESCLIST_BOTH)) return 0;
  }
  InvalidateRankCache();
  return 1;
}

int vmbDesc_LoadDesc(HINSTANCE host, const char* path, std::string& text) {
  const SplitPath s = Split(path);
  CvmbDescList list;
  LoadListFiles(host, s.folder, &list, DESCLIST_DESC);
  const int i = list.fnFindItem(s.name, DESC_ADD_IF_MISSING);
  if (i < 0) return 0;
  list.fnGetAt(i, DESC_REFRESH)->fnGetItemText(text);
  return 1;
}

int vmbDesc_SaveDesc(HINSTANCE host, const char* path, const char* text) {
  const std::string desc = text ? text : "";
  vmbdesc::WriteDescriptionToPicture(path, desc);
  const SplitPath s = Split(path);
  platform::FileLock lock;
  if (!LockFolder(lock, s.folder)) return 0;
  CvmbDescList list;
  // A keyword file that does not read whole (a crash left it empty, zeroed or
  // cut short) does not stop the save: the write keeps it aside, as it is,
  // and replaces it with what could be read and this description. One that
  // cannot be opened is left alone.
  bool damaged = false;
  if (!LoadListFiles(host, s.folder, &list, DESCLIST_DESC, &damaged) && !damaged) return 0;
  const int i = list.fnFindItem(s.name, DESC_ADD_IF_MISSING);
  if (i >= 0) {
    list.fnGetAt(i, DESC_NO_REFRESH)->fnSetItemText(desc.c_str());
  } else if (!desc.empty()) {
    list.fnAdd(s.name, desc, nullptr, DESCRANK_NONE);
  }
  return SaveListFiles(s.folder, &list, DESCLIST_DESC);
}

int vmbDesc_LoadRank(HINSTANCE host, const char* path, emDescRank& rank) {
  RankCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  const SplitPath s = Split(path);
  RefreshRankCache(host, c, s.folder);
  const int i = c.list.fnFindItem(s.name, DESC_ADD_IF_MISSING);
  if (i < 0) return 0;
  rank = c.list.fnGetAt(i, DESC_NO_REFRESH)->fnGetRank();
  return 1;
}

int vmbDesc_SaveRank(HINSTANCE host, const char* path, emDescRank rank) {
  RankCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  const SplitPath s = Split(path);
  platform::FileLock lock;
  if (!LockFolder(lock, s.folder)) return 0;
  RefreshRankCache(host, c, s.folder);
  // As for descriptions: a damaged rank file is kept aside by the write.
  if (!c.readable && !c.damaged) return 0;
  const int i = c.list.fnFindItem(s.name, DESC_ADD_IF_MISSING);
  if (i < 0) {
    c.list.fnAdd(s.name, rank, nullptr);
  } else {
    c.list.fnGetAt(i, DESC_NO_REFRESH)->fnSetRank(rank);
  }
  const int result = SaveListFiles(s.folder, &c.list, DESCLIST_RANK);
  // The file just written is the cache's; no other process wrote in between.
  c.rankFile = vmbdesc::SideFilePath(s.folder, kRankFileName);
  c.stamp = platform::StampOfPath(c.rankFile);
  if (!result) c.folder.clear();
  if (result) c.readable = true, c.damaged = false;
  return result;
}
