// Whole-picture arrays of libjpeg objects in blocks kept between pictures.

#include "JpegArrayMemory.h"

#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <jerror.h>

namespace k32file {

// One whole-picture array as libjpeg asked for it. The control record and
// its row pointers live in libjpeg's own image pool; the rows live in one of
// our blocks.
struct JpegArrayMemory::Array {
  Array* next;
  JSAMPROW* sampleRows;   // sample arrays, once realized
  JBLOCKROW* blockRows;   // coefficient arrays, once realized
  size_t rowBytes;
  JDIMENSION rowCount;
  JDIMENSION maxAccess;
  JDIMENSION firstUndefined;  // rows from here on were never written
  bool preZero;
  bool samples;
};

namespace {

// libjpeg's SIMD code reads and writes whole vectors: rows start on this
// boundary and sample rows are padded to this many samples, as libjpeg's
// own manager does.
constexpr size_t kRowAlign = 64;
// libjpeg's limit for one allocation, which bounds one row.
constexpr size_t kMaxRowBytes = 1000000000;
// Blocks are made in whole steps of this size so that pictures of slightly
// different sizes share them.
constexpr size_t kBlockStep = size_t{1} << 20;

size_t RoundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

// The blocks kept between pictures, for every thread. Oldest first; the
// oldest go when the cap is passed.
class BlockCache {
 public:
  using Block = JpegArrayMemory::Block;

  // Giving back never allocates: libjpeg calls it on its way out of errors.
  BlockCache() { kept_.reserve(JpegArrayMemory::kKeptLimit / kBlockStep); }

  // A block of at least `bytes`: the smallest kept one that is large enough,
  // else a new one. Empty when the system has no memory for it. With
  // `mayWait`, first waits while the blocks lent and this one would pass
  // the lending cap (and something is lent).
  Block Take(size_t bytes, bool mayWait) {
    {
      std::unique_lock lock(mutex_);
      if (mayWait) {
        returned_.wait(lock, [&] {
          return lentBytes_ == 0 || lentBytes_ + RoundUp(bytes, kBlockStep) <= lentLimit_;
        });
      }
      size_t best = kept_.size();
      for (size_t i = 0; i < kept_.size(); ++i)
        if (kept_[i].size >= bytes && (best == kept_.size() || kept_[i].size < kept_[best].size))
          best = i;
      if (best < kept_.size()) {
        const Block b = kept_[best];
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
        keptBytes_ -= b.size;
        lentBytes_ += b.size;
        return b;
      }
      // Counted as lent before the mapping, so that other threads see it.
      lentBytes_ += RoundUp(bytes, kBlockStep);
    }
    const size_t size = RoundUp(bytes, kBlockStep);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::lock_guard lock(mutex_);
      lentBytes_ -= size;
      returned_.notify_all();
      return {};
    }
    return {p, size};
  }

  // Keeps the block for the next picture, within the cap. Its pages stay in
  // place: marking them free for the system (MADV_FREE) would make every
  // page fault again on some virtual machines, which is the cost saved here.
  void Give(Block b) {
    if (!b.data) return;
    std::lock_guard lock(mutex_);
    lentBytes_ -= b.size;
    returned_.notify_all();
    if (b.size > JpegArrayMemory::kKeptLimit) {
      ::munmap(b.data, b.size);
      return;
    }
    // The oldest make room. Kept blocks are whole steps and at most the cap
    // together, so the list never outgrows what it reserved.
    while (!kept_.empty() && keptBytes_ + b.size > JpegArrayMemory::kKeptLimit) {
      ::munmap(kept_.front().data, kept_.front().size);
      keptBytes_ -= kept_.front().size;
      kept_.erase(kept_.begin());
    }
    kept_.push_back(b);
    keptBytes_ += b.size;
  }

