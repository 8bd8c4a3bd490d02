#include "browser/FolderModel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

#include "appcore/FileKinds.h"
#include "appcore/NameOrder.h"
#include "appcore/Shortcut.h"
#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "K32VIDEO/K32Video.h"
#include "browser/PdfRenderer.h"
#include "browser/ThumbnailLoader.h"
#include "browser/ThumbnailMaker.h"
#include "browser/WorkInParts.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"
#include "settings/SettingsStore.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"
#include "vmbDesc/vmbDesc.h"

namespace {

constexpr char kParentName[] = "..";
constexpr char kKeywordFile[] = "keyword.bas";
constexpr char kRankFile[] = "VmbRank.vmb";
constexpr char kMemoryLowText[] = "Memory not enough!";
constexpr char kResourcesLowText[] = "System resource low!";

uint64_t TimeTicks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }
uint64_t SizeOf(const BROWSERITEM& item) { return (uint64_t{item.nSizeHigh} << 32) | item.nSizeLow; }
// Whether a file looked at still has the size and time its item records.
bool AsRecorded(const BROWSERITEM& item, const FILETIME& modified, uint64_t size) {
  return SizeOf(item) == size && TimeTicks(item.ftModified) == TimeTicks(modified);
}

BROWSERITEM FreshItem() {
  BROWSERITEM item;
  InitBrowserItem(&item);
  return item;
}

// A symbolic link on the disk: the tree-wide walks never follow one, so a
// link to a folder above it cannot walk them round for ever.
bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

void CFolderModel::SetVisibleRange(int32_t top, int32_t count) {
  const int32_t first = std::max(top, 0);
  const int32_t last = first + count - 1;
  const int32_t oldTop = top_.exchange(first);
  const int32_t oldLast = lastVisible_.exchange(last);
  // The loader reads cached thumbnails back only up to the last visible
  // item it knew of: a view that moved or shows more than that (the list's
  // first size comes after the folder's first pass) needs another pass.
  if ((first != oldTop || last > oldLast) && loader_) loader_->ViewGrew();
}

void CFolderModel::SetPageEstimate(int32_t cells) {
  const int32_t page = cells > 0 ? cells : 1;
  if (page_.exchange(page) < page && loader_) loader_->ViewGrew();
}

bool CFolderModel::IsInKeepWindow(int32_t index) const {
  const int64_t page = page_.load();
  const int64_t top = top_.load();
  return index >= top - (page * 7) / 2 && index <= top + (page * 9) / 2;
}

void CFolderModel::TrimThumbnails() {
  std::lock_guard lock(items_);
  for (int32_t i = 0; i < GetSize(); ++i) {
    if (!IsInKeepWindow(i)) GetItem(i)->thumb.Release();
  }
}

CFolderModel::CFolderModel() : maker_(std::make_unique<CThumbnailMaker>()) {
  classify_ = [](const char* name, DWORD* flags) { return appcore::GetFileTypeEx(name, flags); };
}

CFolderModel::~CFolderModel() {
  if (loader_) loader_->Stop();
  loader_.reset();
  StopWatcher();
  CFolderModel::RemoveAll();
}

void CFolderModel::SetSettings(const FolderModelSettings& settings) {
  settings_ = settings;
  CThumbnailMaker::Settings making = maker_->GetSettings();
  making.useExifThumbnail = settings.useExifThumbnail;
  maker_->SetSettings(making);
}

// --- Threads -----------------------------------------------------------------

void CFolderModel::SetPostProcs(BrowserPostProc toList, BrowserPostProc toMainWindow) {
  toList_ = std::move(toList);
  toMain_ = std::move(toMainWindow);
}

void CFolderModel::SetDocumentRenderer(CPdfRenderer* renderer) {
  // The loader calls the renderer: it is swapped between passes.
  const bool running = loader_ && loader_->IsRunning();
  if (running) PauseLoader();
  SetRenderer(renderer);
  if (running) WakeLoader();
}

void CFolderModel::SetRenderer(CPdfRenderer* renderer) {
  renderer_ = renderer;
  if (!renderer) {
    maker_->SetDocumentRenderer(nullptr);
    return;
  }
  maker_->SetDocumentRenderer([renderer](const std::string& document, std::string* picture) {
    char jpeg[CPdfRenderer::kPathBufferSize] = {};
    if (!renderer->RenderToJpeg(document.c_str(), jpeg)) return false;
    *picture = jpeg;
    return true;
  });
}

void CFolderModel::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  if (toMain_) toMain_(message, wParam, lParam);
}

BOOL CFolderModel::StartThreads(const std::string& cacheFolder, int64_t limitK, BOOL cacheEnabled,
                                const std::string& ownFolder) {
  auto& vfs = CVfsManager::Instance();
  const std::string folder = platform::RemoveTrailingSeparator(cacheFolder);
  if (!vfs.IsFolder(folder)) {
    // Each missing folder of the path, from the top down.
    std::string made;
    size_t at = 0;
    while (at != std::string::npos) {
      at = folder.find('/', at + 1);
      made = folder.substr(0, at);
      if (!made.empty() && !vfs.IsFolder(made)) vfs.CreateDirectory(made);
    }
  }
  if (!cache_.Open(cacheFolder, limitK, settings_.sameFolder)) return FALSE;
  cacheEnabled_ = cacheEnabled != FALSE;
  if (!loader_) {
    loader_ = std::make_unique<CThumbnailLoader>(
        *this,
        [this](const BROWSERITEM&, const std::string& path, ThumbSize cell, const std::function<bool()>& aborted,
               CThumbnailLoader::Made* out) { return maker_->Create(path, cell, aborted, out); },
        [this](int32_t index) {
          if (toList_) toList_(WM_BROWSER_ITEMCHANGED, static_cast<WPARAM>(index), 0);
        });
    loader_->SetExifReader(
        [](const std::string& path, CThumbnailLoader::Made* out) { return CThumbnailMaker::ReadExifInfo(path, out, nullptr); });
  }
  loader_->SetWorkerCount(settings_.thumbnailWorkers);
  if (!loader_->Start()) return FALSE;
  const bool watching = StartWatcher([this] { PostToMainWindow(WM_BROWSER_FOLDERCHANGED, 0, 0); }, ownFolder);
  return watching ? TRUE : FALSE;
}

void CFolderModel::StopThreads() {
  if (loader_) loader_->Stop();
  CloseAfterThreads();
}

bool CFolderModel::StopThreads(std::chrono::milliseconds limit) {
  const bool ended = !loader_ || loader_->Stop(limit);
  CloseAfterThreads();
  return ended;
}

void CFolderModel::CloseAfterThreads() {
  StopWatcher();
  {
    std::lock_guard lock(items_);
    if (!folder_.empty()) SaveFolderState();
  }
  cache_.Close();
}

void CFolderModel::WakeLoader() {
  if (loader_) loader_->Wake();
}

void CFolderModel::PauseLoader() {
  if (loader_) loader_->Pause();
}

bool CFolderModel::PauseLoader(std::chrono::milliseconds limit) { return !loader_ || loader_->Pause(limit); }

bool CFolderModel::AdoptLoader(std::unique_ptr<CThumbnailLoader> loader) {
  if (loader_) loader_->Stop();
  loader_ = std::move(loader);
  return !loader_ || loader_->Start();
}

bool CFolderModel::StopLoader(std::chrono::milliseconds limit) { return !loader_ || loader_->Stop(limit); }

void CFolderModel::SetCellSize(ThumbSize cell) {
  if (loader_) loader_->SetCellSize(cell);
}

void CFolderModel::SetReportMode(bool report) {
  if (loader_) loader_->SetReportMode(report);
}

void CFolderModel::SignalBuildPass() {
  std::lock_guard lock(buildMutex_);
  if (!buildArmed_) return;
  buildSignalled_ = true;
  buildCv_.notify_all();
}

void CFolderModel::CountBuildItem() {
  std::lock_guard lock(buildMutex_);
  if (buildArmed_) ++buildCounter_;
}

bool CFolderModel::OpenOwnFolderEntry(const std::string& folder) {
  if (!scratchStale_ && scratchFolder_ == folder && cache_.GetEntryFolder() == folder) return true;
  cache_.CloseFolder();
  scratch_.RemoveAll();
  scratchFolder_.clear();
  scratchStale_ = true;
  if (!cacheEnabled_ || !cache_.OpenFolder(folder, FALSE)) return false;
  if (!cache_.ReadFolderItems(scratch_, FALSE)) scratch_.RemoveAll();
  scratchFolder_ = folder;
  scratchStale_ = false;
  return true;
}

