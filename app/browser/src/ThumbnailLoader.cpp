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
  explicit ItemLock(IThumbnailJobs& model) : model_(model) { Lock(); }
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
  IThumbnailJobs& model_;
  bool held_ = false;
};

namespace {

// The item of that name at `index`, else wherever it went; -1 when gone.
int32_t Refind(IThumbnailJobs& model, int32_t index, const std::string& name) {
  if (index >= 0 && index < model.GetSize() && name == model.GetItem(index)->szName) return index;
  return model.FindItem(name.c_str());
}

}  // namespace

CThumbnailLoader::CThumbnailLoader(IThumbnailJobs& model, Maker maker, ItemProc onItem)
    : model_(model), maker_(std::move(maker)), onItem_(std::move(onItem)) {}

CThumbnailLoader::~CThumbnailLoader() { Stop(); }

void CThumbnailLoader::SetWorkerCount(int count) {
  std::lock_guard lock(mutex_);
  workerSetting_ = std::max(count, 0);
}

int CThumbnailLoader::ResolveWorkerCount(int count) {
  if (count > 0) return count;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(cores - 1, 1);
}

int CThumbnailLoader::GetWorkerCount() {
  std::lock_guard lock(mutex_);
  return workerCount_;
}

bool CThumbnailLoader::Start() {
  if (thread_.joinable()) return true;
  int count = 0;
  {
    std::lock_guard lock(mutex_);
    quit_ = abort_ = work_ = idle_ = ended_ = false;
    paused_ = true;
    jobs_.clear();
    making_ = 0;
    count = ResolveWorkerCount(workerSetting_);
    workersAlive_ = workerCount_ = count;
  }
  workers_.clear();
  for (int i = 0; i < count; ++i) workers_.emplace_back([this] { WorkerRun(); });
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
  jobsCv_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
  std::lock_guard lock(mutex_);
  workerCount_ = 0;
}

bool CThumbnailLoader::Stop(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  quit_ = abort_ = true;
  ++stops_;
  cv_.notify_all();
  jobsCv_.notify_all();
  if (!thread_.joinable()) return true;
  // The loader ends once its makers are done with their files.
  if (leftInFile_ || !cv_.wait_for(lock, limit, [this] { return ended_ && workersAlive_ == 0; })) {
    thread_.detach();
    for (auto& worker : workers_) worker.detach();
    workers_.clear();
    workerCount_ = 0;
    return false;
  }
  workerCount_ = 0;
  lock.unlock();
  thread_.join();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  return true;
}

void CThumbnailLoader::SetCellSize(ThumbSize cell) {
  std::lock_guard lock(mutex_);
  cell_ = cell;
}

ThumbSize CThumbnailLoader::GetCellSize() {
  std::lock_guard lock(mutex_);
  return cell_;
}

void CThumbnailLoader::SetReportMode(bool report) {
  std::lock_guard lock(mutex_);
  report_ = report;
}

bool CThumbnailLoader::ReportMode() {
  std::lock_guard lock(mutex_);
  return report_;
}

void CThumbnailLoader::Wake() {
  {
    std::lock_guard lock(mutex_);
    abort_ = false;
    work_ = true;
    paused_ = false;
  }
  cv_.notify_all();
}

void CThumbnailLoader::ViewGrew() {
  {
    std::lock_guard lock(mutex_);
    if (paused_ || quit_ || !thread_.joinable()) return;
    work_ = true;
  }
  cv_.notify_all();
}

void CThumbnailLoader::Pause() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  work_ = false;
  paused_ = true;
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
  paused_ = true;
  if (idle_) return true;
  abort_ = true;
  ++stops_;
  cv_.notify_all();
  // A worker already left inside its file is not waited for again.
  if (leftInFile_) return false;
  if (cv_.wait_for(lock, limit, [this] { return idle_ || quit_; })) return true;
  leftInFile_ = inFile_ || making_ > 0;
  return false;
}

bool CThumbnailLoader::HasEnded() {
  std::lock_guard lock(mutex_);
  return ended_ && workersAlive_ == 0;
}

uint64_t CThumbnailLoader::EnterFile() {
  std::lock_guard lock(mutex_);
  inFile_ = true;
  return stops_;
}