  size_t KeptBytes() {
    std::lock_guard lock(mutex_);
    return keptBytes_;
  }
  size_t LentBytes() {
    std::lock_guard lock(mutex_);
    return lentBytes_;
  }
  size_t SetLentLimit(size_t bytes) {
    std::lock_guard lock(mutex_);
    const size_t before = lentLimit_;
    lentLimit_ = bytes;
    returned_.notify_all();
    return before;
  }

  void ReleaseAll() {
    std::lock_guard lock(mutex_);
    for (const Block& d : kept_) ::munmap(d.data, d.size);
    kept_.clear();
    keptBytes_ = 0;
  }

 private:
  std::mutex mutex_;
  std::vector<Block> kept_;
  size_t keptBytes_ = 0;
  size_t lentBytes_ = 0;
  size_t lentLimit_ = JpegArrayMemory::kLentLimit;
  std::condition_variable returned_;
};

// Blocks the pictures of this thread hold: a thread that holds any never
// waits for others (two pictures of one thread, a copy between two JPEG
// objects, would otherwise wait for themselves).
thread_local long tHeldBlocks = 0;

// Never destroyed, so that a decoder still running on another thread while
// the process ends finds it; the system takes the blocks back at exit.
BlockCache& Cache() {
  static BlockCache* cache = new BlockCache;
  return *cache;
}

// libjpeg's own manager finds its state through cinfo->mem: it points there
// for the length of one call, and back to ours afterwards (also when the
// call fails and throws).
class InnerCall {
 public:
  InnerCall(j_common_ptr cinfo, jpeg_memory_mgr* inner) : cinfo_(cinfo), ours_(cinfo->mem) {
    cinfo->mem = inner;
  }
  ~InnerCall() { cinfo_->mem = ours_; }
  InnerCall(const InnerCall&) = delete;
  InnerCall& operator=(const InnerCall&) = delete;

 private:
  j_common_ptr cinfo_;
  jpeg_memory_mgr* ours_;
};

}  // namespace

JpegArrayMemory::~JpegArrayMemory() { GiveBack(); }

void JpegArrayMemory::Attach(j_common_ptr cinfo) {
  blocks_.reserve(kBlocksReserved);
  inner_ = cinfo->mem;
  manager_.pub = *inner_;
  manager_.owner = this;
  jpeg_memory_mgr& m = manager_.pub;
  m.alloc_small = AllocSmall;
  m.alloc_large = AllocLarge;
  m.alloc_sarray = AllocSamples;
  m.alloc_barray = AllocBlocks;
  m.request_virt_sarray = RequestSamples;
  m.request_virt_barray = RequestBlocks;
  m.realize_virt_arrays = RealizeAll;
  m.access_virt_sarray = AccessSamples;
  m.access_virt_barray = AccessBlocks;
  m.free_pool = FreePool;
  m.self_destruct = SelfDestruct;
  cinfo->mem = &manager_.pub;
}

size_t JpegArrayMemory::KeptBytes() { return Cache().KeptBytes(); }
size_t JpegArrayMemory::LentBytes() { return Cache().LentBytes(); }
void JpegArrayMemory::ReleaseKept() { Cache().ReleaseAll(); }
size_t JpegArrayMemory::SetLentLimit(size_t bytes) { return Cache().SetLentLimit(bytes); }

JpegArrayMemory& JpegArrayMemory::Of(j_common_ptr cinfo) {
  return *reinterpret_cast<Manager*>(cinfo->mem)->owner;
}

JpegArrayMemory::Array* JpegArrayMemory::Request(j_common_ptr cinfo, int poolId, bool preZero,
                                                 bool samples, size_t rowBytes, JDIMENSION rows,
                                                 JDIMENSION maxAccess) {
  // Whole-picture arrays last as long as the picture, as in libjpeg.
  if (poolId != JPOOL_IMAGE) ERREXIT1(cinfo, JERR_BAD_POOL_ID, poolId);
  if (rowBytes > kMaxRowBytes) ERREXIT(cinfo, JERR_WIDTH_OVERFLOW);
  void* mem;
  {
    InnerCall call(cinfo, inner_);
    mem = inner_->alloc_small(cinfo, JPOOL_IMAGE, sizeof(Array));
  }
  auto* a = static_cast<Array*>(mem);
  *a = Array{arrays_, nullptr, nullptr, rowBytes, rows, maxAccess, 0, preZero, samples};
  arrays_ = a;
  return a;
}