bool CFolderModel::ReadFromOwnFolderCache(int32_t index, ThumbSize cell) {
  const int cellWidth = cell.width, cellHeight = cell.height;
  BROWSERITEM* item = GetItemAt(index);
  if (!item) return false;
  auto& vfs = CVfsManager::Instance();
  const std::string path = folder_ + item->szName;
  std::string real;
  if (!vfs.GetRealPath(path, real)) return false;
  const std::string folder = platform::AddTrailingSeparator(platform::PathFolder(real));
  const std::string name(platform::PathName(real));
  bool matched = false;
  if (OpenOwnFolderEntry(folder)) {
    int32_t found = -1;
    for (int32_t i = 0; i < scratch_.GetSize(); ++i) {
      if (name == scratch_.GetItem(i)->szName) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      // Known from now on, so that a thumbnail made for it can be stored.
      BROWSERITEM record = CopyBrowserItemFacts(item);
      record.thumb.Clear();
      record.nBlobOffset = -1;
      record.nCacheSlot = -1;
      std::snprintf(record.szName, sizeof(record.szName), "%s", name.c_str());
      scratch_.AddItem(std::move(record));
    } else {
      const BROWSERITEM& record = *scratch_.GetItem(found);
      std::vector<uint8_t> dib;
      if (TimeTicks(record.ftModified) == TimeTicks(item->ftModified) && record.nBlobOffset != -1 &&
          cache_.ReadThumbnail(record.nBlobOffset, &dib) && !dib.empty()) {
        if (SetBrowserItemThumb(item, dib)) {
          item->dwFlags = record.dwFlags;
          item->nWidth = record.nWidth;
          item->nHeight = record.nHeight;
          item->nBitCount = record.nBitCount;
          item->ftTaken = record.ftTaken;
          matched = IsSizeMatch(cellWidth, cellHeight, dib) != 0;
        }
      }
    }
  }
  if (item->nRank == -1) {
    // The rank lives with the file's own folder's descriptions.
    emDescRank rank{};
    if (vmbDesc_LoadRank(nullptr, real.c_str(), rank)) item->nRank = static_cast<int32_t>(rank);
  }
  vfs.ReleaseRealPath(path, FALSE, FALSE);
  return matched;
}

void CFolderModel::StoreInOwnFolder(int32_t index, int cellWidth, int cellHeight) {
  BROWSERITEM* item = GetItemAt(index);
  auto& vfs = CVfsManager::Instance();
  const std::string path = folder_ + item->szName;
  std::string real;
  if (!vfs.GetRealPath(path, real)) return;
  const std::string folder = platform::AddTrailingSeparator(platform::PathFolder(real));
  const std::string name(platform::PathName(real));
  if (OpenOwnFolderEntry(folder)) {
    int32_t found = -1;
    for (int32_t i = 0; i < scratch_.GetSize() && found < 0; ++i) {
      if (name == scratch_.GetItem(i)->szName) found = i;
    }
    if (found < 0) {
      BROWSERITEM record = CopyBrowserItemFacts(item);
      record.nBlobOffset = -1;
      record.nCacheSlot = -1;
      std::snprintf(record.szName, sizeof(record.szName), "%s", name.c_str());
      found = scratch_.AddItem(std::move(record)) - 1;
    }
    if (found >= 0) {
      // The record borrows the result's thumbnail while it is stored.
      BROWSERITEM* record = scratch_.GetItem(found);
      record->thumb = std::move(item->thumb);
      record->dwFlags = item->dwFlags & ~DWORD{BI_FLAG_MISSING};
      record->nWidth = item->nWidth;
      record->nHeight = item->nHeight;
      record->nBitCount = item->nBitCount;
      record->ftTaken = item->ftTaken;
      record->ftModified = item->ftModified;
      record->nSizeLow = item->nSizeLow;
      record->nSizeHigh = item->nSizeHigh;
      cache_.StoreThumbnail(scratch_, found, cellWidth, cellHeight);
      // Given back whole; the record keeps the count, as its stored form says.
      BROWSERITEM* stored = scratch_.GetItem(found);
      item->thumb = std::move(stored->thumb);
      stored->thumb = BrowserThumb::FromStored(item->thumb.ByteCount());
    }
  }
  vfs.ReleaseRealPath(path, FALSE, FALSE);
}

void CFolderModel::StoreInCache(int32_t index, ThumbSize cell, const std::vector<uint8_t>* packed) {
  const int cellWidth = cell.width, cellHeight = cell.height;
  BROWSERITEM* item = GetItemAt(index);
  if (!item || GetBrowserItemThumbState(*item) == BrowserThumbState::kNone) return;
  if (sourceType_ == VFS_SOURCE_SEARCH || sourceType_ == VFS_SOURCE_ALBUM) {
    if (cacheEnabled_) StoreInOwnFolder(index, cellWidth, cellHeight);
    return;
  }
  auto* catalog = dynamic_cast<IVfsDiscCatalog*>(CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG));
  if (sourceType_ == VFS_SOURCE_CATALOG) {
    // The catalog keeps the picture facts and thumbnails of its discs itself.
    if (catalog) catalog->UpdateItemAndThumbnail(folder_ + item->szName, item);
    return;
  }
  if (cacheEnabled_) cache_.StoreThumbnail(records_, index, cellWidth, cellHeight, packed);
  // A catalogued disc in the drive: the catalog gets what was made, so that
  // the disc shows it when it is out of the drive.
  std::string disc;
  if (cdRom_ && catalog && catalog->GetDiscPathBySerial(volumeSerial_, &disc)) {
    const std::string below = CatalogPathBelowDrive(folder_);
    catalog->UpdateItemAndThumbnail(disc + kVfsSeparator + below + item->szName, item);
  }
}

std::string CFolderModel::CatalogPathBelowDrive(const std::string& folder) {
  // The folder without its drive's root, with a separator at its end when
  // it is not the root itself.
  const std::string root = platform::GetDriveRoot(folder);
  std::string path = folder;
  if (!root.empty() && !path.starts_with(root)) {
    // The root is the mount point of the folder's real place.
    std::error_code ec;
    path = std::filesystem::weakly_canonical(folder, ec).string();
  }
  if (root.empty() || !path.starts_with(root)) return {};
  std::string below = path.substr(root.size());
  while (!below.empty() && below.front() == '/') below.erase(0, 1);
  if (!below.empty() && below.back() != '/') below += '/';
  return below;
}

std::vector<uint8_t> CFolderModel::MakeThumbnail(const std::string& path, int cellWidth, int cellHeight) {
  CThumbnailLoader::Made made;
  if (!CThumbnailMaker::DecodeThumbnail(path, cellWidth, cellHeight, nullptr, &made)) return {};
  return std::move(made.dib);
}

std::vector<uint8_t> CFolderModel::MakeVideoThumbnail(const std::string& path, int cellWidth, int cellHeight) {
  std::vector<uint8_t> dib;
  if (!CThumbnailMaker::VideoFirstFrame(path, cellWidth, cellHeight, nullptr, &dib)) return {};
  return dib;
}

std::vector<uint8_t> CFolderModel::GetCachedThumbnail(const std::string& path) {
  auto& vfs = CVfsManager::Instance();
  std::string real;
  if (!vfs.GetRealPath(path, real)) return {};
  std::vector<uint8_t> dib;
  const std::string folder = platform::AddTrailingSeparator(platform::PathFolder(real));
  const std::string name(platform::PathName(real));
  {
    std::lock_guard lock(items_);
    if (folder == folder_ && folder == cache_.GetEntryFolder()) {
      // The shown folder's own entry: its items know their blobs.
      const int32_t index = FindItemFrom(name.c_str(), 0);
      if (index >= 0 && GetItem(index)->nBlobOffset != -1) cache_.ReadThumbnail(GetItem(index)->nBlobOffset, &dib);
    } else {
      cache_.PeekThumbnail(folder, name, settings_.sameFolder, &dib);
    }
  }
  vfs.ReleaseRealPath(path, FALSE, FALSE);
  return dib;
}

int CFolderModel::BuildThumbnailsRecursive(const std::string& folder, int32_t total, BOOL outermost,
                                           IBrowserProgress* progress, const BrowseProc& browseTo) {
  if (!progress) return -1;
  if (!outermost) return BuildFolder(folder, progress, browseTo);
  const std::string shown = folder_;
  progress->SetRange(total);
  {
    std::lock_guard lock(buildMutex_);
    buildArmed_ = true;
  }
  const int result = BuildFolder(folder, progress, browseTo);
  {
    std::lock_guard lock(buildMutex_);
    buildArmed_ = false;
    buildSignalled_ = false;
  }
  if (!shown.empty()) Show(shown, browseTo);
  return result;
}

void CFolderModel::Show(const std::string& folder, const BrowseProc& browseTo) {
  if (browseTo) {
    browseTo(folder);
    return;
  }
  PauseLoader();
  Open(folder, FALSE);
}

int CFolderModel::BuildFolder(const std::string& folder, IBrowserProgress* progress, const BrowseProc& browseTo) {
  progress->SetText(folder);
  Show(folder, browseTo);
  {
    // A pass that ends from here on covers the folder now shown.
    std::lock_guard lock(buildMutex_);
    buildSignalled_ = false;
    buildCounter_ = 0;
  }
  WakeLoader();
  progress->SetRange(GetSize());
  constexpr auto kSlice = std::chrono::milliseconds(300);
  int32_t stepped = 0;
  for (;;) {
    bool passEnded = false;
    {
      std::unique_lock lock(buildMutex_);
      passEnded = buildCv_.wait_for(lock, kSlice, [this] { return buildSignalled_; });
    }
    const int32_t finished = buildCounter_.load();
    if (finished > stepped) {
      progress->Step(finished - stepped);
      stepped = finished;
    }
    if (progress->Cancelled()) return -1;
    if (passEnded) break;
  }
  if (GetSize() > stepped) progress->Step(GetSize() - stepped);
  // The sub-folders, depth first.
  std::vector<std::string> subfolders;
  auto& vfs = CVfsManager::Instance();
  const std::string base = platform::AddTrailingSeparator(folder);
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(vfs, base + "*.*")) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (IsSymbolicLink(base + data.cFileName)) continue;
    subfolders.push_back(base + data.cFileName);
  }
  for (const auto& sub : subfolders) {
    if (BuildFolder(sub, progress, browseTo) == -1) return -1;
  }
  return 1;
}

