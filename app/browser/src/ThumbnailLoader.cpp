#include "browser/ThumbnailLoader.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "browser/ThumbnailMaker.h"
#include "platform/ByteOrder.h"
#include "platform/ThreadPriority.h"
#include "platform/ui/Dib.h"
#include "vfs/VfsManager.h"

namespace {
// A thumbnail in memory within this many pixels of the cell is kept.
constexpr int kRetainSlack = 2;
constexpr size_t kDibWidthOffset = 4;
constexpr size_t kDibHeightOffset = 8;
constexpr size_t kDibHeaderSize = 40;
// How far the loader lowers its own priority (a nice value step).
// A folder's running size is published this often while it is summed.
constexpr auto kSizePublishInterval = std::chrono::milliseconds(1000);
constexpr LPARAM kPercentAll = 100;

}  // namespace

// Holds the model's item mutex, with gaps while a thumbnail is made or a
// folder is summed.
class ItemLock {
 public:
  explicit ItemLock(CFolderModel& model) : model_(model) { Lock(); }
  ~ItemLock() { Unlock(); }
  ItemLock(const ItemLock&) = delete;
  ItemLock& operator=(const ItemLock&) = delete;
  void Lock() {
    if (!held_) model_.LockItems();
    held_ = true;
  }
  void Unlock() {
    if (held_) model_.UnlockItems();
    held_ = false;
  }

 private:
  CFolderModel& model_;
  bool held_ = false;
};

namespace {

// The item of that name at `index`, else wherever it went; -1 when gone.
int32_t Refind(CFolderModel& model, int32_t index, const std::string& name) {
  if (index >= 0 && index < model.GetSize() && name == model.GetItem(index)->szName) return index;
  return model.FindItem(name.c_str());
}

}  // namespace

CThumbnailLoader::CThumbnailLoader(CFolderModel& model, Maker maker, ItemProc onItem)
    : model_(model), maker_(std::move(maker)), onItem_(std::move(onItem)) {}

CThumbnailLoader::~CThumbnailLoader() { Stop(); }

bool CThumbnailLoader::Start() {
  if (thread_.joinable()) return true;
  {
    std::lock_guard lock(mutex_);
    quit_ = abort_ = work_ = idle_ = ended_ = false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void CThumbnailLoader::Stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = abort_ = true;
    ++stops_;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool CThumbnailLoader::Stop(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  quit_ = abort_ = true;
  ++stops_;
  cv_.notify_all();
  if (!thread_.joinable()) return true;
  if (leftInFile_ || !cv_.wait_for(lock, limit, [this] { return ended_; })) {
    thread_.detach();
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

void CThumbnailLoader::SetCellSize(int width, int height) {
  std::lock_guard lock(mutex_);
  cellWidth_ = width;
  cellHeight_ = height;
}

void CThumbnailLoader::GetCellSize(int* width, int* height) {
  std::lock_guard lock(mutex_);
  *width = cellWidth_;
  *height = cellHeight_;
}

void CThumbnailLoader::SetReportMode(bool report) {
  std::lock_guard lock(mutex_);
  report_ = report;
}

void CThumbnailLoader::Wake() {
  {
    std::lock_guard lock(mutex_);
    abort_ = false;
    work_ = true;
  }
  cv_.notify_all();
}

void CThumbnailLoader::Pause() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  work_ = false;
  if (idle_) return;
  abort_ = true;
  ++stops_;
  cv_.notify_all();
  cv_.wait(lock, [this] { return idle_ || quit_; });
}

bool CThumbnailLoader::Pause(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return true;
  work_ = false;
  if (idle_) return true;
  abort_ = true;
  ++stops_;
  cv_.notify_all();
  // A worker already left inside its file is not waited for again.
  if (leftInFile_) return false;
  if (cv_.wait_for(lock, limit, [this] { return idle_ || quit_; })) return true;
  leftInFile_ = inFile_;
  return false;
}

bool CThumbnailLoader::HasEnded() {
  std::lock_guard lock(mutex_);
  return ended_;
}

uint64_t CThumbnailLoader::EnterFile() {
  std::lock_guard lock(mutex_);
  inFile_ = true;
  return stops_;
}

bool CThumbnailLoader::LeaveFile(uint64_t entered) {
  std::lock_guard lock(mutex_);
  inFile_ = leftInFile_ = false;
  return !abort_ && !quit_ && stops_ == entered;
}

bool CThumbnailLoader::Aborted() {
  std::lock_guard lock(mutex_);
  return abort_ || quit_;
}

void CThumbnailLoader::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  model_.PostToMainWindow(message, wParam, lParam);
}

void CThumbnailLoader::Run() {
  // Below normal: the window stays quick while thumbnails are made.
  const platform::ScopedThreadPriority priority(platform::ScopedThreadPriority::kBelowNormal);
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      idle_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return quit_ || abort_ || work_; });
      if (quit_) break;
      if (abort_) {
        abort_ = false;
        continue;
      }
      idle_ = false;
      work_ = false;
    }
    Pass();
    std::lock_guard lock(mutex_);
    abort_ = false;
  }
  std::lock_guard lock(mutex_);
  idle_ = ended_ = true;
  cv_.notify_all();
}

