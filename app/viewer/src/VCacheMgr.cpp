/*
 * Reads pictures ahead on one worker thread and hands them out as shared, read-only entries.
 * SetWanted ends the previous run, stores the new list and starts Run, which stamps, loads and
 * stores each file in turn. Entries lie oldest first under entriesLock_, and Lookup serves one
 * only while the file on disk still has the stamp taken before reading. The load and stamp
 * functions can be replaced; the defaults go through the virtual file system.
 */
#include "viewer/VCacheMgr.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "k32Base/k32Palette.h"
#include "k32File/k32File.h"
#include "platform/Files.h"
#include "vfs/VfsManager.h"
#include "vmbBuf/vmbBuf.h"

CVCache::CVCache(std::string name, VCacheStamp stamp, HBUF32 picture)
    : name_(std::move(name)), stamp_(stamp), picture_(picture) {}

// The entry owns its buffer. Entries are held by shared_ptr, so the buffer is freed when the last
// holder lets go, which may be long after eviction.
CVCache::~CVCache() {
  if (picture_) buf32Free(picture_);
}

namespace {

// The reader's continue callback carries the caller's test as its data.
int ContinueReading(int /*percent*/, void* data) {
  const auto* keepGoing = static_cast<const CVCacheMgr::ContinueFn*>(data);
  // An empty function counts as permission to go on; 0 tells the reader to stop.
  return (*keepGoing && !(*keepGoing)()) ? 0 : 1;
}

uint64_t Join(DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; }

}  // namespace

// A negative capacity means no limit, and 0 keeps nothing. Empty functions are replaced by
// LoadPicture and FileStamp.
CVCacheMgr::CVCacheMgr(int capacity, LoadFn load, StampFn stamp)
    : capacity_(capacity),
      load_(load ? std::move(load) : LoadFn(&CVCacheMgr::LoadPicture)),
      stamp_(stamp ? std::move(stamp) : StampFn(&CVCacheMgr::FileStamp)) {}

// Clearing joins the worker, which must have ended before the members it uses are destroyed.
CVCacheMgr::~CVCacheMgr() { Stop(true); }

void CVCacheMgr::SetIndicator(IndicatorFn indicator) {
  std::lock_guard lock(indicatorLock_);
  indicator_ = std::move(indicator);
}

void CVCacheMgr::SetIndicatorState(bool done) {
  std::lock_guard lock(indicatorLock_);
  // The callback runs with indicatorLock_ held, and on the worker thread when a run completes.
  if (indicator_) indicator_(done);
}

void CVCacheMgr::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void CVCacheMgr::WaitIdle() { JoinWorker(); }

void CVCacheMgr::SetWanted(const std::vector<std::string>& paths, ContinueFn keepGoing, bool start) {
  SetIndicatorState(false);
  // The flag has to drop before the join: it makes the worker's continue test fail, so a long read
  // breaks off instead of being waited out.
  running_ = false;
  JoinWorker();
  wanted_ = paths;
  keepGoing_ = std::move(keepGoing);
  if (start) Start();
}

void CVCacheMgr::Start() {
  running_ = false;
  // Assigning to a std::thread that is still joinable ends the program, so the earlier worker is
  // joined even if it finished long ago.
  JoinWorker();
  running_ = true;
  // The worker gets its own copies of the list and the test, and a later Start can run the stored
  // ones again.
  worker_ = std::thread([this, wanted = wanted_, keepGoing = keepGoing_]() mutable {
    Run(std::move(wanted), std::move(keepGoing));
  });
}

// Without clear this only signals and returns at once; with clear it also waits, because Clear
// joins the worker.
void CVCacheMgr::Stop(bool clear) {
  running_ = false;
  if (clear) Clear();
}

void CVCacheMgr::Drop(const std::string& path) {
  // The run under way is waited for, not stopped, so it cannot store the path again after the
  // erase.
  WaitIdle();
  std::lock_guard lock(entriesLock_);
  std::erase_if(entries_, [&](const auto& e) { return e->Name() == path; });
}

void CVCacheMgr::Clear() {
  WaitIdle();
  std::vector<std::shared_ptr<const CVCache>> gone;
  {
    std::lock_guard lock(entriesLock_);
    gone.swap(entries_);
  }
  // Newest first, outside the lock.
  while (!gone.empty()) gone.pop_back();
}

std::shared_ptr<const CVCache> CVCacheMgr::Find(const std::string& path, const VCacheStamp* stamp) const {
  std::lock_guard lock(entriesLock_);
  for (const auto& e : entries_) {
    if (e->Name() != path) continue;
    // A stale entry counts as a miss but stays in the list until a later run replaces it or it is
    // evicted. A null stamp accepts an entry of any age.
    if (stamp && !(e->Stamp() == *stamp)) return nullptr;
    return e;
  }
  return nullptr;
}

bool CVCacheMgr::IsCached(const std::string& path) const { return Lookup(path) != nullptr; }

std::shared_ptr<const CVCache> CVCacheMgr::Lookup(const std::string& path) const {
  VCacheStamp now;
  // A file that can no longer be stamped is a miss, even if its picture is still held.
  if (!stamp_(path, &now)) return nullptr;
  return Find(path, &now);
}

std::vector<std::string> CVCacheMgr::CachedNames() const {
  std::lock_guard lock(entriesLock_);
  std::vector<std::string> names;
  for (const auto& e : entries_) names.push_back(e->Name());
  return names;
}