int CFolderModel::ClearThumbnailsRecursive(const std::string& folder, BOOL withSubfolders, BOOL keepRecords,
                                           int32_t total, BOOL outermost, IBrowserProgress* progress) {
  if (!progress) return -1;
  if (outermost) progress->SetRange(total);
  return ClearFolder(folder, withSubfolders, keepRecords, progress);
}

int CFolderModel::ClearFolder(const std::string& folder, BOOL withSubfolders, BOOL keepRecords,
                              IBrowserProgress* progress) {
  auto& vfs = CVfsManager::Instance();
  progress->SetText(folder);
  const std::string base = platform::AddTrailingSeparator(folder);
  if (vfs.FindSourceIndex(folder) == VFS_SOURCE_CATALOG) {
    // The catalog keeps its folders' thumbnails itself.
    if (auto* catalog = dynamic_cast<IVfsDiscCatalog*>(vfs.GetSource(VFS_SOURCE_CATALOG)))
      catalog->ForgetFolderThumbnails(platform::RemoveTrailingSeparator(folder));
  }
  {
    std::lock_guard lock(items_);
    // Removing an entry closes the open one: the shown folder's entry is
    // opened again, and when it was the one removed its items are made
    // again.
    const bool shownOpen = !cache_.GetEntryFolder().empty() && cache_.GetEntryFolder() == folder_;
    cache_.RemoveFolder(base, keepRecords, settings_.sameFolder);
    if (shownOpen && cache_.OpenFolder(folder_, settings_.sameFolder) && base == folder_) DropThumbnails(nullptr);
  }
  progress->Step(1);
  if (progress->Cancelled()) return -1;
  if (!withSubfolders) return 1;
  std::vector<std::string> subfolders;
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(vfs, base + "*.*")) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (IsSymbolicLink(base + data.cFileName)) continue;
    subfolders.push_back(base + data.cFileName);
  }
  for (const auto& sub : subfolders) {
    if (ClearFolder(sub, withSubfolders, keepRecords, progress) == -1) return -1;
  }
  return 1;
}

bool CFolderModel::StartWatcher(std::function<void()> onChange, const std::string& ownFolder) {
  StopWatcher();
  watcher_ = std::make_unique<CFolderWatcher>(std::move(onChange));
  watcher_->SetIgnoredFolder(ownFolder);
  // The files of the cache kept inside each folder change as thumbnails are
  // stored; that is no change of what the folder shows.
  watcher_->SetIgnoredNames({"vm.inf", "vm.cah"});
  if (!watcher_->Start()) {
    watcher_.reset();
    return false;
  }
  if (!folder_.empty()) watcher_->Arm(folder_);
  return true;
}

void CFolderModel::StopWatcher() {
  if (!watcher_) return;
  watcher_->Stop();
  watcher_.reset();
}

void CFolderModel::EnableWatch(BOOL enable) {
  if (!watcher_) return;
  watcher_->Enable(enable != FALSE);
  watcher_->Arm(enable ? folder_ : std::string());
}

void CFolderModel::ArmWatch(const std::string& path) {
  if (watcher_) watcher_->Arm(path);
}

void CFolderModel::SetViewSettings(DWORD kindMask, int sortKey, BOOL ascending) {
  kindMask_ = kindMask;
  sortKey_ = sortKey;
  ascending_ = ascending;
}

void CFolderModel::SetFolderPath(const std::string& path) {
  folder_ = path.empty() ? std::string() : platform::AddTrailingSeparator(path);
}

// --- Items and the name index ------------------------------------------------

BROWSERITEM* CFolderModel::GetItemAt(int32_t index) {
  return index >= 0 && index < GetSize() ? GetItem(index) : nullptr;
}

int32_t CFolderModel::AddItem(BROWSERITEM&& item) {
  item.bListedUnchecked = 0;  // set only by the listing's merge
  // Large folders grow by half again, not by small steps that copy the
  // whole array each time.
  constexpr int32_t kMinGrowItems = 1024;
  if (GetSize() >= records_.GetCapacity()) records_.SetSize(GetSize(), std::max(GetSize() / 2, kMinGrowItems));
  const int32_t count = records_.AddItem(std::move(item));
  if (count == 0) return 0;
  if (nameIndexBuilt_) nameIndex_.push_back(count - 1);
  else BuildNameIndex();
  nameIndexUnsorted_ = true;
  return count;
}

void CFolderModel::RemoveAll() {
  nameIndex_.clear();
  nameIndexBuilt_ = false;
  nameIndexUnsorted_ = true;
  records_.RemoveAll();
}

void CFolderModel::TakeReadRecords() {
  nameIndex_.clear();
  nameIndexBuilt_ = false;
  for (int32_t i = 0; i < GetSize(); ++i) {
    BROWSERITEM* item = GetItem(i);
    item->bVanished = 1;
    item->nDescIndex = -1;
    item->nRank = -1;
  }
}

void CFolderModel::BuildNameIndex() {
  nameIndex_.resize(static_cast<size_t>(GetSize()));
  std::iota(nameIndex_.begin(), nameIndex_.end(), 0);
  nameIndexBuilt_ = true;
  nameIndexUnsorted_ = true;
}

void CFolderModel::SortNameIndex() {
  if (!nameIndexBuilt_) BuildNameIndex();
  const auto byName = [this](int32_t a, int32_t b) {
    return browser::CompareItemNames(GetItem(a)->szName, GetItem(b)->szName) < 0;
  };
  // Records read back in their shown order by name are in order already.
  if (!std::is_sorted(nameIndex_.begin(), nameIndex_.end(), byName))
    std::sort(nameIndex_.begin(), nameIndex_.end(), byName);
  nameIndexUnsorted_ = false;
}

int32_t CFolderModel::FindItem(const char* name, BOOL keepOrder, int32_t count) {
  if (!nameIndexBuilt_) BuildNameIndex();
  if (nameIndexUnsorted_ && !keepOrder) SortNameIndex();
  const size_t n = count < 1 ? nameIndex_.size() : std::min(nameIndex_.size(), static_cast<size_t>(count));
  auto end = nameIndex_.begin() + static_cast<ptrdiff_t>(n);
  auto it = std::lower_bound(nameIndex_.begin(), end, name, [this](int32_t i, const char* key) {
    return browser::CompareItemNames(GetItem(i)->szName, key) < 0;
  });
  if (it != end && std::strcmp(GetItem(*it)->szName, name) == 0) return *it;
  return -1;
}

int32_t CFolderModel::FindItemFrom(const char* name, int32_t start) {
  for (int32_t i = std::max(start, 0); i < GetSize(); ++i) {
    if (std::strcmp(GetItem(i)->szName, name) == 0) return i;
  }
  return -1;
}

namespace {

uint32_t NameHash(std::string_view name) { return static_cast<uint32_t>(std::hash<std::string_view>{}(name)); }

}  // namespace

void CFolderModel::BuildMergeTable(int32_t mergeCount) {
  mergeTableCount_ = -1;
  mergeTable_.clear();
  if (mergeCount <= 0 || mergeCount > GetSize()) return;
  size_t slots = 16;
  while (slots < static_cast<size_t>(mergeCount) * 2) slots *= 2;
  const size_t mask = slots - 1;
  mergeTable_.assign(slots, MergeSlot{0, -1});
  // The names are hashed on several threads (each a miss in a large
  // array); the table is filled in record order, so that of two records of
  // one name the first is found.
  std::vector<uint32_t> hashes(static_cast<size_t>(mergeCount));
  browser::WorkInParts(hashes.size(), browser::kFolderPartItems, browser::kMostFolderParts, [&](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) hashes[i] = NameHash(GetItem(static_cast<int32_t>(i))->szName);
  });
  for (int32_t i = 0; i < mergeCount; ++i) {
    const uint32_t hash = hashes[static_cast<size_t>(i)];
    size_t at = hash & mask;
    while (mergeTable_[at].record >= 0) at = (at + 1) & mask;
    mergeTable_[at] = MergeSlot{hash, i};
  }
  mergeTableCount_ = mergeCount;
}

int32_t CFolderModel::FindRecordToMerge(const char* name, int32_t mergeCount) {
  return FindRecordToMerge(name, NameHash(name), mergeCount);
}

int32_t CFolderModel::FindRecordToMerge(const char* name, uint32_t hash, int32_t mergeCount) {
  // A folder new to the model has no records to merge with (a count of 0
  // would search every item added so far, through an index not yet sorted).
  if (mergeCount <= 0) return -1;
  if (mergeCount != mergeTableCount_) return FindItem(name, TRUE, mergeCount);
  const size_t mask = mergeTable_.size() - 1;
  for (size_t at = hash & mask; mergeTable_[at].record >= 0; at = (at + 1) & mask) {
    const MergeSlot& slot = mergeTable_[at];
    if (slot.hash == hash && std::strcmp(GetItem(slot.record)->szName, name) == 0) return slot.record;
  }
  return -1;
}