bool CThumbnailLoader::Retained(const BROWSERITEM& item, int cellWidth, int cellHeight) const {
  if (!item.pThumb || item.nThumbBytes < static_cast<int32_t>(kDibHeaderSize)) return false;
  const int width = static_cast<int32_t>(platform::LoadLE32(item.pThumb + kDibWidthOffset));
  const int height = std::abs(static_cast<int32_t>(platform::LoadLE32(item.pThumb + kDibHeightOffset)));
  return std::abs(width - cellWidth) < kRetainSlack || std::abs(height - cellHeight) < kRetainSlack;
}

bool CThumbnailLoader::SourceThumbnail(const std::string& path, int cellWidth, int cellHeight, Made* made) {
  int width = 0, height = 0;
  DWORD size = 0;
  CVfsManager& vfs = CVfsManager::Instance();
  const Made before = *made;
  if (model_.GetSourceType() == VFS_SOURCE_CATALOG) {
    // A catalogued file keeps the picture facts read when it was on disc.
    BROWSERITEM record;
    InitBrowserItem(&record);
    auto* catalog = dynamic_cast<IVfsDiscCatalog*>(vfs.GetSource(VFS_SOURCE_CATALOG));
    if (catalog && catalog->GetItemInfo(path, &record)) {
      made->flags = record.dwFlags;
      made->taken = record.ftTaken;
      made->width = record.nWidth;
      made->height = record.nHeight;
    }
  }
  HGLOBAL block = vfs.GetThumbnail(path, &width, &height, &size);
  if (!block) {
    *made = before;  // the file is made from its disc
    return false;
  }
  std::vector<uint8_t> dib(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
  std::free(block);
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(dib, info)) return false;
  if (width > 0 && height > 0) {
    made->width = width;
    made->height = height;
  }
  made->bitCount = 24;
  if (info.width == cellWidth || info.height == cellHeight) {
    made->dib = std::move(dib);
    return true;
  }
  int w = 0, h = 0;
  FitRectKeepAspect(info.width, info.height, cellWidth, cellHeight, &w, &h);
  return CThumbnailMaker::ResampleDib(dib, w, h, &made->dib);
}

