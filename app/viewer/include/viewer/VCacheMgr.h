#pragma once
// The viewer's prefetch: the pictures next to the shown one are decoded on a
// worker thread, so that stepping to them does not wait for the disk and the
// decoder. At most `capacity` decoded pictures are held, oldest evicted
// first. An entry is keyed by the file's path together with its size and
// last-write time, so a file changed on disk is never served stale.
//
// Every operation but the worker's own loop runs on the user-interface
// thread. A picture handed out by Lookup is shared: it stays valid for as
// long as the caller holds it, even when the worker evicts its entry.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "k32Base/k32Base.h"

// Size and last-write time of a file: the part of a cache key that notices
// a file being rewritten under the same name.
struct VCacheStamp {
  uint64_t size = 0;
  uint64_t writeTime = 0;
  bool operator==(const VCacheStamp&) const = default;
};

// One decoded picture; the buffer is freed with the last holder.
class CVCache {
 public:
  CVCache(std::string name, VCacheStamp stamp, HBUF32 picture);
  ~CVCache();
  CVCache(const CVCache&) = delete;
  CVCache& operator=(const CVCache&) = delete;

  const std::string& Name() const { return name_; }
  const VCacheStamp& Stamp() const { return stamp_; }
  HBUF32 Picture() const { return picture_; }

 private:
  std::string name_;
  VCacheStamp stamp_;
  HBUF32 picture_;
};

class CVCacheMgr {
 public:
  // Answers 0 to break off the picture being read.
  using ContinueFn = std::function<int()>;
  // Reads one file for the cache: a picture of a type the viewer shows
  // directly, or null when the file cannot or should not be cached. The
  // continue test is polled while reading.
  using LoadFn = std::function<HBUF32(const std::string& path, const ContinueFn& keepGoing)>;
  // The file's current stamp; false when the file cannot be found.
  using StampFn = std::function<bool(const std::string& path, VCacheStamp* stamp)>;
  // The status bar's prefetch indicator: false busy, true done. Called from
  // the user-interface thread (busy) and from the worker (done).
  using IndicatorFn = std::function<void(bool done)>;

  // Capacity -1 means unlimited. Without a loader or a stamp function the
  // program's own are used (the virtual file system and the image library).
  explicit CVCacheMgr(int capacity, LoadFn load = {}, StampFn stamp = {});
  ~CVCacheMgr();
  CVCacheMgr(const CVCacheMgr&) = delete;
  CVCacheMgr& operator=(const CVCacheMgr&) = delete;

  void SetIndicator(IndicatorFn indicator);

  // Replaces the list of files to read (after the run in progress has
  // ended) and the continue test (null: always go on); with `start`, starts
  // a run over it.
  void SetWanted(const std::vector<std::string>& paths, ContinueFn keepGoing, bool start);
  // Stops and waits for the run in progress, then runs the worker over the
  // wanted list.
  void Start();
  // Asks the worker to end after the file it is reading (the continue test
  // also breaks that read off); with `clear` also empties the cache.
  void Stop(bool clear);
  // Removes the entry of that path (exact comparison), if any.
  void Drop(const std::string& path);
  // Removes every entry.
  void Clear();

  bool IsRunning() const { return running_.load(); }
  // Whether a current picture of the file is held (its stamp still matches).
  bool IsCached(const std::string& path) const;
  // The held picture of the file, or null. The picture stays valid while
  // the returned entry is held.
  std::shared_ptr<const CVCache> Lookup(const std::string& path) const;

  // Waits until no run is in progress.
  void WaitIdle();
  // The names of the held entries, oldest first.
  std::vector<std::string> CachedNames() const;

  // The program's own loader and stamp.
  static HBUF32 LoadPicture(const std::string& path, const ContinueFn& keepGoing);
  static bool FileStamp(const std::string& path, VCacheStamp* stamp);

 private:
  void Run(std::vector<std::string> wanted, ContinueFn keepGoing);
  void JoinWorker();
  std::shared_ptr<const CVCache> Find(const std::string& path, const VCacheStamp* stamp) const;
  void SetIndicatorState(bool done);

  const int capacity_;
  LoadFn load_;
  StampFn stamp_;

  mutable std::mutex entriesLock_;
  std::vector<std::shared_ptr<const CVCache>> entries_;  // oldest first

  std::vector<std::string> wanted_;
  ContinueFn keepGoing_;
  std::atomic<bool> running_{false};
  std::thread worker_;

  std::mutex indicatorLock_;
  IndicatorFn indicator_;
};