void CVCacheMgr::Run(std::vector<std::string> wanted, ContinueFn keepGoing) {
  // The load function sees both reasons to stop, the cleared running_ flag and the caller's own
  // test, as a single 0.
  const ContinueFn goOn = [this, &keepGoing] { return running_.load() && (!keepGoing || keepGoing()) ? 1 : 0; };
  bool complete = true;
  for (const std::string& path : wanted) {
    if (!running_) {
      complete = false;
      break;
    }
    // The stamp is taken before reading: a file rewritten while it is read
    // then no longer matches its entry.
    VCacheStamp stamp;
    if (!stamp_(path, &stamp)) continue;
    if (Find(path, &stamp)) {
      // Wanted again: it becomes the newest, so that storing the other
      // neighbour never evicts the picture about to be shown.
      std::lock_guard lock(entriesLock_);
      auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->Name() == path; });
      // The rotation moves the entry to the end and keeps the others in order: with A wanted, {A,
      // B, C} becomes {B, C, A}.
      if (it != entries_.end()) std::rotate(it, it + 1, entries_.end());
      continue;
    }
    HBUF32 picture = load_(path, goOn);
    if (!picture) continue;
    auto entry = std::make_shared<const CVCache>(path, stamp, picture);
    // Declared outside the locked block, so that the buffers of removed entries are freed only
    // after entriesLock_ is released.
    std::vector<std::shared_ptr<const CVCache>> evicted;
    {
      std::lock_guard lock(entriesLock_);
      // A stale entry of the same file goes first.
      for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->Name() == path) {
          evicted.push_back(std::move(*it));
          it = entries_.erase(it);
        } else {
          ++it;
        }
      }
      // Room is made before the new entry goes in: with capacity 3 and {B, E, C} held, B leaves
      // and the new one becomes third.
      while (capacity_ >= 0 && !entries_.empty() && static_cast<int>(entries_.size()) >= capacity_) {
        evicted.push_back(std::move(entries_.front()));
        entries_.erase(entries_.begin());
      }
      if (capacity_ != 0) entries_.push_back(std::move(entry));
    }
  }
  // Files that were skipped or failed to load do not hold back the done report; a stop request
  // does.
  if (complete && running_) SetIndicatorState(true);
  running_ = false;
}

bool CVCacheMgr::FileStamp(const std::string& path, VCacheStamp* stamp) {
  CVfsManager& vfs = CVfsManager::Instance();
  WIN32_FIND_DATAA data{};
  HANDLE find = vfs.FindFirstFile(path, &data);
  if (!find || find == INVALID_HANDLE_VALUE) return false;
  vfs.FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  stamp->size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  stamp->writeTime = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return true;
}

HBUF32 CVCacheMgr::LoadPicture(const std::string& path, const ContinueFn& keepGoing) {
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  if (!vfs.GetRealPath(path, real, 1, TRUE)) return nullptr;
  // The guards below run in reverse order on every return: the palette goes first, then the file
  // data, and the real path is released last.
  struct Release {
    CVfsManager& vfs;
    const std::string& path;
    ~Release() { vfs.ReleaseRealPath(path, FALSE, TRUE); }
  } release{vfs, path};

  HGLOBAL data = kfFileGetFileData(real.c_str(), nullptr);
  if (!data) return nullptr;
  struct DataFree {
    HGLOBAL data;
    ~DataFree() { k32FileFreeFileData(data); }
  } dataFree{data};
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  // Animations, camera RAW development and palette files are left to the
  // embedded viewer's own decoding.
  if (info->dwFormatId == static_cast<DWORD>(KF_FORMAT_GIF) || info->dwFormatId == static_cast<DWORD>(KF_FORMAT_RAW) ||
      info->hPalette)
    return nullptr;

  HPALETTE palette = nullptr;
  DWORD type = 0;
  int stopped = 0;
  HBUF32 picture =
      gfnReadFileToBuffer(data, &palette, &type, &stopped, ContinueReading, reinterpret_cast<INT_PTR>(&keepGoing));
  struct PaletteFree {
    // Held by reference, so the guard deletes whatever handle the variable holds at the end, also
    // after the conversion below has been given its address.
    HPALETTE& palette;
    ~PaletteFree() {
      if (palette) pal32Delete(palette);
    }
  } paletteFree{palette};
  if (!picture) return nullptr;
  // A reader that was stopped may still return a buffer, which must not be cached as a whole
  // picture.
  if (stopped) {
    buf32Free(picture);
    return nullptr;
  }
  // A JPEG picture is kept as it shows: turned as its orientation tag says.
  if (!gfnTurnImage(&picture, gfnGetUprightTurn(data, 0))) {
    buf32Free(picture);
    return nullptr;
  }
  BUFINFO bufInfo{};
  if (!buf32GetInfo(picture, &bufInfo)) {
    buf32Free(picture);
    return nullptr;
  }
  // Types the display cannot take as they are become 8-bit grey or 24-bit
  // colour ahead of time.
  DWORD target = 0;
  // One-bit pictures are tested first and become grey whatever their type; a target left at 0
  // means no conversion.
  if (bufInfo.bitsPerPixel == 1)
    target = IMGTYPE_GREY8;
  else if (type == IMGTYPE_RGB16 || type == IMGTYPE_RGB16B || type == IMGTYPE_RGB48)
    target = IMGTYPE_RGB24;
  if (target && target != type && !gfnConvertDataType(&picture, &palette, type, target)) {
    buf32Free(picture);
    return nullptr;
  }
  return picture;
}