void CFolderModel::FetchRecordToMerge(uint32_t hash, bool record) const {
  if (mergeTable_.empty()) return;
  const size_t mask = mergeTable_.size() - 1;
  const MergeSlot* slot = &mergeTable_[hash & mask];
  if (!record) {
    __builtin_prefetch(slot);
    return;
  }
  // The first record of that hash; a collision only fetches in vain.
  for (size_t at = hash & mask; mergeTable_[at].record >= 0; at = (at + 1) & mask) {
    if (mergeTable_[at].hash != hash) continue;
    const BROWSERITEM* item = GetItem(mergeTable_[at].record);
    __builtin_prefetch(item->szName);
    __builtin_prefetch(&item->nKind, 1);
    __builtin_prefetch(&item->nIconIndex, 1);
    __builtin_prefetch(&item->bVanished, 1);
    __builtin_prefetch(&item->bListedUnchecked, 1);
    return;
  }
}

void CFolderModel::RemoveVanished(bool* changed) {
  std::lock_guard lock(items_);
  bool any = false;
  for (int32_t i = GetSize() - 1; i >= 0; --i) {
    BROWSERITEM* item = GetItem(i);
    if (!item->bVanished) continue;
    any = true;
    if (item->bCounted) {
      item->bCounted = 0;
      --done_;
    }
    cache_.DropThumbnail(item, TRUE);
  }
  if (!any) return;
  if (changed) *changed = true;
  // The survivors move with their thumbnails; the vanished ones free theirs.
  std::vector<BROWSERITEM> keep;
  keep.reserve(static_cast<size_t>(GetSize()));
  for (int32_t i = 0; i < GetSize(); ++i) {
    BROWSERITEM* item = GetItem(i);
    if (!item->bVanished) keep.push_back(std::move(*item));
  }
  records_.RemoveAll();
  nameIndex_.clear();
  nameIndexBuilt_ = false;
  if (!keep.empty() && records_.SetSize(static_cast<int32_t>(keep.size()))) {
    for (size_t i = 0; i < keep.size(); ++i) *GetItem(static_cast<int32_t>(i)) = std::move(keep[i]);
  }
  BuildNameIndex();
}

void CFolderModel::ResetThumbnail(BROWSERITEM* item, bool dropMemory) {
  if (dropMemory) {
    ClearBrowserItemThumb(item);
    if (item->bCounted) {
      item->bCounted = 0;
      --done_;
    }
  }
  item->nBlobOffset = -1;
  cache_.DropThumbnail(item, TRUE);
}

void CFolderModel::DropThumbnails(BROWSERITEM* item) {
  std::lock_guard lock(items_);
  auto drop = [this](BROWSERITEM* it) {
    if (GetBrowserItemThumbState(*it) == BrowserThumbState::kHeld) ClearBrowserItemThumb(it);
    it->nBlobOffset = -1;
    if (it->bCounted) {
      it->bCounted = 0;
      --done_;
    }
  };
  CVfsSource* catalog =
      sourceType_ == VFS_SOURCE_CATALOG ? CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG) : nullptr;
  if (item) {
    drop(item);
    if (catalog) catalog->DropThumbnail(folder_ + item->szName);
    cache_.DropThumbnail(item, TRUE);
    return;
  }
  for (int32_t i = 0; i < GetSize(); ++i) {
    drop(GetItem(i));
    if (catalog) catalog->DropThumbnail(folder_ + GetItem(i)->szName);
  }
  cache_.ResetThumbnails(records_, TRUE);
}

// --- Opening and merging -----------------------------------------------------

void CFolderModel::NoteDrive(const std::string& path) {
  cdRom_ = FALSE;
  volumeSerial_ = 0;
  if (!platform::IsAbsolutePath(path)) return;
  const std::string root = platform::GetDriveRoot(path);
  if (root.empty()) return;
  platform::VolumeInfo volume;
  if (!platform::QueryVolume(root, volume) || volume.driveType != DRIVE_CDROM) return;
  cdRom_ = TRUE;
  volumeSerial_ = volume.serial;
}

int CFolderModel::Open(const std::string& path, BOOL noParent) {
  const char* failure = nullptr;
  {
    std::lock_guard lock(model_);
    NoteDrive(path);
    sourceType_ = CVfsManager::Instance().FindSourceIndex(path);
    LoadFolder(path, noParent);
    failure = std::exchange(loadFailure_, nullptr);
  }
  if (failure && alert_) alert_(failure);
  return 0;
}

namespace {

// How many entries a disk folder has, dots included, and whether it holds
// the keyword or the rank file under any letter case: its names only,
// without a look at any of them. False when it cannot be read.
bool ScanNames(const std::string& folder, size_t* count, bool* sideFiles) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  *count = 0;
  *sideFiles = false;
  while (const dirent* e = ::readdir(dir)) {
    ++*count;
    // Compared as the descriptions look for them.
    if (!*sideFiles)
      *sideFiles = platform::EqualsNoCase(e->d_name, kKeywordFile) || platform::EqualsNoCase(e->d_name, kRankFile);
  }
  ::closedir(dir);
  return true;
}

}  // namespace

void CFolderModel::ReadCachedItems(std::vector<ListedName>* names, bool* listed, bool* armed, size_t* counted) {
  std::lock_guard lock(items_);
  scratchStale_ = true;
  scratch_.RemoveAll();
  std::future<bool> listing;
  std::future<void> arming;
  if (cacheEnabled_) {
    if (sourceType_ == VFS_SOURCE_SEARCH || sourceType_ == VFS_SOURCE_CATALOG || sourceType_ == VFS_SOURCE_ALBUM) {
      cache_.CloseFolder();
    } else if (cache_.OpenFolder(folder_, settings_.sameFolder)) {
      // A large disk folder's names are listed while its records are read:
      // both wait mostly on the system. A small one's take less time than
      // starting a thread. Its watch is armed meanwhile too: arming marks
      // every entry of the folder the system holds (1.5 ms for 10,000), and
      // armed while the folder is listed rather than after, it misses less
      // of what changes meanwhile.
      constexpr uint32_t kListBesideRecords = 1024;
      if (sourceType_ == VFS_SOURCE_DISK && cache_.MayHoldItems(kListBesideRecords)) {
        try {
          // Room for the names is made at once: growing the list name by
          // name moved it a dozen times, more than the listing itself took.
          const size_t expected = cache_.RecordRoom();
          listing = std::async(std::launch::async,
                               [this, names, expected] { return ReadNames(names, expected + expected / 8); });
          arming = std::async(std::launch::async, [this] { ArmWatch(folder_); });
          *armed = true;
        } catch (const std::system_error&) {
          // Listed or armed after the records instead.
        }
      }
      // The model is empty here: the records read are all there is.
      if (cache_.ReadFolderItems(records_, TRUE)) TakeReadRecords();
      else RemoveAll();
      int width = 0, height = 0;
      const bool cellsKnown = cache_.GetCellSize(&width, &height) != FALSE;
      for (int32_t i = 0; i < GetSize(); ++i) {
        BROWSERITEM* item = GetItem(i);
        item->bCounted = 0;
        if (!cellsKnown) {
          item->nBlobOffset = -1;
          cache_.DropThumbnail(item, TRUE);
        }
      }
      if (listing.valid()) ReadScreenBack();
    }
  }
  // A folder opened over its records is listed by name here: that listing
  // tells whether it holds a keyword or rank file under any letter case, so
  // that a folder without either is not listed once more to look for them.
  const bool namesRead = listing.valid() ? listing.get() : GetSize() > 0 && ReadNames(names);
  *listed = GetSize() > 0 && namesRead;
  if (!*listed) names->clear();
  bool sideFiles = !*listed;
  *counted = 0;
  // A disk folder listed in full below is counted here by its names, which
  // tell too whether it holds a side file: the descriptions then need not
  // read it once more for each, nor the listing to make room.
  if (!*listed && sourceType_ == VFS_SOURCE_DISK && !folder_.empty() && !ScanNames(folder_, counted, &sideFiles))
    sideFiles = true;
  for (size_t i = 0; i < names->size() && !sideFiles; ++i) {
    const std::string& name = (*names)[i].name;
    // Compared as the descriptions look for them.
    sideFiles = platform::EqualsNoCase(name, kKeywordFile) || platform::EqualsNoCase(name, kRankFile);
  }
  ReadDescriptions(sideFiles);
  SortNameIndex();
}

void CFolderModel::ReadScreenBack() {
  if (!loader_) return;
  const ThumbSize cell = loader_->GetCellSize();
  if (loader_->ReportMode() || cell.width <= 0 || cell.height <= 0) return;
  // A folder opens at its top, in a view of as many cells as it holds
  // (the page), or showed last when that was more.
  const int32_t shown =
      std::min(GetSize(), std::max({lastVisible_.load() - top_.load() + 1, page_.load(), int32_t{0}}));
  std::vector<browser::CScreenReadBack::Record> records;
  records.reserve(static_cast<size_t>(shown));
  for (int32_t i = 0; i < shown; ++i) {
    const BROWSERITEM* item = GetItem(i);
    if (!BrowserItemShowsPicture(*item) || item->nBlobOffset == -1 || GetBrowserItemThumbState(*item) != BrowserThumbState::kNone) continue;
    records.push_back({item->szName, i, item->nBlobOffset, item->nBlobLength});
  }
  const size_t threads = std::min<size_t>(browser::kMostFolderParts,
                                          static_cast<size_t>(std::max(loader_->GetWorkerCount(), 1)));
  screenReadBack_.Start(cache_.BlobFile(), cache_.BlobPlaceChanges(), folder_, std::move(records), cell, threads);
}