void JpegArrayMemory::Realize(j_common_ptr cinfo) {
  size_t total = 0;
  for (const Array* a = arrays_; a; a = a->next) {
    if (a->sampleRows || a->blockRows || a->rowCount == 0) continue;
    const size_t bytes = RoundUp(a->rowBytes * a->rowCount, kRowAlign);
    if (bytes > SIZE_MAX - total) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 11);
    total += bytes;
  }
  if (total == 0) return;
  // libjpeg would move what passes the object's memory limit to a backing
  // file, which this build of it cannot make.
  const long limit = manager_.pub.max_memory_to_use;
  if (limit > 0 && total > static_cast<size_t>(limit)) ERREXIT(cinfo, JERR_NO_BACKING_STORE);
  if (blocks_.size() == blocks_.capacity()) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 13);
  // Only the first arrays of a thread's pictures wait for others to give
  // theirs back.
  const Block block = Cache().Take(total, blocks_.empty() && tHeldBlocks <= 0);
  if (!block.data) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 12);
  blocks_.push_back(block);
  ++tHeldBlocks;
  auto* at = static_cast<uint8_t*>(block.data);
  for (Array* a = arrays_; a; a = a->next) {
    if (a->sampleRows || a->blockRows || a->rowCount == 0) continue;
    void* rows;
    {
      InnerCall call(cinfo, inner_);
      rows = inner_->alloc_small(cinfo, JPOOL_IMAGE, sizeof(void*) * a->rowCount);
    }
    if (a->samples) {
      a->sampleRows = static_cast<JSAMPROW*>(rows);
      for (JDIMENSION r = 0; r < a->rowCount; ++r)
        a->sampleRows[r] = reinterpret_cast<JSAMPROW>(at + a->rowBytes * r);
    } else {
      a->blockRows = static_cast<JBLOCKROW*>(rows);
      for (JDIMENSION r = 0; r < a->rowCount; ++r)
        a->blockRows[r] = reinterpret_cast<JBLOCKROW>(at + a->rowBytes * r);
    }
    a->firstUndefined = 0;
    at += RoundUp(a->rowBytes * a->rowCount, kRowAlign);
  }
}

void** JpegArrayMemory::Access(j_common_ptr cinfo, Array* a, JDIMENSION start, JDIMENSION count,
                               bool writable) {
  const uint64_t end = uint64_t{start} + count;
  const bool realized = a->samples ? a->sampleRows != nullptr : a->blockRows != nullptr;
  if (end > a->rowCount || count > a->maxAccess || !realized)
    ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  // Rows are defined in order: a writer may not skip any, a reader may look
  // ahead only into rows that start as zeros.
  if (a->firstUndefined < end) {
    JDIMENSION from = a->firstUndefined;
    if (from < start) {
      if (writable) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
      from = start;
    }
    if (writable) a->firstUndefined = static_cast<JDIMENSION>(end);
    if (a->preZero) {
      for (JDIMENSION r = from; r < end; ++r)
        std::memset(a->samples ? static_cast<void*>(a->sampleRows[r]) : static_cast<void*>(a->blockRows[r]), 0,
                    a->rowBytes);
    } else if (!writable) {
      ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    }
  }
  return a->samples ? reinterpret_cast<void**>(a->sampleRows + start)
                    : reinterpret_cast<void**>(a->blockRows + start);
}

void JpegArrayMemory::GiveBack() {
  for (const Block& b : blocks_) Cache().Give(b);
  tHeldBlocks -= static_cast<long>(blocks_.size());
  blocks_.clear();
  arrays_ = nullptr;
}

