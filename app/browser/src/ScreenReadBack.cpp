#include "browser/ScreenReadBack.h"

#include <exception>
#include <new>
#include <system_error>

#include "browser/CellGeometry.h"
#include "browser/ThumbnailJobs.h"
#include "browser/WorkInParts.h"
#include "platform/ThreadPriority.h"

namespace browser {

CScreenReadBack::~CScreenReadBack() {
  Finish([](const Record&, Read&) {});
}

void CScreenReadBack::Start(std::shared_ptr<const CThumbnailCache::File> blobFile, uint64_t placeChanges,
                            std::string folder, std::vector<Record> records, ThumbSize cell, size_t threads) {
  Finish([](const Record&, Read&) {});
  if (!blobFile || records.empty()) return;
  blobFile_ = std::move(blobFile);
  placeChanges_ = placeChanges;
  folder_ = std::move(folder);
  records_ = std::move(records);
  read_.assign(records_.size(), Read{});
  done_ = std::make_unique<std::atomic<bool>[]>(records_.size());
  cell_ = cell;
  stop_ = false;
  const size_t parts = std::max<size_t>(threads, 1);
  try {
    // Each part takes every parts-th record from the top, so that the
    // screen fills from its first row whatever ends it.
    running_ = std::make_unique<WorkBeside>(parts, [this, parts](size_t p) { Work(p, parts); });
  } catch (const std::bad_alloc&) {
    // The loader reads them back as it comes to them.
  }
}

void CScreenReadBack::Work(size_t first, size_t step) {
  // Below the opening, as the loader's makers are: it is the opening that
  // the screen waits for last.
  const platform::ScopedThreadPriority priority(platform::ScopedThreadPriority::kBelowNormal);
  // Kept with the thread, which is kept too.
  thread_local std::vector<uint8_t> blob, dib;
  for (size_t i = first; i < records_.size() && !stop_.load(std::memory_order_relaxed); i += step) {
    const Record& record = records_[i];
    Read& read = read_[i];
    try {
      read.found = IThumbnailJobs::LookAtListedFile(folder_ + record.name, &read.modified, &read.size);
      if (CThumbnailCache::ReadBlobFrom(blobFile_.get(), record.blobOffset, record.blobLength, &blob) &&
          thumbcache::DecodeBlobBytes(blob, &dib) && !dib.empty() && IsSizeMatch(cell_, dib) &&
          read.thumb.Set(dib))
        done_[i].store(true, std::memory_order_relaxed);
    } catch (const std::bad_alloc&) {
      return;  // what is left is read back by the loader
    }
  }
}

void CScreenReadBack::Finish(const std::function<void(const Record&, Read&)>& take) {
  if (!running_) return;
  if (!finishWaitsForAll_) stop_ = true;
  try {
    running_->Join();  // after it, every part's writes are seen here
  } catch (...) {
    // A part that failed left its records unread; the others stand.
  }
  running_.reset();
  const std::vector<Record> records = std::move(records_);
  std::vector<Read> read = std::move(read_);
  const std::unique_ptr<std::atomic<bool>[]> done = std::move(done_);
  records_.clear();
  read_.clear();
  blobFile_.reset();
  for (size_t i = 0; i < records.size(); ++i) {
    if (done[i].load(std::memory_order_relaxed)) take(records[i], read[i]);
  }
}

}  // namespace browser