void CFolderModel::KeepScreenReadBack(bool opened) {
  if (!screenReadBack_.Started()) return;
  std::lock_guard lock(items_);
  const bool same = opened && screenReadBack_.SameBlobs(cache_.BlobFile().get(), cache_.BlobPlaceChanges());
  auto keep = [&](const browser::CScreenReadBack::Record& record, browser::CScreenReadBack::Read& read) {
    if (!same) return;
    int32_t index = record.index;
    if (index >= GetSize() || std::strcmp(GetItem(index)->szName, record.name.c_str()) != 0)
      index = FindItem(record.name.c_str());
    if (index < 0) return;
    BROWSERITEM* item = GetItem(index);
    if (item->nBlobOffset != record.blobOffset || item->nBlobLength != record.blobLength ||
        GetBrowserItemThumbState(*item) != BrowserThumbState::kNone)
      return;
    // A file listed by name is kept only as its record has it; any other
    // is left to the loader, which looks at it again.
    if (IsListedUnchecked(index)) {
      if (!read.found || !AsRecorded(*item, read.modified, read.size)) return;
      item->bListedUnchecked = 0;
    }
    item->thumb = std::move(read.thumb);
  };
  try {
    screenReadBack_.Finish(keep);
  } catch (const std::bad_alloc&) {
    // What is not kept is read back by the loader.
  }
}

void CFolderModel::AddParentEntry(int32_t mergeCount, bool* changed) {
  WIN32_FIND_DATAA data{};
  data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  std::strcpy(data.cFileName, kParentName);
  // The synthetic entry is always listed, whatever the preferences.
  const FolderModelSettings saved = settings_;
  const BOOL savedNoParent = noParent_;
  settings_.displayGoUpALevel = true;
  settings_.showFolders = true;
  noParent_ = FALSE;
  AddEntry(data, sourceType_, -1, mergeCount, false, changed);
  settings_ = saved;
  noParent_ = savedNoParent;
}

void CFolderModel::Enumerate(int32_t mergeCount, bool dropMemory, bool* changed, size_t counted) {
  auto& vfs = CVfsManager::Instance();
  const bool parentAdded = settings_.digitalMedia && sourceType_ != VFS_SOURCE_ALBUM;
  const MergeTableScope table(*this, mergeCount);
  // A disk folder new to the model has room made for all its entries and
  // their descriptions at once: grown as they came, a large folder's
  // records moved into fresh memory again and again, taking three times
  // their room in first touches of pages.
  bool sideFiles = false;
  if (mergeCount == 0 && sourceType_ == VFS_SOURCE_DISK && (counted > 0 || ScanNames(folder_, &counted, &sideFiles))) {
    const size_t entries = std::min<size_t>(counted, std::numeric_limits<int32_t>::max() / 2);
    if (entries > 0) {
      std::lock_guard lock(items_);
      records_.Reserve(GetSize() + static_cast<int32_t>(entries));
      descriptions_.fnReserve(descriptions_.fnGetCount() + static_cast<int>(entries));
    }
  }
  if (parentAdded) AddParentEntry(mergeCount, changed);
  VfsFolderEntries entries(vfs, folder_ + "*.*", platform::FindDots::kWithDots);
  int32_t index = 0;
  for (const WIN32_FIND_DATAA& data : entries) {
    // The source answering changes within one listing: a disk folder's zip
    // archives come again at its end from the zip source, as folders.
    const int findSource = CVfsManager::GetFindSourceIndex(entries.Handle());
    if (parentAdded && std::strcmp(data.cFileName, kParentName) == 0) continue;
    AddEntry(data, findSource, index++, mergeCount, dropMemory, changed);
  }
}

int CFolderModel::AddEntry(const WIN32_FIND_DATAA& data, int findSource, int32_t index, int32_t mergeCount,
                           bool dropMemory, bool* changed) {
  BROWSERITEM fresh = FreshItem();
  fresh.nSourceIndex = index;
  const int admitted = AdmitEntry(data, findSource, fresh);
  if (admitted >= 0) return admitted;
  if (MergeEntry(fresh, data, findSource, mergeCount, dropMemory)) return 0;

  const char* name = data.cFileName;
  std::lock_guard lock(items_);
  fresh.nIconIndex = kBrowserItemEnumeratedIcon;
  const size_t length = ::strnlen(name, sizeof(fresh.szName) - 1);
  std::memcpy(fresh.szName, name, length);
  fresh.szName[length] = '\0';
  fresh.nSizeLow = data.nFileSizeLow;
  fresh.nSizeHigh = data.nFileSizeHigh;
  // Its description is found (or added) with every other item's once the
  // listing ends, in one pass (AttachDescriptions).
  AddItem(std::move(fresh));
  if (changed) *changed = true;
  return 1;
}

int CFolderModel::AdmitEntry(const WIN32_FIND_DATAA& data, int findSource, BROWSERITEM& fresh) {
  const char* name = data.cFileName;
  if (AdmitName(name) >= 0) return 0;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !settings_.browseHidden) return 1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!settings_.showFolders) return 1;
    fresh.nKind = BI_KIND_FOLDER;
    if (findSource == VFS_SOURCE_ZIP && sourceType_ == VFS_SOURCE_DISK) fresh.dwFlags |= BI_FLAG_ZIP;
  } else {
    DWORD flags = 0;
    fresh.nKind = classify_ ? classify_(name, &flags) : BI_KIND_OTHER;
    fresh.dwFlags = flags;
    if (fresh.dwFlags & BI_FLAG_SHORTCUT) {
      std::snprintf(fresh.szName, sizeof(fresh.szName), "%s", name);
      ResolveShortcut(fresh);
    }
    NoteFileKind(name, &fresh.nKind, fresh.dwFlags);
  }
  return AdmitKind(fresh.nKind, fresh.dwFlags);
}

int CFolderModel::AdmitName(const char* name) const {
  if (std::strcmp(name, ".") == 0 || platform::EqualsNoCaseAscii(name, kKeywordFile) ||
      platform::EqualsNoCaseAscii(name, kRankFile))
    return 0;
  if (std::strcmp(name, kParentName) == 0 && (noParent_ || !settings_.displayGoUpALevel)) return 0;
  return -1;
}

void CFolderModel::NoteFileKind(const char* name, int32_t* kind, DWORD flags) {
  if (*kind == BI_KIND_VIDEO) videoPaths_.push_back(folder_ + name);
  // A document whose first page was drawn in this run lists as a picture.
  if (*kind == BI_KIND_OTHER && (flags & BI_FLAG_DOCUMENT) && renderer_ &&
      renderer_->IsRendered((folder_ + name).c_str()))
    *kind = BI_KIND_IMAGE;
}

int CFolderModel::AdmitKind(int32_t kind, DWORD flags) const {
  if (settings_.digitalMedia) {
    const bool shown = kind == BI_KIND_IMAGE || kind == BI_KIND_VIDEO || kind == BI_KIND_AUDIO ||
                       kind == BI_KIND_FOLDER || (kind == BI_KIND_OTHER && (flags & BI_FLAG_SLIDESHOW));
    if (!shown) return 0;
  }
  if ((static_cast<DWORD>(kind) & kindMask_) == 0) return 0;
  return -1;
}

bool CFolderModel::ReadNames(std::vector<ListedName>* names, size_t expected) {
  names->clear();
  if (sourceType_ != VFS_SOURCE_DISK) return false;
  names->reserve(expected);
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return false;
  bool full = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    // A zip archive comes again at the end of the full listing, as a
    // folder; a name with wildcards cannot be looked up alone.
    if (platform::HasExtension(name, "zip") || platform::HasWildcards(name)) {
      full = true;
      break;
    }
    if (name != "." && name != "..") names->push_back({std::string(name), e->d_type});
  }
  ::closedir(dir);
  if (full) names->clear();
  return !full;
}