CThumbnailLoader::Step CThumbnailLoader::ReadExifOnly(int32_t index, ItemLock& held) {
  BROWSERITEM* item = model_.GetItem(index);
  if (item->bExifRead || !exifReader_) return Step::kNext;
  const std::string name = item->szName;
  const std::string path =
      (item->dwFlags & BI_FLAG_SHORTCUT) ? std::string(item->szTarget) : model_.GetFolderPath() + name;
  Made made;
  made.flags = item->dwFlags;
  made.kind = item->nKind;
  made.taken = item->ftTaken;
  made.voiceNote = item->szVoiceNote;
  held.Unlock();
  auto& vfs = CVfsManager::Instance();
  std::string real;
  bool read = false;
  const uint64_t entered = EnterFile();
  if (vfs.GetRealPath(path, real)) {
    read = exifReader_(real, &made);
    vfs.ReleaseRealPath(path, FALSE, FALSE);
  }
  if (!LeaveFile(entered)) return Step::kAborted;
  held.Lock();
  const int32_t now = Refind(model_, index, name);
  if (now < 0) return Step::kNext;
  item = model_.GetItem(now);
  if (read) {
    item->dwFlags = (item->dwFlags & ~DWORD{BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID}) |
                    (made.flags & (BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID));
    if (made.flags & BI_FLAG_TAKEN_VALID) item->ftTaken = made.taken;
    if (onItem_) onItem_(now);
  }
  item->bExifRead = 1;
  return Step::kNext;
}

CThumbnailLoader::Step CThumbnailLoader::SumFolder(int32_t index, ItemLock& held) {
  BROWSERITEM* item = model_.GetItem(index);
  const std::string name = item->szName;
  if (name == "." || name == ".." || item->nSizeLow != 0 || item->nSizeHigh != 0) return Step::kDone;
  const std::filesystem::path root = model_.GetFolderPath() + name;
  held.Unlock();
  namespace fs = std::filesystem;
  uint64_t total = 0;
  auto publish = [&](uint64_t bytes) {
    ItemLock again(model_);
    const int32_t now = Refind(model_, index, name);
    if (now < 0) return;
    BROWSERITEM* it = model_.GetItem(now);
    it->nSizeLow = static_cast<DWORD>(bytes);
    it->nSizeHigh = static_cast<DWORD>(bytes >> 32);
    if (onItem_) onItem_(now);
  };
  auto last = std::chrono::steady_clock::now();
  std::error_code ec;
  bool aborted = false;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (Aborted()) {
      aborted = true;
      break;
    }
    std::error_code fileError;
    if (it->is_regular_file(fileError)) {
      const uint64_t size = it->file_size(fileError);
      if (!fileError) total += size;
    }
    if (std::chrono::steady_clock::now() - last >= kSizePublishInterval) {
      last = std::chrono::steady_clock::now();
      publish(total);
    }
  }
  publish(aborted ? 0 : total);
  held.Lock();
  return aborted ? Step::kAborted : Step::kDone;
}

