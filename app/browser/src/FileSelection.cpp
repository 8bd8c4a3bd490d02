/*
 * Builds a list of folder items chosen by kind or by rank, and lends out real file paths for them
 * through the virtual file system. Fill makes the entries, GetRealPath fetches a path on first use
 * and stamps the file, and ReleaseRealPaths compares the stamps to tell the file system which
 * files were modified. Refilling or destroying the selection gives back the paths still held.
 */
#include "browser/FileSelection.h"

#include <sys/stat.h>

#include <cstring>

#include "browser/FolderModel.h"
#include "vfs/VfsManager.h"

namespace {
constexpr char kParentEntry[] = "..";
constexpr int kHighestRank = 3;
}  // namespace

CFileSelection::CFileSelection(CFolderModel& model, std::vector<int32_t> selected, int mode, DWORD kindMask,
                               BOOL withShortcuts)
    : model_(model), selected_(std::move(selected)) {
  Fill(mode, kindMask, withShortcuts);
}

CFileSelection::~CFileSelection() { ReleaseRealPaths(TRUE); }

int CFileSelection::RankOf(const BROWSERITEM& item) {
  const int source = model_.GetSourceType();
  // Search results and albums carry the rank in the item itself, where -1 counts as unranked.
  // Other sources look it up in the folder's descriptions, and an item without an entry there has
  // rank 0.
  if (source == VFS_SOURCE_SEARCH || source == VFS_SOURCE_ALBUM) return item.nRank == -1 ? 0 : item.nRank;
  CvmbDescItem* entry = item.nDescIndex >= 0 ? model_.Descriptions().fnGetAt(item.nDescIndex, 0) : nullptr;
  return entry ? static_cast<int>(entry->fnGetRank()) : 0;
}

int CFileSelection::Fill(int mode, DWORD kindMask, BOOL withShortcuts) {
  // Must come before the entries are cleared, since they hold the paths to give back.
  ReleaseRealPaths(TRUE);
  entries_.clear();
  if (kindMask == 0xFFFFFFFF) withShortcuts = TRUE;
  folder_ = model_.GetFolderPath();
  if (mode < SELECT_ALL_OF_KINDS || mode > SELECT_UNRANKED) return 1;

  std::vector<int32_t> candidates;
  if (mode == SELECT_ALL_OF_KINDS) {
    for (int32_t i = 0; i < model_.GetSize(); ++i) candidates.push_back(i);
  } else {
    candidates = selected_;
  }
  auto& vfs = CVfsManager::Instance();
  for (int32_t index : candidates) {
    BROWSERITEM* item = model_.GetItemAt(index);
    if (!item) continue;
    // Modes up to SELECT_SELECTED filter by kind and the later ones by rank, so the order of the
    // mode values matters.
    if (mode <= SELECT_SELECTED) {
      if ((static_cast<DWORD>(item->nKind) & kindMask) == 0) continue;
    } else {
      const int rank = RankOf(*item);
      bool take = false;
      switch (mode) {
        case SELECT_RANK_1: take = rank == 1; break;
        case SELECT_RANK_2: take = rank == 2; break;
        case SELECT_RANK_3: take = rank == 3; break;
        case SELECT_RANK_1_2: take = rank == 1 || rank == 2; break;
        case SELECT_RANK_1_2_3: take = rank >= 1 && rank <= kHighestRank; break;
        case SELECT_UNRANKED: take = rank == 0; break;
      }
      if (!take) continue;
    }
    if ((item->dwFlags & BI_FLAG_SHORTCUT) && !withShortcuts) continue;
    const std::string path = folder_ + item->szName;
    if (model_.GetSourceType() == VFS_SOURCE_ALBUM) {
      // An album entry whose file is gone is left out.
      std::string real;
      // The path is fetched only for this check and given back at once. An entry whose path cannot
      // be resolved stays in the list.
      if (vfs.GetRealPath(path, real, 1, TRUE, FALSE)) {
        vfs.ReleaseRealPath(path, FALSE, TRUE);
        struct stat st;
        if (!real.empty() && ::stat(real.c_str(), &st) != 0) continue;
      }
    }
    // The entry keeps the model's pointer, not a copy, so it is good only while that record stays
    // in place.
    entries_.push_back(Entry{item, index, path, {}, {}});
  }
  return 1;
}

CFileSelection::FileStamp CFileSelection::StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.known = true;
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  stamp.size = st.st_size;
  return stamp;
}

BrowserItemFacts CFileSelection::GetFacts(int32_t i) const {
  const Entry& entry = entries_[static_cast<size_t>(i)];
  if (!entry.item) return {};
  return model_.WithItems([&] { return FactsOfItem(*entry.item, entry.index, folder_); });
}

std::string CFileSelection::GetName(int32_t i) const {
  return entries_[i].item ? entries_[i].item->szName : "";
}

std::string CFileSelection::GetRealPath(int32_t i, int reserved) {
  Entry& entry = entries_[i];
  // A failed fetch leaves the path empty, so the next call tries again. Once fetched, the same
  // path is returned whatever `reserved` says.
  if (entry.realPath.empty() && entry.item) {
    std::string real;
    if (CVfsManager::Instance().GetRealPath(entry.path, real, reserved, FALSE, TRUE) && !real.empty()) {
      entry.realPath = real;
      // Stamped before the caller gets the path, so that later changes show up as a difference.
      entry.stamp = StampOf(real);
    }
  }
  return entry.realPath;
}

int CFileSelection::ReleaseRealPaths(BOOL discard, std::vector<std::string>* notWritten) {
  int released = 0;
  for (auto& entry : entries_) {
    if (entry.realPath.empty() || !entry.item) continue;
    const bool modified = !(StampOf(entry.realPath) == entry.stamp);
    // Only a modified file whose release failed is reported. The path is cleared and counted even
    // then, so a second call does not release it again.
    if (!CVfsManager::Instance().ReleaseRealPath(entry.path, modified ? TRUE : FALSE, discard) && modified &&
        notWritten)
      notWritten->push_back(entry.path);
    entry.realPath.clear();
    ++released;
  }
  return released;
}

BOOL CFileSelection::ContainsParentEntry() const {
  for (const auto& entry : entries_) {
    if (entry.item && std::strcmp(entry.item->szName, kParentEntry) == 0) return TRUE;
  }
  return FALSE;
}
