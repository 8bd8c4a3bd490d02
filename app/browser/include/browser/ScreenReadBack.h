#pragma once
// The first screen of a folder opened over its cached records, read back
// from the cache while the folder is still being listed and settled: the
// records the view shows first are known once they are read, and their
// thumbnails need nothing of the listing. What is read waits here until the
// opening ends, when the model keeps each one whose record is still the
// same; the loader then finds those items holding their thumbnails.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserThumb.h"
#include "browser/CellGeometry.h"
#include "browser/ThumbnailCache.h"
#include "platform/WinTypes.h"

namespace browser {

class WorkBeside;

class CScreenReadBack {
 public:
  struct Record {
    std::string name;
    int32_t index = -1;  // where the record was; looked for there first
    int32_t blobOffset = -1;
    int32_t blobLength = 0;
  };
  // A record read back whole, with what its file looked like beside it.
  struct Read {
    BrowserThumb thumb;
    bool found = false;
    FILETIME modified{};
    uint64_t size = 0;
  };

  CScreenReadBack() = default;
  ~CScreenReadBack();
  CScreenReadBack(const CScreenReadBack&) = delete;
  CScreenReadBack& operator=(const CScreenReadBack&) = delete;

  // Starts reading `records` from `blobFile` on up to `threads` threads,
  // keeping thumbnails made for cells of size `cell` only; each
  // record's file in `folder` is looked at beside it. Anything started
  // before is dropped first.
  void Start(std::shared_ptr<const CThumbnailCache::File> blobFile, uint64_t placeChanges, std::string folder,
             std::vector<Record> records, ThumbSize cell, size_t threads);
  bool Started() const { return running_ != nullptr; }
  // Whether what was read comes from this blob file as it is now.
  bool SameBlobs(const CThumbnailCache::File* blobFile, uint64_t placeChanges) const {
    return blobFile == blobFile_.get() && placeChanges == placeChanges_;
  }
  // Stops what has not begun, waits for what has, and hands every record
  // read whole, in order, to `take`. Nothing is kept afterwards.
  void Finish(const std::function<void(const Record&, Read&)>& take);
  // Whether Finish waits for every record instead of stopping what has not
  // begun (off by default: the opening does not wait for the screen). How
  // many are read before the opening ends depends on the machine's load
  // (the reading runs below the opening's priority); whoever needs every
  // record kept turns this on.
  void SetFinishWaitsForAll(bool waits) { finishWaitsForAll_ = waits; }

 private:
  void Work(size_t first, size_t step);

  std::shared_ptr<const CThumbnailCache::File> blobFile_;
  uint64_t placeChanges_ = 0;
  std::string folder_;
  std::vector<Record> records_;
  std::vector<Read> read_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  ThumbSize cell_;
  std::atomic<bool> stop_{false};
  bool finishWaitsForAll_ = false;
  std::unique_ptr<WorkBeside> running_;
};

}  // namespace browser