CThumbnailLoader::Step CThumbnailLoader::MakeItem(int32_t index, int32_t top, int cellWidth, int cellHeight,
                                                  ItemLock& held, int32_t* now) {
  BROWSERITEM* item = model_.GetItem(index);
  const std::string name = item->szName;
  const std::string path =
      (item->dwFlags & BI_FLAG_SHORTCUT) ? std::string(item->szTarget) : model_.GetFolderPath() + name;
  const BROWSERITEM snapshot = *item;
  const int source = model_.GetSourceType();
  held.Unlock();  // the item mutex is free while the thumbnail is made

  Made made;
  made.flags = snapshot.dwFlags;
  made.kind = snapshot.nKind;
  made.taken = snapshot.ftTaken;
  made.voiceNote = snapshot.szVoiceNote;
  auto& vfs = CVfsManager::Instance();
  const uint64_t entered = EnterFile();
  const bool fromSource = source > VFS_SOURCE_DISK && SourceThumbnail(path, cellWidth, cellHeight, &made);
  bool ok = fromSource;
  bool readable = true;
  if (!fromSource) {
    // A file that is not on disk is read from its original or from a copy
    // made for the purpose.
    std::string local = path;
    bool materialised = false;
    if (source > VFS_SOURCE_DISK && access(path.c_str(), R_OK) != 0) {
      std::string original;
      if (vfs.GetOriginalPath(path, original) && access(original.c_str(), R_OK) == 0) {
        local = original;
      } else {
        materialised = vfs.GetRealPath(path, local) != FALSE;
        readable = materialised && access(local.c_str(), R_OK) == 0;
      }
    }
    if (readable) ok = maker_ && maker_(snapshot, local, cellWidth, cellHeight, [this] { return Aborted(); }, &made);
    if (materialised) vfs.ReleaseRealPath(path, FALSE, FALSE);
  }
  // What was made is dropped when the worker was asked to stop or pause
  // meanwhile, even if it was woken again since: the folder or the file
  // may have changed while a caller that did not wait for it went on.
  if (!LeaveFile(entered)) return Step::kAborted;
  held.Lock();
  *now = Refind(model_, index, name);
  if (*now < 0) return Step::kNext;
  // Failed for now: done without a thumbnail, tried again in the next pass.
  if (!readable || !ok) return Step::kDone;
  item = model_.GetItem(*now);
  if (made.kind == BI_KIND_IMAGE && made.width > 0) {
    item->nWidth = made.width;
    item->nHeight = made.height;
    item->nBitCount = made.bitCount;
  }
  const bool newVoiceNote = (made.flags & BI_FLAG_VOICE_NOTE) && !(item->dwFlags & BI_FLAG_VOICE_NOTE);
  item->nKind = made.kind;
  item->dwFlags = made.flags;
  if (made.flags & BI_FLAG_TAKEN_VALID) item->ftTaken = made.taken;
  std::snprintf(item->szVoiceNote, sizeof(item->szVoiceNote), "%s", made.voiceNote.c_str());
  if (made.dib.empty()) {
    ClearBrowserItemThumb(item, BrowserThumbState::kUnavailable);
  } else {
    SetBrowserItemThumb(item, made.dib);  // tried again in the next pass when it fails
  }
  if (!fromSource) model_.StoreInCache(*now, cellWidth, cellHeight);
  if (onItem_) onItem_(*now);
  // Far from the view only the cache keeps it, as trimming would leave it:
  // a large folder never holds all its thumbnails in memory.
  // Its byte count stays: the preview tells a new thumbnail by it.
  if (GetBrowserItemThumbState(*item) == BrowserThumbState::kHeld && item->nBlobOffset != -1 &&
      !model_.IsInKeepWindow(*now)) {
    FreeBrowserItemThumb(item);
  }
  // The main window refreshes so that the picture's sound file is hidden.
  if (newVoiceNote) Post(WM_BROWSER_FOLDERCHANGED, kRefreshVoiceNote, 0);
  if (model_.GetTopIndex() != top) return Step::kRestart;
  return Step::kDone;
}

CThumbnailLoader::Step CThumbnailLoader::LoadPicture(int32_t index, PassState& pass, ItemLock& held,
                                                     int32_t* now) {
  CThumbnailCache& cache = model_.Cache();
  BROWSERITEM* item = model_.GetItem(index);
  *now = index;
  if (pass.source == VFS_SOURCE_SEARCH || pass.source == VFS_SOURCE_ALBUM) {
    // Results keep their thumbnails with their own folders.
    if (model_.ReadFromOwnFolderCache(index, pass.cellWidth, pass.cellHeight)) {
      if (onItem_) onItem_(index);
      return Step::kDone;
    }
    item->nBlobOffset = -1;
    ClearBrowserItemThumb(item);
  }
  if (item->nBlobOffset != -1 && pass.source != VFS_SOURCE_CATALOG) {
    std::vector<uint8_t> dib;
    if (cache.ReadThumbnail(item->nBlobOffset, &dib) && !dib.empty() &&
        IsSizeMatch(pass.cellWidth, pass.cellHeight, dib) && SetBrowserItemThumb(item, dib)) {
      if (onItem_) onItem_(index);
      return Step::kDone;
    }
    item->nBlobOffset = -1;
    cache.DropThumbnail(item, TRUE);
  }
  return MakeItem(index, pass.top, pass.cellWidth, pass.cellHeight, held, now);
}