bool CFolderModel::ListNamesFirst(int32_t mergeCount, const std::vector<ListedName>& entries) {
  if (mergeCount <= 0 || sourceType_ != VFS_SOURCE_DISK) return false;
  auto& vfs = CVfsManager::Instance();
  const bool parentAdded = settings_.digitalMedia && sourceType_ != VFS_SOURCE_ALBUM;
  const MergeTableScope table(*this, mergeCount);
  if (parentAdded) AddParentEntry(mergeCount, nullptr);
  int32_t index = 0;
  // Anything but a plain file known to the records is looked at as the
  // full listing would.
  auto lookAt = [&](const std::string& name) {
    WIN32_FIND_DATAA data{};
    HANDLE find = vfs.FindFirstFile(folder_ + name, &data);
    if (find == INVALID_HANDLE_VALUE) return;  // gone since it was listed
    vfs.FindClose(find);
    AddEntry(data, VFS_SOURCE_DISK, index++, mergeCount, false, nullptr);
  };
  // The root folder has no dots; the others list them first.
  if (folder_ != "/") {
    ++index;  // "."
    if (!parentAdded) lookAt(kParentName);
  }
  // The names are first settled with their records, on several threads for
  // a large folder: finding and writing each name's record waits mostly on
  // memory, and no two names share a record. What is left is done here in
  // the listing's order.
  std::vector<uint8_t> outcome(entries.size(), kListedLook);
  {
    std::lock_guard lock(items_);
    auto settle = [&](size_t first, size_t last) {
      // The names are hashed a few ahead of their turn, their table slots
      // fetched then, and half way there the records those slots name:
      // otherwise each name waits on memory twice before the next starts.
      constexpr size_t kAhead = 16;
      std::array<uint32_t, kAhead> hashes{};
      auto hashAhead = [&](size_t i) {
        if (i >= last) return;
        hashes[i % kAhead] = NameHash(entries[i].name);
        FetchRecordToMerge(hashes[i % kAhead], false);
      };
      for (size_t i = first; i < std::min(last, first + kAhead); ++i) hashAhead(i);
      for (size_t i = first; i < last; ++i) {
        if (i + kAhead / 2 < last) FetchRecordToMerge(hashes[(i + kAhead / 2) % kAhead], true);
        outcome[i] = SettleListedName(entries[i], mergeCount, hashes[i % kAhead]);
        hashAhead(i + kAhead);  // into the place just used
      }
    };
    if (mergeTableCount_ == mergeCount)
      browser::WorkInParts(entries.size(), browser::kFolderPartItems, browser::kMostFolderParts, settle);
    else settle(0, entries.size());
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (outcome[i] & kListedVideo) videoPaths_.push_back(folder_ + entries[i].name);
    if ((outcome[i] & ~kListedVideo) != kListedLook) {
      ++index;
      continue;
    }
    lookAt(entries[i].name);
  }
  return true;
}

uint8_t CFolderModel::SettleListedName(const ListedName& entry, int32_t mergeCount, uint32_t hash) {
  // What AdmitEntry asks of a plain file that is not hidden, without an
  // entry made for it: this runs for every name of a large folder.
  if (entry.type != DT_REG || entry.name[0] == '.' || entry.name.size() >= MAX_PATH) return kListedLook;
  const char* text = entry.name.c_str();
  if (AdmitName(text) >= 0) return kListedLeftOut;
  DWORD flags = 0;
  const int32_t kind = classify_ ? classify_(text, &flags) : BI_KIND_OTHER;
  // A link's target, and a document that may list as a picture when it was
  // drawn in this run, are looked at as the full listing would.
  if ((flags & BI_FLAG_SHORTCUT) || (kind == BI_KIND_OTHER && (flags & BI_FLAG_DOCUMENT) && renderer_))
    return kListedLook;
  const uint8_t video = kind == BI_KIND_VIDEO ? kListedVideo : 0;
  if (AdmitKind(kind, flags) >= 0) return kListedLeftOut | video;
  const int32_t index = FindRecordToMerge(text, hash, mergeCount);
  if (index < 0) return kListedLook;
  BROWSERITEM* item = GetItem(index);
  if (item->dwFlags & BI_FLAG_SHORTCUT) return kListedLook;
  item->nKind = kind;
  item->nIconIndex = kBrowserItemEnumeratedIcon;
  item->bVanished = 0;
  item->bListedUnchecked = 1;
  return kListedMerged | video;
}

namespace {

// The local last-write time of a path of the manager; false when it is missing.
// Found the way the enumeration finds it, so the times compare exactly.
bool LocalWriteTime(const std::string& path, FILETIME* local, uint64_t* size = nullptr) {
  auto& vfs = CVfsManager::Instance();
  WIN32_FIND_DATAA data{};
  HANDLE find = vfs.FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  vfs.FindClose(find);
  FileTimeToLocalFileTime(&data.ftLastWriteTime, local);
  if (size) *size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return true;
}

// The same for a file of a disk folder: one stat of the file itself instead
// of a search, time and size only (not the attributes a full look works out
// from the user's rights). They compare exactly with the disk source's
// listing, which converts the same nanoseconds.
bool DiskWriteTime(const std::string& path, FILETIME* local, uint64_t* size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && (errno != ENOENT || ::lstat(path.c_str(), &st) != 0)) return false;
  const FILETIME written =
      platform::FileTimeFromUnixNanoseconds(int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec);
  FileTimeToLocalFileTime(&written, local);
  *size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  return true;
}

}  // namespace

// A shortcut lists as its target's kind and keeps the target's path and
// time; one whose target cannot be read or is gone is a plain file.
void CFolderModel::ResolveShortcut(BROWSERITEM& fresh) {
  char target[MAX_PATH] = {};
  const std::string link = folder_ + fresh.szName;
  if (appcore::GetShortcutTarget(link.c_str(), target) != 1) {
    fresh.dwFlags &= ~DWORD{BI_FLAG_SHORTCUT};
    return;
  }
  const DWORD attributes = CVfsManager::Instance().GetFileAttributes(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    fresh.dwFlags &= ~DWORD{BI_FLAG_SHORTCUT};
    return;
  }
  fresh.szTarget = target;
  LocalWriteTime(target, &fresh.ftTargetModified);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    fresh.nKind = BI_KIND_FOLDER;
  } else if (classify_) {
    DWORD flags = 0;
    fresh.nKind = classify_(target, &flags);
    fresh.dwFlags |= flags & ~DWORD{BI_FLAG_SHORTCUT};
  }
}

int32_t CFolderModel::FindLinkTarget(const std::string& path) {
  for (int32_t i = 0; i < GetSize(); ++i) {
    const BROWSERITEM* item = GetItem(i);
    if ((item->dwFlags & BI_FLAG_SHORTCUT) && path == item->szTarget.View()) return i;
  }
  return -1;
}

bool CFolderModel::CheckListedFile(int32_t index) {
  if (!IsListedUnchecked(index)) return false;
  FILETIME modified{};
  uint64_t size = 0;
  const bool found = LookAtListedFile(folder_ + GetItem(index)->szName, &modified, &size);
  return ApplyListedLook(index, found, modified, size);
}

bool CFolderModel::IsListedUnchecked(int32_t index) const {
  return index >= 0 && index < GetSize() && GetItem(index)->bListedUnchecked != 0;
}

bool IThumbnailJobs::LookAtListedFile(const std::string& path, FILETIME* modified, uint64_t* size) {
  return DiskWriteTime(path, modified, size);
}

bool CFolderModel::ApplyListedLook(int32_t index, bool found, const FILETIME& modified, uint64_t size) {
  if (!IsListedUnchecked(index)) return false;
  BROWSERITEM* item = GetItem(index);
  item->bListedUnchecked = 0;
  // A file gone since the listing goes with the watcher's refresh. Only a
  // disk folder's names are listed so.
  if (!found) return false;
  if (AsRecorded(*item, modified, size)) return false;
  item->ftModified = modified;
  item->nSizeLow = static_cast<DWORD>(size);
  item->nSizeHigh = static_cast<DWORD>(size >> 32);
  ResetThumbnail(item, true);
  return true;
}

int CFolderModel::RefreshItemIfChanged(BROWSERITEM* item) {
  return item ? RefreshItemIfChanged(std::string(item->szName)) : 0;
}

int CFolderModel::RefreshItemIfChanged(const std::string& name) {
  const int32_t index = FindItem(name.c_str());
  if (index < 0) return 0;
  FILETIME modified{};
  uint64_t size = 0;
  if (!LocalWriteTime(folder_ + name, &modified, &size)) return 0;
  std::lock_guard lock(items_);
  BROWSERITEM* own = GetItem(index);
  own->bListedUnchecked = 0;
  if (AsRecorded(*own, modified, size)) return 1;
  if (own->dwFlags & BI_FLAG_SHORTCUT) {
    FILETIME targetTime{};
    if (!LocalWriteTime(own->szTarget.c_str(), &targetTime)) return 0;
    if (TimeTicks(targetTime) == TimeTicks(own->ftTargetModified)) return 1;
    own->ftTargetModified = targetTime;
  }
  ResetThumbnail(own, true);
  own->ftModified = modified;
  own->nSizeLow = static_cast<DWORD>(size);
  own->nSizeHigh = static_cast<DWORD>(size >> 32);
  if (itemChanged_) itemChanged_(index);
  return 1;
}

void CFolderModel::Reorder(const std::vector<int32_t>& order) {
  std::lock_guard lock(items_);
  // Every record out, then back in the new order.
  const int32_t count = GetSize();
  std::vector<BROWSERITEM> records(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) records[i] = std::move(*GetItem(i));
  RemoveAll();
  for (int32_t i : order) AddItem(std::move(records[i]));
  orderChanged_ = TRUE;
}

void CFolderModel::DiscardThumbnails() {
  std::lock_guard lock(items_);
  for (int32_t i = 0; i < GetSize(); ++i) {
    BROWSERITEM* item = GetItem(i);
    ClearBrowserItemThumb(item);
    item->bCounted = 0;
    item->nBlobOffset = -1;
  }
  done_ = 0;
}