jvirt_sarray_ptr JpegArrayMemory::RequestSamples(j_common_ptr cinfo, int poolId, boolean preZero,
                                                 JDIMENSION samplesPerRow, JDIMENSION rows,
                                                 JDIMENSION maxAccess) {
  const size_t rowBytes = RoundUp(size_t{samplesPerRow}, kRowAlign) * sizeof(JSAMPLE);
  return reinterpret_cast<jvirt_sarray_ptr>(
      Of(cinfo).Request(cinfo, poolId, preZero, true, rowBytes, rows, maxAccess));
}

jvirt_barray_ptr JpegArrayMemory::RequestBlocks(j_common_ptr cinfo, int poolId, boolean preZero,
                                                JDIMENSION blocksPerRow, JDIMENSION rows,
                                                JDIMENSION maxAccess) {
  const size_t rowBytes = size_t{blocksPerRow} * sizeof(JBLOCK);
  return reinterpret_cast<jvirt_barray_ptr>(
      Of(cinfo).Request(cinfo, poolId, preZero, false, rowBytes, rows, maxAccess));
}

void JpegArrayMemory::RealizeAll(j_common_ptr cinfo) { Of(cinfo).Realize(cinfo); }

JSAMPARRAY JpegArrayMemory::AccessSamples(j_common_ptr cinfo, jvirt_sarray_ptr p, JDIMENSION start,
                                          JDIMENSION count, boolean writable) {
  auto* a = reinterpret_cast<Array*>(p);
  if (!a->samples) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  return reinterpret_cast<JSAMPARRAY>(Of(cinfo).Access(cinfo, a, start, count, writable));
}

JBLOCKARRAY JpegArrayMemory::AccessBlocks(j_common_ptr cinfo, jvirt_barray_ptr p, JDIMENSION start,
                                          JDIMENSION count, boolean writable) {
  auto* a = reinterpret_cast<Array*>(p);
  if (a->samples) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  return reinterpret_cast<JBLOCKARRAY>(Of(cinfo).Access(cinfo, a, start, count, writable));
}

void* JpegArrayMemory::AllocSmall(j_common_ptr cinfo, int poolId, size_t size) {
  jpeg_memory_mgr* inner = Of(cinfo).inner_;
  InnerCall call(cinfo, inner);
  return inner->alloc_small(cinfo, poolId, size);
}

void* JpegArrayMemory::AllocLarge(j_common_ptr cinfo, int poolId, size_t size) {
  jpeg_memory_mgr* inner = Of(cinfo).inner_;
  InnerCall call(cinfo, inner);
  return inner->alloc_large(cinfo, poolId, size);
}

JSAMPARRAY JpegArrayMemory::AllocSamples(j_common_ptr cinfo, int poolId, JDIMENSION samplesPerRow,
                                         JDIMENSION rows) {
  jpeg_memory_mgr* inner = Of(cinfo).inner_;
  InnerCall call(cinfo, inner);
  return inner->alloc_sarray(cinfo, poolId, samplesPerRow, rows);
}

JBLOCKARRAY JpegArrayMemory::AllocBlocks(j_common_ptr cinfo, int poolId, JDIMENSION blocksPerRow,
                                         JDIMENSION rows) {
  jpeg_memory_mgr* inner = Of(cinfo).inner_;
  InnerCall call(cinfo, inner);
  return inner->alloc_barray(cinfo, poolId, blocksPerRow, rows);
}

void JpegArrayMemory::FreePool(j_common_ptr cinfo, int poolId) {
  JpegArrayMemory& self = Of(cinfo);
  // The arrays' records go with libjpeg's image pool; their blocks go back
  // to the cache.
  if (poolId == JPOOL_IMAGE) self.GiveBack();
  InnerCall call(cinfo, self.inner_);
  self.inner_->free_pool(cinfo, poolId);
}

void JpegArrayMemory::SelfDestruct(j_common_ptr cinfo) {
  JpegArrayMemory& self = Of(cinfo);
  self.GiveBack();
  cinfo->mem = self.inner_;
  self.inner_->self_destruct(cinfo);  // leaves cinfo->mem null
}

}  // namespace k32file