CThumbnailLoader::Step CThumbnailLoader::VisitItem(int32_t index, PassState& pass) {
  ItemLock held(model_);
  if (index >= model_.GetSize()) return Step::kEndPass;
  if (Aborted()) return Step::kAborted;
  BROWSERITEM* item = model_.GetItem(index);
  bool done = false;
  if (GetBrowserItemThumbState(*item) == BrowserThumbState::kHeld) {
    if (Retained(*item, pass.cellWidth, pass.cellHeight)) {
      done = true;
    } else {
      ClearBrowserItemThumb(item);
      if (item->bCounted) {
        item->bCounted = 0;
        model_.AddDone(-1);
      }
      item->nBlobOffset = -1;
      model_.Cache().DropThumbnail(item, TRUE);
    }
  }
  if (!done) {
    // Cached thumbnails are read back near the top: half a page each way,
    // and never less than what the list shows.
    const int32_t top = pass.top;
    const int32_t half = model_.GetPageEstimate() / 2;
    const bool nearTop = index >= top - half && index <= std::max(top + half, model_.GetLastVisibleIndex());
    if (item->nBlobOffset != -1 && !nearTop) return Step::kNext;  // read back when the view comes near
    const bool picture =
        item->nKind == BI_KIND_IMAGE || item->nKind == BI_KIND_VIDEO || (item->dwFlags & BI_FLAG_DOCUMENT);
    if (!picture) {
      if (pass.report && pass.source == VFS_SOURCE_DISK && item->nKind == BI_KIND_FOLDER) {
        const std::string name = item->szName;
        if (SumFolder(index, held) == Step::kAborted) return Step::kAborted;
        index = Refind(model_, index, name);
        if (index < 0) return Step::kNext;
        item = model_.GetItem(index);
      }
    } else if (GetBrowserItemThumbState(*item) == BrowserThumbState::kUnavailable) {
      return Step::kNext;  // never tried again
    } else if (pass.report) {
      return ReadExifOnly(index, held) == Step::kAborted ? Step::kAborted : Step::kNext;
    } else {
      int32_t now = -1;
      const Step step = LoadPicture(index, pass, held, &now);
      if (step != Step::kDone) return step;
      index = now;
      item = model_.GetItem(now);
    }
  }
  if (!item->bCounted) {
    item->bCounted = 1;
    const int32_t doneCount = model_.AddDone(1);
    held.Unlock();
    const int64_t percent = std::clamp<int64_t>(int64_t{doneCount} * 100 / pass.count, 0, 100);
    Post(WM_BROWSER_LOADERPROGRESS, 0, static_cast<LPARAM>(percent));
    model_.CountBuildItem();
    pass.finishedAny = true;
  }
  return Step::kDone;
}

bool CThumbnailLoader::Pass() {
  PassState pass;
  {
    std::lock_guard lock(mutex_);
    pass.cellWidth = cellWidth_;
    pass.cellHeight = cellHeight_;
    pass.report = report_;
  }
  pass.report = pass.report && !model_.GetForceThumbnails();
  pass.count = model_.GetSize();
  auto endOfPass = [&] {
    model_.SignalBuildPass();
    Post(WM_BROWSER_LOADERPROGRESS, 0, kPercentAll);
    if (pass.finishedAny) Post(WM_BROWSER_PASSFINISHED, 0, 0);
    return true;
  };
  if (pass.count <= 0) return endOfPass();
  pass.source = model_.GetSourceType();
  pass.top = std::min(model_.GetTopIndex(), pass.count - 1);
  int32_t k = 0;
  while (k < pass.count) {
    switch (VisitItem((pass.top + k) % pass.count, pass)) {
      case Step::kEndPass:
        return true;
      case Step::kAborted:
        return false;
      case Step::kRestart:
        // The view scrolled: start again at the new top.
        pass.top = std::min(model_.GetTopIndex(), std::max(model_.GetSize() - 1, 0));
        k = 0;
        continue;
      case Step::kDone:
        if (Aborted()) return false;
        break;
      case Step::kNext:
        break;
    }
    ++k;
  }
  return endOfPass();
}