int CFolderModel::MergeEntry(BROWSERITEM& fresh, const WIN32_FIND_DATAA& data, int findSource,
                             int32_t mergeCount, bool dropMemory) {
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &fresh.ftModified);
  int32_t index = FindRecordToMerge(data.cFileName, mergeCount);
  if (index < 0 && findSource != VFS_SOURCE_DISK) index = FindItemFrom(data.cFileName, mergeCount);
  if (index < 0) return 0;
  std::lock_guard lock(items_);
  BROWSERITEM* item = GetItem(index);
  item->bListedUnchecked = 0;
  if ((sourceType_ == VFS_SOURCE_SEARCH || sourceType_ == VFS_SOURCE_ZIP || sourceType_ == VFS_SOURCE_ALBUM) &&
      findSource == sourceType_ && item->nKind != fresh.nKind)
    return 0;
  item->nKind = fresh.nKind;
  item->nIconIndex = kBrowserItemEnumeratedIcon;
  const bool unchanged = item->nSizeLow == data.nFileSizeLow && item->nSizeHigh == data.nFileSizeHigh &&
                         TimeTicks(item->ftModified) == TimeTicks(fresh.ftModified);
  if (item->dwFlags & BI_FLAG_SHORTCUT) {
    FILETIME targetTime{};
    const bool targetKnown = LocalWriteTime(item->szTarget.c_str(), &targetTime);
    const bool targetChanged = !targetKnown || TimeTicks(targetTime) != TimeTicks(item->ftTargetModified);
    if (targetKnown) item->ftTargetModified = targetTime;
    if (!unchanged) {
      item->ftModified = fresh.ftModified;
      item->nSizeLow = data.nFileSizeLow;
      item->nSizeHigh = data.nFileSizeHigh;
    }
    if (!unchanged || targetChanged) ResetThumbnail(item, dropMemory);
  } else if (!unchanged) {
    item->ftModified = fresh.ftModified;
    item->nSizeLow = data.nFileSizeLow;
    item->nSizeHigh = data.nFileSizeHigh;
    ResetThumbnail(item, dropMemory);
  }
  item->bVanished = 0;
  return 1;
}

bool CFolderModel::IsCompanionSound(const BROWSERITEM& sound) {
  // A picture of the same base name (exactly) whose type takes companion
  // sounds: a picture the program reads, or a camera's THM index picture.
  const std::string_view base = platform::PathWithoutExtension(sound.szName);
  if (base == sound.szName) return false;
  for (int32_t i = GetSize() - 1; i >= 0; --i) {
    const BROWSERITEM* picture = GetItem(i);
    if (picture == &sound || platform::PathWithoutExtension(picture->szName) != base) continue;
    if (std::strchr(picture->szName, '.') == nullptr) continue;
    if (picture->nKind == BI_KIND_IMAGE || platform::HasExtension(picture->szName, "thm")) return true;
  }
  return false;
}

void CFolderModel::HideVoiceNotes() {
  if (sourceType_ != VFS_SOURCE_DISK && sourceType_ != VFS_SOURCE_CATALOG) return;
  if (settings_.associateSound) {
    for (int32_t i = 0; i < GetSize(); ++i) {
      BROWSERITEM* sound = GetItem(i);
      if (sound->nKind == BI_KIND_AUDIO && IsCompanionSound(*sound)) sound->bVanished = 1;
    }
  }
  for (int32_t i = 0; i < GetSize(); ++i) {
    const BROWSERITEM* picture = GetItem(i);
    if (picture->nKind != BI_KIND_IMAGE || !(picture->dwFlags & BI_FLAG_VOICE_NOTE)) continue;
    for (int32_t j = 0; j < GetSize(); ++j) {
      BROWSERITEM* sound = GetItem(j);
      if (sound->nKind == BI_KIND_AUDIO && std::strcmp(sound->szName, picture->szVoiceNote) == 0) sound->bVanished = 1;
    }
  }
}

void CFolderModel::AttachDescriptions() {
  // Every item without an entry finds (or gets) one here: those listed
  // afresh, and those read back from the cache's records.
  int32_t without = 0;
  for (int32_t i = 0; i < GetSize(); ++i) without += GetItem(i)->nDescIndex < 0 ? 1 : 0;
  descriptions_.fnReserve(descriptions_.fnGetCount() + without);
  // Every name is found (or added) in one pass over the list.
  const auto count = static_cast<size_t>(GetSize());
  std::vector<const char*> names(count);
  for (size_t i = 0; i < count; ++i) names[i] = GetItem(static_cast<int32_t>(i))->szName;
  std::vector<int> found(count);
  // Folding and hashing the names is shared out in parts; what is found
  // or added then goes in the items' order.
  std::vector<CvmbDescList::NameKey> keys(count);
  browser::WorkInParts(count, browser::kFolderPartItems, browser::kMostFolderParts, [&](size_t first, size_t last) {
    CvmbDescList::fnKeyNames(names.data(), first, last, keys.data());
  });
  descriptions_.fnFindKeyedItems(names.data(), count, keys.data(), 1, found.data());
  for (size_t i = 0; i < count; ++i) {
    if (found[i] != -1) GetItem(static_cast<int32_t>(i))->nDescIndex = found[i];
  }
}

BOOL CFolderModel::LoadFolder(const std::string& path, BOOL noParent) {
  auto& vfs = CVfsManager::Instance();
  orderChanged_ = FALSE;
  bool armed = false;
  {
    std::lock_guard lock(items_);
    if (!folder_.empty()) SaveFolderState();
    RemoveAll();
  }
  done_ = 0;
  readOnly_ = online_ = FALSE;
  noParent_ = noParent;
  videoPaths_.clear();
  BOOL result = FALSE;
  try {
    if (!vfs.IsFolder(platform::RemoveTrailingSeparator(path))) {
      folder_.clear();
      if (settings_.digitalMedia && sourceType_ != VFS_SOURCE_ALBUM) AddParentEntry(0, nullptr);
    } else {
      vfs.SetCurrentDirectory(path);
      readOnly_ = vfs.IsReadOnly(path);
      online_ = vfs.IsOnline(path);
      SetFolderPath(path);
      std::vector<ListedName> names;
      bool listed = false;
      size_t counted = 0;
      ReadCachedItems(&names, &listed, &armed, &counted);
      const int32_t mergeCount = GetSize();
      if (!listed || !ListNamesFirst(mergeCount, names)) Enumerate(mergeCount, false, nullptr, counted);
      HideVoiceNotes();
      RemoveVanished(nullptr);
      AttachDescriptions();
      result = TRUE;
    }
  } catch (const std::bad_alloc&) {
    // What was read so far stays listed.
    loadFailure_ = kMemoryLowText;
    result = FALSE;
  } catch (const std::system_error&) {
    loadFailure_ = kResourcesLowText;
    result = FALSE;
  }
  Sort(sortKey_);
  KeepScreenReadBack(result != FALSE);
  if (!armed) ArmWatch(folder_);
  ProbeVideos();
  return result;
}

void CFolderModel::ProbeVideos() {
  // Each extension is opened through the video library once per run.
  for (const auto& path : videoPaths_) {
    const std::string extension(platform::PathExtension(path));
    if (extension.empty() || IsReadableVideoExtension(extension)) continue;
    KVIDEOFILEINFO info{};
    if (path.size() >= sizeof(info.szFileName)) continue;
    info.dwSize = sizeof(info);
    std::memcpy(info.szFileName, path.c_str(), path.size() + 1);
    if (kVideoGetFileInfo(&info) != 1) continue;
    kVideoFreeFileInfo(&info);
    readableVideo_.push_back(extension);
  }
  videoPaths_.clear();
}

bool CFolderModel::IsReadableVideoExtension(const std::string& extension) const {
  for (const auto& known : readableVideo_) {
    if (platform::EqualsNoCaseAscii(known, extension)) return true;
  }
  return false;
}

