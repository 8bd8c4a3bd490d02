// The exported load and save functions, and the cache of the last folder's
// ranks that the rank queries of the browser go through.

#include <mutex>

#include "ExifBridge.h"
#include "HostPreference.h"
#include "SplitPath.h"
#include "k32Comm/PathHelpers.h"
#include "platform/TextCodec.h"
#include "vmbDesc/vmbDesc.h"

namespace {

using vmbdesc::Split;
using vmbdesc::SplitPath;

// The rank cache: the entries of the folder whose ranks were asked for last.
struct RankCache {
  std::mutex lock;
  CvmbDescList list;
  std::string folder;  // empty: nothing cached
  bool readable = true;  // the cached folder's rank file was read whole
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

int LoadListFiles(HINSTANCE host, const char* folder, CvmbDescList* list, emDescListMode which) {
  list->fnSetPath(folder);
  int result;
  try {
    result = list->fnSerialize(1, which);
  } catch (const CvmbDescFileError&) {
    return 0;
  }
  list->fnSetIfUseJFIF_Desc_AsDefault(vmbdesc::ReadUseJfifDescPreference(host));
  return result;
}

int SaveListFiles(const char* folder, CvmbDescList* list, emDescListMode which) {
  if (folder) list->fnSetPath(folder);
  try {
    return list->fnSerialize(0, which);
  } catch (const CvmbDescFileError&) {
    return 0;
  }
}

// Fills the rank cache with `folder`'s rank file unless it already holds it.
// Called with the cache lock held.
void RefreshRankCache(HINSTANCE host, RankCache& c, const char* folder) {
  if (!c.folder.empty() && platform::EqualsNoCase(c.folder, folder)) return;
  c.list.fnRemoveAll();
  c.readable = LoadListFiles(host, folder, &c.list, DESCLIST_RANK) != 0;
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
  std::vector<std::string> work = files;
  while (!work.empty()) {
    const SplitPath first = Split(work.front().c_str());
    CvmbDescList scratch;
    if (!LoadListFiles(host, first.folder, &scratch, DESCLIST_BOTH)) return 0;
    auto take = [&](const char* name) {
      const int i = scratch.fnFindItem(name, 0);
      if (i < 0) return;
      CvmbDescItem copy = *scratch.fnGetAt(i, 0);
      copy.fnSetPath(first.folder);
      list->fnAdd(copy);
    };
    take(first.name);
    work.erase(work.begin());
    for (size_t k = work.size(); k-- > 0;) {
      const SplitPath other = Split(work[k].c_str());
      if (!platform::EqualsNoCase(other.folder, first.folder)) continue;
      take(other.name);
      work.erase(work.begin() + static_cast<ptrdiff_t>(k));
    }
  }
  return 1;
}

int vmbSaveDescList(HINSTANCE, const char* folder, CvmbDescList* list, emDescListMode mode) {
  if (!list) return 0;
  const int result = SaveListFiles(folder, list, mode);
  if (result) InvalidateRankCache();
  return result;
}

int vmbSaveDescList(HINSTANCE host, CvmbDescList* list, emDescListMode) {
  if (!list) return 0;
  struct Work {
    std::string folder;
    int index;
  };
  std::vector<Work> work;
  for (int i = 0; i < list->fnGetCount(); ++i) {
    std::string folder;
    list->fnGetAt(i, 0)->fnGetPath(folder);
    if (folder.empty()) folder = list->Path();
    work.push_back({folder, i});
  }
  while (!work.empty()) {
    const std::string folder = work.front().folder;
    CvmbDescList scratch;
    if (!LoadListFiles(host, folder.c_str(), &scratch, DESCLIST_BOTH)) return 0;
    auto merge = [&](int index) {
      const CvmbDescItem& item = *list->fnGetAt(index, 0);
      const int found = scratch.fnFindItem(item.FileName(), 0);
      if (found >= 0) {
        *scratch.fnGetAt(found, 0) = item;
      } else {
        scratch.fnAdd(item);
      }
    };
    merge(work.front().index);
    work.erase(work.begin());
    for (size_t k = work.size(); k-- > 0;) {
      if (!platform::EqualsNoCase(work[k].folder, folder)) continue;
      merge(work[k].index);
      work.erase(work.begin() + static_cast<ptrdiff_t>(k));
    }
    if (!SaveListFiles(folder.c_str(), &scratch, DESCLIST_BOTH)) return 0;
  }
  InvalidateRankCache();
  return 1;
}

int vmbDesc_LoadDesc(HINSTANCE host, const char* path, std::string& text) {
  const SplitPath s = Split(path);
  CvmbDescList list;
  LoadListFiles(host, s.folder, &list, DESCLIST_DESC);
  const int i = list.fnFindItem(s.name, 1);
  if (i < 0) return 0;
  list.fnGetAt(i, 1)->fnGetItemText(text);
  return 1;
}

int vmbDesc_SaveDesc(HINSTANCE host, const char* path, const char* text) {
  const std::string desc = text ? text : "";
  vmbdesc::WriteDescriptionToPicture(path, desc);
  const SplitPath s = Split(path);
  CvmbDescList list;
  // A keyword file that cannot be read whole is never rewritten from the part
  // that could be read: the descriptions after the damage would be lost.
  if (!LoadListFiles(host, s.folder, &list, DESCLIST_DESC)) return 0;
  const int i = list.fnFindItem(s.name, 1);
  if (i >= 0) {
    list.fnGetAt(i, 0)->fnSetItemText(desc.c_str());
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
  const int i = c.list.fnFindItem(s.name, 1);
  if (i < 0) return 0;
  rank = c.list.fnGetAt(i, 0)->fnGetRank();
  return 1;
}

int vmbDesc_SaveRank(HINSTANCE host, const char* path, emDescRank rank) {
  RankCache& c = Cache();
  std::lock_guard<std::mutex> hold(c.lock);
  const SplitPath s = Split(path);
  RefreshRankCache(host, c, s.folder);
  // As for descriptions: a damaged rank file is not replaced by what could be read.
  if (!c.readable) return 0;
  const int i = c.list.fnFindItem(s.name, 1);
  if (i < 0) {
    c.list.fnAdd(s.name, rank, nullptr);
  } else {
    c.list.fnGetAt(i, 0)->fnSetRank(rank);
  }
  return SaveListFiles(s.folder, &c.list, DESCLIST_RANK);
}