bool CThumbnailLoader::LeaveFile(uint64_t entered) {
  std::lock_guard lock(mutex_);
  inFile_ = false;
  if (making_ == 0) leftInFile_ = false;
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
    Abandon();
    std::lock_guard lock(mutex_);
    abort_ = false;
  }
  std::lock_guard lock(mutex_);
  idle_ = ended_ = true;
  cv_.notify_all();
}

bool CThumbnailLoader::Retained(const BROWSERITEM& item, ThumbSize cell) const {
  const std::span<const uint8_t> dib = item.thumb.Bytes();
  if (dib.size() < kDibHeaderSize) return false;
  const int width = static_cast<int32_t>(platform::LoadLE32(dib.data() + kDibWidthOffset));
  const int height = std::abs(static_cast<int32_t>(platform::LoadLE32(dib.data() + kDibHeightOffset)));
  return std::abs(width - cell.width) < kRetainSlack || std::abs(height - cell.height) < kRetainSlack;
}

bool CThumbnailLoader::SourceThumbnail(const std::string& path, int source, ThumbSize cell, Made* made) {
  int width = 0, height = 0;
  DWORD size = 0;
  CVfsManager& vfs = CVfsManager::Instance();
  const Made before = *made;
  if (source == VFS_SOURCE_CATALOG) {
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
  if (info.width == cell.width || info.height == cell.height) {
    made->dib = std::move(dib);
    return true;
  }
  const ThumbSize fit = FitToCell({info.width, info.height}, cell);
  return CThumbnailMaker::ResampleDib(dib, fit.width, fit.height, &made->dib);
}

CThumbnailLoader::Step CThumbnailLoader::ReadExifOnly(int32_t index, ItemLock& held) {
  BROWSERITEM* item = model_.GetItem(index);
  if (item->bExifRead || !exifReader_) return Step::kNext;
  const std::string name = item->szName;
  const std::string path =
      (item->dwFlags & BI_FLAG_SHORTCUT) ? std::string(item->szTarget.c_str()) : model_.GetFolderPath() + name;
  Made made;
  made.flags = item->dwFlags;
  made.kind = item->nKind;
  made.taken = item->ftTaken;
  made.voiceNote = item->szVoiceNote.c_str();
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

CThumbnailLoader::Step CThumbnailLoader::MakeItem(int32_t index, const PassState& pass, ItemLock& held) {
  BROWSERITEM* item = model_.GetItem(index);
  auto job = std::make_unique<Job>();
  job->index = index;
  job->name = item->szName;
  job->path = (item->dwFlags & BI_FLAG_SHORTCUT) ? std::string(item->szTarget.c_str()) : model_.GetFolderPath() + job->name;
  // The maker's copy needs none of the item's thumbnail bytes.
  job->snapshot = CopyBrowserItemFacts(item);
  job->source = pass.source;
  job->pack = pass.source == VFS_SOURCE_DISK && model_.IsCacheEnabled();
  job->cell = pass.cell;
  job->made.flags = item->dwFlags;
  job->made.kind = item->nKind;
  job->made.taken = item->ftTaken;
  job->made.voiceNote = item->szVoiceNote.c_str();
  held.Unlock();  // the item mutex is free while the thumbnail is made
  {
    std::lock_guard lock(mutex_);
    job->stops = stops_;
    jobs_.push_back(std::move(job));
    // Read-backs handed out before it and not announced yet start with it.
    if (unannounced_ > 0) {
      unannounced_ = 0;
      jobsCv_.notify_all();
      return Step::kHanded;
    }
  }
  jobsCv_.notify_one();
  return Step::kHanded;
}

void CThumbnailLoader::Make(Job& job) {
  Made& made = job.made;
  if (job.readBack) {
    if (job.look) job.found = IThumbnailJobs::LookAtListedFile(job.path, &job.modified, &job.size);
    job.ok = CThumbnailCache::ReadBlobFrom(job.blobFile.get(), job.blobOffset, job.blobLength, &job.blob) &&
             thumbcache::DecodeBlobBytes(job.blob, &made.dib) && !made.dib.empty() &&
             IsSizeMatch(job.cell, made.dib);
    job.blobFile.reset();
    if (job.ok) job.thumb.Set(made.dib);
    return;
  }
  auto& vfs = CVfsManager::Instance();
  job.fromSource = job.source > VFS_SOURCE_DISK &&
                   SourceThumbnail(job.path, job.source, job.cell, &made);
  job.ok = job.fromSource;
  if (job.fromSource) return;
  // A file that is not on disk is read from its original or from a copy
  // made for the purpose.
  std::string local = job.path;
  bool materialised = false;
  if (job.source > VFS_SOURCE_DISK && access(job.path.c_str(), R_OK) != 0) {
    std::string original;
    if (vfs.GetOriginalPath(job.path, original) && access(original.c_str(), R_OK) == 0) {
      local = original;
    } else {
      materialised = vfs.GetRealPath(job.path, local) != FALSE;
      job.readable = materialised && access(local.c_str(), R_OK) == 0;
    }
  }
  if (job.readable) {
    // An item that never gives a thumbnail is not made again.
    job.ok = maker_ && job.snapshot.thumb.State() != BrowserThumbState::kUnavailable &&
             maker_(job.snapshot, local, job.cell, [this] { return Aborted(); }, &made);
  }
  if (materialised) vfs.ReleaseRealPath(job.path, FALSE, FALSE);
  // Compressing for the cache is most of what storing costs: it is done
  // here, on every core, rather than by the loader for each item in turn.
  if (job.ok && job.pack && !made.dib.empty() && !thumbcache::CompressBlob(made.dib, &job.packed)) job.packed.clear();
  if (job.ok && !made.dib.empty()) job.thumb.Set(made.dib);
}

bool CThumbnailLoader::TakeThumb(BROWSERITEM* item, Job& job) {
  if (!job.thumb.Held()) return SetBrowserItemThumb(item, job.made.dib);
  item->thumb = std::move(job.thumb);
  return true;
}

void CThumbnailLoader::WorkerRun() {
  const platform::ScopedThreadPriority priority(platform::ScopedThreadPriority::kBelowNormal);
  std::unique_lock lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    jobsCv_.wait(lock, [&] {
      if (quit_) return true;
      for (auto& waiting : jobs_) {
        if (waiting->state == Job::State::kWaiting) {
          job = waiting.get();
          return true;
        }
      }
      return false;
    });
    if (!job) break;  // stopping
    job->state = Job::State::kMaking;
    ++making_;
    lock.unlock();
    Make(*job);
    lock.lock();
    job->state = Job::State::kMade;
    if (--making_ == 0 && !inFile_) leftInFile_ = false;
    cv_.notify_all();
  }
  --workersAlive_;
  cv_.notify_all();
}

bool CThumbnailLoader::IsHanded(const char* name) {
  std::lock_guard lock(mutex_);
  for (const auto& job : jobs_) {
    if (job->name == name) return true;
  }
  return false;
}

void CThumbnailLoader::DropWaiting() {
  std::lock_guard lock(mutex_);
  unannounced_ = 0;
  std::erase_if(jobs_, [](const std::unique_ptr<Job>& job) { return job->state == Job::State::kWaiting; });
}

void CThumbnailLoader::Abandon() {
  std::unique_lock lock(mutex_);
  unannounced_ = 0;
  std::erase_if(jobs_, [](const std::unique_ptr<Job>& job) { return job->state == Job::State::kWaiting; });
  // The makers see the abort flag within one file.
  cv_.wait(lock, [this] { return making_ == 0; });
  jobs_.clear();
}

size_t CThumbnailLoader::OutWeight() const {
  // A read-back holds a thumbnail packed and unpacked (some 40 KB), a
  // picture's job at times a whole decoded picture: read-backs go out eight
  // times as many, so that the makers need not wait for the loader to
  // store a short run of them before it hands out the next (a first screen
  // is hundreds of read-backs, each about as long as waking a maker).
  constexpr size_t kReadBacksPerPicture = 8;
  size_t pictures = 0, readBacks = 0;
  for (const auto& job : jobs_) ++(job->readBack ? readBacks : pictures);
  // Any job out weighs: a weight of 0 is none out.
  return pictures + (readBacks + kReadBacksPerPicture - 1) / kReadBacksPerPicture;
}

CThumbnailLoader::Step CThumbnailLoader::Collect(PassState& pass, size_t ahead) {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      if (jobs_.empty()) return Step::kDone;
      if (jobs_.front()->state != Job::State::kMade) {
        if (OutWeight() <= ahead) return Step::kDone;
        if (unannounced_ > 0) {
          unannounced_ = 0;
          jobsCv_.notify_all();
        }
        cv_.wait(lock, [this] { return abort_ || quit_ || jobs_.front()->state == Job::State::kMade; });
        if (abort_ || quit_) return Step::kAborted;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const Step step = Store(*job, pass);
    if (step == Step::kAborted || step == Step::kRestart) return step;
  }
}

CThumbnailLoader::Step CThumbnailLoader::Store(Job& job, PassState& pass) {
  {
    // What was made is dropped when the loader was asked to stop or pause
    // meanwhile, even if it was woken again since: the folder or the file
    // may have changed while a caller that did not wait for it went on.
    std::lock_guard lock(mutex_);
    if (abort_ || quit_ || stops_ != job.stops) return Step::kAborted;
  }
  if (job.readBack) return StoreReadBack(job, pass);
  ItemLock held(model_);
  const int32_t now = Refind(model_, job.index, job.name);
  if (now < 0) return Step::kNext;
  BROWSERITEM* item = model_.GetItem(now);
  const Made& made = job.made;
  // Failed for now: done without a thumbnail, tried again in the next pass.
  if (job.readable && job.ok) {
    if (made.kind == BI_KIND_IMAGE && made.width > 0) {
      item->nWidth = made.width;
      item->nHeight = made.height;
      item->nBitCount = made.bitCount;
    }
    const bool newVoiceNote = (made.flags & BI_FLAG_VOICE_NOTE) && !(item->dwFlags & BI_FLAG_VOICE_NOTE);
    item->nKind = made.kind;
    item->dwFlags = made.flags;
    if (made.flags & BI_FLAG_TAKEN_VALID) item->ftTaken = made.taken;
    item->szVoiceNote = made.voiceNote;
    if (made.dib.empty()) {
      ClearBrowserItemThumb(item, BrowserThumbState::kUnavailable);
    } else {
      TakeThumb(item, job);  // tried again in the next pass when it fails
    }
    // What the maker packed is the item's thumbnail only when it was taken
    // as it came.
    const bool packedFits = !job.packed.empty() && item->thumb.Held() && item->thumb.Bytes().size() == made.dib.size();
    if (!job.fromSource) model_.StoreInCache(now, job.cell, packedFits ? &job.packed : nullptr);
    if (onItem_) onItem_(now);
    // Far from the view only the cache keeps it, as trimming would leave it:
    // a large folder never holds all its thumbnails in memory.
    // Its byte count stays: the preview tells a new thumbnail by it.
    if (GetBrowserItemThumbState(*item) == BrowserThumbState::kHeld && item->nBlobOffset != -1 &&
        !model_.IsInKeepWindow(now)) {
      item->thumb.Release();
    }
    // The main window refreshes so that the picture's sound file is hidden.
    if (newVoiceNote) Post(WM_BROWSER_FOLDERCHANGED, kRefreshVoiceNote, 0);
  }
  Count(now, pass, held);
  if (ViewTop() != pass.top) return Step::kRestart;
  return Step::kDone;
}

CThumbnailLoader::Step CThumbnailLoader::LoadPicture(int32_t index, PassState& pass, ItemLock& held) {
  CThumbnailCache& cache = model_.Cache();
  BROWSERITEM* item = model_.GetItem(index);
  if (pass.source == VFS_SOURCE_SEARCH || pass.source == VFS_SOURCE_ALBUM) {
    // Results keep their thumbnails with their own folders.
    if (model_.ReadFromOwnFolderCache(index, pass.cell)) {
      if (onItem_) onItem_(index);
      return Step::kDone;
    }
    item->nBlobOffset = -1;
    ClearBrowserItemThumb(item);
  }
  if (item->nBlobOffset != -1 && pass.source != VFS_SOURCE_CATALOG) {
    if (ReadBackItem(index, pass, held) == Step::kHanded) return Step::kHanded;
    std::vector<uint8_t> dib;
    if (cache.ReadThumbnail(item->nBlobOffset, &dib) && !dib.empty() &&
        IsSizeMatch(pass.cell, dib) && SetBrowserItemThumb(item, dib)) {
      if (onItem_) onItem_(index);
      return Step::kDone;
    }
    item->nBlobOffset = -1;
    cache.DropThumbnail(item, TRUE);
  }
  return MakeItem(index, pass, held);
}

CThumbnailLoader::Step CThumbnailLoader::ReadBackItem(int32_t index, PassState& pass, ItemLock& held) {
  const BROWSERITEM* item = model_.GetItem(index);
  const CThumbnailCache& cache = model_.Cache();
  auto job = std::make_unique<Job>();
  job->blobFile = cache.BlobFile();
  if (!job->blobFile) {
    CheckListed(index, pass);
    return Step::kNext;
  }
  job->blobOffset = item->nBlobOffset;
  job->blobLength = item->nBlobLength;
  job->placeChanges = cache.BlobPlaceChanges();
  job->readBack = true;
  job->index = index;
  job->name = item->szName;
  job->look = model_.IsListedUnchecked(index);
  if (job->look) job->path = model_.GetFolderPath() + job->name;
  job->cell = pass.cell;
  held.Unlock();
  // Unpacking takes about as long as waking a maker, and a woken maker can
  // take the loader's core: the makers are woken for a run of read-backs
  // (one each), and for a shorter run when it ends.
  std::lock_guard lock(mutex_);
  job->stops = stops_;
  jobs_.push_back(std::move(job));
  if (++unannounced_ >= std::max(workerCount_, 1)) {
    unannounced_ = 0;
    jobsCv_.notify_all();
  }
  return Step::kHanded;
}

void CThumbnailLoader::AnnounceJobs() {
  std::lock_guard lock(mutex_);
  if (unannounced_ == 0) return;
  unannounced_ = 0;
  jobsCv_.notify_all();
}

CThumbnailLoader::Step CThumbnailLoader::StoreReadBack(Job& job, PassState& pass) {
  ItemLock held(model_);
  const int32_t now = Refind(model_, job.index, job.name);
  if (now < 0) return Step::kNext;
  // A file changed since its record is made again.
  if (job.look && model_.ApplyListedLook(now, job.found, job.modified, job.size)) {
    NoteChangedListing(now, pass);
    return MakeItem(now, pass, held);
  }
  BROWSERITEM* item = model_.GetItem(now);
  // Whatever changed the item since it was handed out went through a pause,
  // which dropped this job; but storing other thumbnails may have moved its
  // blob meanwhile, and then what the maker read is not its own.
  const bool placeKept = job.placeChanges == model_.Cache().BlobPlaceChanges();
  bool shown = placeKept && job.ok && TakeThumb(item, job);
  if (!shown && item->nBlobOffset != -1) {
    // Damaged as read in one call: read the other way, as the loader does
    // when that call fails, else made again.
    std::vector<uint8_t> dib;
    CThumbnailCache& cache = model_.Cache();
    shown = cache.ReadThumbnail(item->nBlobOffset, &dib) && !dib.empty() &&
            IsSizeMatch(pass.cell, dib) && SetBrowserItemThumb(item, dib);
    if (!shown) {
      item->nBlobOffset = -1;
      cache.DropThumbnail(item, TRUE);
      return MakeItem(now, pass, held);
    }
  }
  if (!shown) return MakeItem(now, pass, held);
  if (onItem_) onItem_(now);
  Count(now, pass, held);
  if (ViewTop() != pass.top) return Step::kRestart;
  return Step::kDone;
}

CThumbnailLoader::Step CThumbnailLoader::VisitItem(int32_t index, PassState& pass) {
  ItemLock held(model_);
  if (index >= model_.GetSize()) return Step::kEndPass;
  if (Aborted()) return Step::kAborted;
  BROWSERITEM* item = model_.GetItem(index);
  // A maker has it already: it is counted when it comes back.
  if (IsHanded(item->szName)) return Step::kNext;
  // Cached thumbnails are read back near the top: half a page each way,
  // and never less than what the list shows.
  const int32_t top = pass.top;
  const int32_t half = model_.GetPageEstimate() / 2;
  const bool nearTop = index >= top - half && index <= std::max(top + half, model_.GetLastVisibleIndex());
  const bool picture = BrowserItemShowsPicture(*item);
  // A file listed by name only is compared with its records before its
  // thumbnail is kept or read back: a changed one is made again, and the
  // main window lists the folder again once, for the order of its sort.
  // One whose thumbnail is read back is looked at by the maker reading it.
  const bool readBack = nearTop && picture && !pass.report && item->nBlobOffset != -1 &&
                        GetBrowserItemThumbState(*item) == BrowserThumbState::kNone;
  if (!readBack) CheckListed(index, pass);
  bool done = false;
  if (GetBrowserItemThumbState(*item) == BrowserThumbState::kHeld) {
    if (Retained(*item, pass.cell)) {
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
    if (item->nBlobOffset != -1 && !nearTop) return Step::kNext;  // read back when the view comes near
    if (!picture) {
      if (pass.report && pass.source == VFS_SOURCE_DISK && item->nKind == BI_KIND_FOLDER) {
        const std::string name = item->szName;
        if (SumFolder(index, held) == Step::kAborted) return Step::kAborted;
        index = Refind(model_, index, name);
        if (index < 0) return Step::kNext;
      }
    } else if (GetBrowserItemThumbState(*item) == BrowserThumbState::kUnavailable) {
      return Step::kNext;  // never tried again
    } else if (pass.report) {
      return ReadExifOnly(index, held) == Step::kAborted ? Step::kAborted : Step::kNext;
    } else {
      const Step step = LoadPicture(index, pass, held);
      if (step != Step::kDone) return step;
    }
  }
  Count(index, pass, held);
  return Step::kDone;
}

bool CThumbnailLoader::CheckListed(int32_t index, PassState& pass) {
  if (!model_.CheckListedFile(index)) return false;
  NoteChangedListing(index, pass);
  return true;
}

void CThumbnailLoader::NoteChangedListing(int32_t index, PassState& pass) {
  if (onItem_) onItem_(index);
  if (!pass.listingChanged) Post(WM_BROWSER_FOLDERCHANGED, 0, 0);
  pass.listingChanged = true;
}

int32_t CThumbnailLoader::ViewTop() {
  return std::min(model_.GetTopIndex(), std::max(model_.GetSize() - 1, 0));
}

void CThumbnailLoader::Count(int32_t index, PassState& pass, ItemLock& held) {
  BROWSERITEM* item = model_.GetItem(index);
  if (item->bCounted) return;
  item->bCounted = 1;
  const int32_t doneCount = model_.AddDone(1);
  held.Unlock();
  const int64_t percent = std::clamp<int64_t>(int64_t{doneCount} * 100 / std::max(pass.count, 1), 0, 100);
  Post(WM_BROWSER_LOADERPROGRESS, 0, static_cast<LPARAM>(percent));
  model_.CountBuildItem();
  pass.finishedAny = true;
}

bool CThumbnailLoader::Pass() {
  PassState pass;
  size_t ahead = 0;
  {
    std::lock_guard lock(mutex_);
    pass.cell = cell_;
    pass.report = report_;
    // Two files a maker handed out ahead of the one stored next keep every
    // maker busy while a slow file holds the head of the queue.
    ahead = static_cast<size_t>(std::max(workerCount_, 1)) * 2;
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
  pass.top = ViewTop();
  auto restart = [&] {
    // The view scrolled: start again at the new top, before the files
    // handed out for the old one that no maker has begun.
    DropWaiting();
    pass.top = ViewTop();
  };
  int32_t k = 0;
  for (;;) {
    while (k < pass.count) {
      // What the makers finished is stored first; with the queue full the
      // loader waits for its head.
      const Step collected = Collect(pass, ahead - 1);
      if (collected == Step::kAborted) return false;
      if (collected == Step::kRestart) {
        restart();
        k = 0;
        continue;
      }
      const Step visited = VisitItem((pass.top + k) % pass.count, pass);
      if (visited != Step::kHanded) AnnounceJobs();
      switch (visited) {
        case Step::kEndPass: {
          // The list shrank under the pass: what is out is still stored.
          Step left;
          while ((left = Collect(pass, 0)) == Step::kRestart) {
          }
          return left != Step::kAborted;
        }
        case Step::kAborted:
          return false;
        case Step::kRestart:
          restart();
          k = 0;
          continue;
        case Step::kDone:
          if (Aborted()) return false;
          break;
        case Step::kNext:
        case Step::kHanded:
          break;
      }
      ++k;
    }
    const Step last = Collect(pass, 0);
    if (last == Step::kAborted) return false;
    if (last != Step::kRestart) break;
    restart();
    k = 0;
  }
  return endOfPass();
}