BOOL CFolderModel::IsReadOnly() {
  if (readOnly_) return TRUE;
  if (sourceType_ == VFS_SOURCE_SEARCH) {
    // The results are read-only while the search still runs.
    if (CVfsSource* search = CVfsManager::Instance().GetSource(VFS_SOURCE_SEARCH))
      return search->IsReadOnly(folder_) ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL CFolderModel::CanWriteKeywordFile() {
  if (folder_.empty()) return FALSE;
  // The file is found without case, as the description store finds it.
  std::string found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (platform::EqualsNoCaseAscii(name, kKeywordFile)) {
      found = entry.path().string();
      break;
    }
  }
  if (found.empty()) return TRUE;
  const DWORD attributes = GetFileAttributesA(found.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return TRUE;
  // A read-only file counts as writable when its read-only state can be
  // lifted; it is put back at once.
  struct stat st;
  if (::stat(found.c_str(), &st) != 0) return FALSE;
  if (::chmod(found.c_str(), st.st_mode | S_IWUSR) != 0) return FALSE;
  ::chmod(found.c_str(), st.st_mode);
  return TRUE;
}

namespace {

// Deletes a settings key with everything below it.
void DeleteKeyTree(HKEY parent, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    char child[256];
    for (;;) {
      DWORD length = sizeof(child);
      if (RegEnumKeyEx(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::string sub(child, length);
      DeleteKeyTree(key, sub.c_str());
      // A key that cannot go would be met again at index 0.
      HKEY still = nullptr;
      if (RegOpenKeyEx(key, sub.c_str(), 0, KEY_READ, &still) == ERROR_SUCCESS) {
        RegCloseKey(still);
        break;
      }
    }
    RegCloseKey(key);
  }
  RegDeleteKey(parent, name);
}

}  // namespace

void CFolderModel::ClearHistory(const std::function<void(const char* key)>& emptied) {
  CSettingsStore store;
  HKEY product = store.OpenProductKey(FALSE, FALSE);
  if (!product) return;
  for (const char* key : {"Recent KES", "Recent Path", "Folder", "BarSetting", "Internet Download"}) {
    DeleteKeyTree(product, key);
    if (emptied) emptied(key);
  }
  RegCloseKey(product);
}

BOOL CFolderModel::Refresh(BOOL reload, bool* changed) {
  std::lock_guard lock(model_);
  bool anyChange = false;
  BOOL result = TRUE;
  if (!folder_.empty() && CVfsManager::Instance().IsFolder(platform::RemoveTrailingSeparator(folder_))) {
    if (reload) {
      std::lock_guard itemsLock(items_);
      RemoveAll();
      done_ = 0;
    }
    const int32_t mergeCount = GetSize();
    SortNameIndex();
    videoPaths_.clear();
    for (int32_t i = 0; i < GetSize(); ++i) GetItem(i)->bVanished = 1;
    Enumerate(mergeCount, true, &anyChange);
    HideVoiceNotes();
    RemoveVanished(&anyChange);
    AttachDescriptions();
  } else {
    std::lock_guard itemsLock(items_);
    anyChange = GetSize() > 0;
    RemoveAll();
    if (settings_.digitalMedia && sourceType_ != VFS_SOURCE_ALBUM) AddParentEntry(0, nullptr);
    result = FALSE;
  }
  if (anyChange) orderChanged_ = TRUE;
  if (reload || anyChange) Sort(sortKey_);
  ProbeVideos();
  if (changed) *changed = anyChange;
  return result;
}

// --- Descriptions and state --------------------------------------------------

void CFolderModel::ReadDescriptions(bool sideFiles) {
  descriptions_.fnRemoveAll();
  descriptions_.fnSetPath(folder_.c_str());
  descDirty_ = false;
  if (folder_.empty() || !sideFiles) return;
  try {
    descriptions_.fnSerialize(1, DESCLIST_BOTH);
  } catch (const CvmbDescFileError&) {
    // A damaged keyword or rank file gives what could be read.
  }
}

BOOL CFolderModel::StoreDescriptions() {
  if (folder_.empty()) return FALSE;
  // Under the folder's lock, keeping what other windows and programs saved
  // into the folder since it was read.
  return vmbSaveDescList(nullptr, folder_.c_str(), &descriptions_, DESCLIST_BOTH) ? TRUE : FALSE;
}

void CFolderModel::SaveFolderState() {
  if (cacheEnabled_) cache_.CloseFolder();
  auto& vfs = CVfsManager::Instance();
  if (!readOnly_ && !folder_.empty()) {
    // Only the entries of files that are gone are pruned: files hidden from
    // view keep their descriptions and ranks. The items' names are hashed
    // once: a search of the name index for each of a large folder's
    // entries read a dozen records far apart.
    std::unordered_set<std::string_view> listed;
    listed.reserve(static_cast<size_t>(GetSize()));
    for (int32_t i = 0; i < GetSize(); ++i) listed.insert(GetItem(i)->szName);
    for (int i = descriptions_.fnGetCount() - 1; i >= 0; --i) {
      CvmbDescItem* entry = descriptions_.fnGetAt(i, 0);
      if (!entry) continue;
      const std::string name = entry->FileName();
      if (name.empty() || listed.count(name)) continue;
      if (vfs.GetFileAttributes(folder_ + name) == INVALID_FILE_ATTRIBUTES) descriptions_.fnRemoveAt(i);
    }
  }
  if (descDirty_ && !folder_.empty() && vfs.IsFolder(platform::RemoveTrailingSeparator(folder_)))
    StoreDescriptions();
  descDirty_ = false;
}

void CFolderModel::SetCacheLimit(int64_t limitK) {
  std::lock_guard lock(items_);
  cache_.SetSizeLimit(limitK);
}

void CFolderModel::ClearCache() {
  std::lock_guard lock(items_);
  cache_.ClearAll();
}

int CFolderModel::HasCachedThumbnails(const std::string& path) {
  std::lock_guard lock(items_);
  return cache_.HasCachedData(path, settings_.sameFolder);
}

void CFolderModel::EnableCache(BOOL enable) {
  std::lock_guard lock(items_);
  if ((enable != FALSE) == cacheEnabled_) return;
  cacheEnabled_ = enable != FALSE;
  if (cacheEnabled_) {
    if (!folder_.empty()) cache_.OpenFolder(folder_, settings_.sameFolder);
  } else {
    cache_.CloseFolder();
  }
}

// --- Sorting -----------------------------------------------------------------

int CFolderModel::RankOf(const BROWSERITEM& item) {
  if (sourceType_ != VFS_SOURCE_DISK) return item.nRank;
  CvmbDescItem* entry = item.nDescIndex >= 0 ? descriptions_.fnGetAt(item.nDescIndex, 0) : nullptr;
  return entry ? static_cast<int>(entry->fnGetRank()) : 0;
}

void CFolderModel::SortItems() {
  const int32_t count = GetSize();
  const browser::SortKeyRow* row = browser::FindSortKey(sortKey_);
  if (count < 2 || !row) return;
  // Keys that read files or descriptions read them once per sort.
  std::vector<std::string> texts;
  std::vector<int> ranks;
  if (row->input == browser::SortInput::ExifText || row->input == browser::SortInput::Description) {
    texts.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const BROWSERITEM* item = GetItem(i);
      if (item->nKind == BI_KIND_FOLDER || item->nKind == BI_KIND_SHELL) continue;
      if (row->input == browser::SortInput::ExifText) {
        if (exifText_) texts[i] = exifText_(folder_ + item->szName, row->key);
      } else if (CvmbDescItem* entry = item->nDescIndex >= 0 ? descriptions_.fnGetAt(item->nDescIndex, 1) : nullptr) {
        entry->fnGetItemText(texts[i]);
      }
    }
  }
  if (row->input == browser::SortInput::Rank) {
    ranks.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) ranks[i] = RankOf(*GetItem(i));
  }
  static const std::string kNoText;
  const std::vector<int32_t> order =
      browser::SortedOrder(count, *row, ascending_ != FALSE, [&](int32_t i) {
        const BROWSERITEM* item = GetItem(i);
        browser::SortOperand operand;
        operand.item = item;
        operand.folder = item->nKind == BI_KIND_FOLDER || item->nKind == BI_KIND_SHELL;
        operand.text = texts.empty() ? &kNoText : &texts[static_cast<size_t>(i)];
        operand.rank = ranks.empty() ? 0 : ranks[static_cast<size_t>(i)];
        return operand;
      });
  // Records already in order (a folder opened again from its cached
  // records) stay where they are.
  bool moved = false;
  for (int32_t i = 0; i < count && !moved; ++i) moved = order[static_cast<size_t>(i)] != i;
  if (!moved) return;
  // Each record moves once, its thumbnail with it: the cycles of the new
  // order are followed in place through one spare record, so a large folder
  // is never copied whole into fresh memory.
  // A record's next place lies anywhere in a large array, and each move
  // waited on the memory for it: the record two steps ahead on the cycle is
  // asked for while this one moves.
  auto fetch = [this](int32_t index) {
    const auto* bytes = reinterpret_cast<const char*>(GetItem(index));
    for (size_t line = 0; line < sizeof(BROWSERITEM); line += 64) __builtin_prefetch(bytes + line, 1);
  };
  std::vector<bool> placed(static_cast<size_t>(count));
  BROWSERITEM spare;
  for (int32_t start = 0; start < count; ++start) {
    if (placed[start] || order[start] == start) continue;
    fetch(order[start]);
    fetch(order[order[start]]);
    spare = std::move(*GetItem(start));
    for (int32_t at = start;;) {
      placed[at] = true;
      const int32_t from = order[at];
      if (from == start) {
        *GetItem(at) = std::move(spare);
        break;
      }
      fetch(order[order[from]]);
      *GetItem(at) = std::move(*GetItem(from));
      at = from;
    }
  }
}

int CFolderModel::Sort(int key) {
  // Search results are not reordered while the search still adds to them.
  if (sourceType_ == VFS_SOURCE_SEARCH) {
    if (CVfsSource* search = CVfsManager::Instance().GetSource(VFS_SOURCE_SEARCH)) {
      if (const BOOL running = search->IsReadOnly(folder_)) return running;
    }
  }
  std::lock_guard lock(items_);
  sortKey_ = key;
  SortItems();
  BuildNameIndex();
  orderChanged_ = FALSE;
  return 0;
}

void CFolderModel::SortOnceByDateTaken() {
  const int key = sortKey_;
  const BOOL ascending = ascending_;
  ascending_ = TRUE;
  Sort(SORT_TAKEN);
  sortKey_ = key;
  ascending_ = ascending;
  orderChanged_ = TRUE;
}

void CFolderModel::SetCacheFolder(const std::string& folder, BOOL sameFolder) {
  std::lock_guard lock(items_);
  settings_.sameFolder = sameFolder != FALSE;
  cache_.SetCacheFolder(folder, sameFolder);
}

void CFolderModel::SetAscending(BOOL ascending) {
  ascending_ = ascending;
  Sort(sortKey_);
}

void CFolderModel::SetDisplayTypes(DWORD mask) {
  {
    std::lock_guard lock(items_);
    kindMask_ = mask;
    for (int32_t i = 0; i < GetSize(); ++i) {
      BROWSERITEM* item = GetItem(i);
      if (static_cast<DWORD>(item->nKind) & mask) continue;
      ResetThumbnail(item, true);
    }
  }
  Refresh(FALSE);
  Sort(sortKey_);
}
