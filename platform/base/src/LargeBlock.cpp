/*
 * Hands out large memory blocks and holds returned ones for later requests instead of freeing them
 * at once. TakeLargeBlock looks in a mutex-guarded list first and allocates only when nothing
 * there is big enough; GiveLargeBlock files the block back or frees it. The size reported through
 * `got` must come back with the block, since the list relies on it for later requests.
 */
#include "platform/LargeBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

class KeptBlocks {
 public:
  static KeptBlocks& Instance() {
    // Never deleted, so blocks can still be given back while static objects are being destroyed.
    static KeptBlocks* kept = new KeptBlocks;  // used until the process ends
    return *kept;
  }

  // With ascending order the first match is also the tightest fit. When nothing fits, `got` is
  // left untouched.
  void* Take(size_t bytes, size_t* got) {
    std::lock_guard lock(mutex_);
    // The blocks are kept smallest first.
    const auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.bytes >= bytes; });
    if (it == blocks_.end()) return nullptr;
    const Block taken = *it;
    blocks_.erase(it);
    total_ -= taken.bytes;
    *got = taken.bytes;
    return taken.data;
  }

  size_t Total() {
    std::lock_guard lock(mutex_);
    return total_;
  }

  void Give(void* data, size_t bytes) {
    // Collected under the lock but freed after it, so other threads do not wait for the frees.
    std::vector<void*> freed;
    {
      std::lock_guard lock(mutex_);
      try {
        const auto at = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.bytes > bytes; });
        blocks_.insert(at, Block{data, bytes});
        // Counted only once the insert has succeeded, so total_ matches the list.
        total_ += bytes;
      } catch (...) {
        freed.push_back(data);  // no room to note it: let go
      }
      // Drops the smallest blocks first, which may include the one just given.
      while (!blocks_.empty() && (blocks_.size() > kMostKeptBlocks || total_ > kMostKeptBytes)) {
        total_ -= blocks_.front().bytes;
        freed.push_back(blocks_.front().data);
        blocks_.erase(blocks_.begin());
      }
    }
    for (void* p : freed) std::free(p);
  }

 private:
  struct Block {
    void* data;
    size_t bytes;
  };
  // One more than the limit, because Give inserts before it trims.
  KeptBlocks() { blocks_.reserve(kMostKeptBlocks + 1); }

  std::mutex mutex_;
  std::vector<Block> blocks_;
  size_t total_ = 0;
};

}  // namespace

void AdviseHugePages(void* block, size_t bytes) noexcept {
  if (!block || bytes < kLargeBlockFrom) return;
  constexpr uintptr_t kPage = 4096;
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  // The start is rounded up and the end down to page bounds, as madvise needs an aligned start and
  // the advice must stay inside the block: 0x10010 becomes 0x11000.
  const uintptr_t first = (at + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (at + bytes) & ~(kPage - 1);
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

size_t KeptLargeBlockBytes() noexcept { return KeptBlocks::Instance().Total(); }

void* TakeLargeBlock(size_t bytes, size_t* got) noexcept {
  if (void* kept = KeptBlocks::Instance().Take(bytes, got)) return kept;
  // In whole huge pages, so that the last one is backed as such too.
  const size_t whole = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  // Near the top of size_t the rounding sum wraps to a small number, which must not be allocated
  // as if it were enough.
  if (whole < bytes) return nullptr;
  void* block = nullptr;
  if (::posix_memalign(&block, kHugePageBytes, whole) != 0) return nullptr;
  AdviseHugePages(block, whole);
  *got = whole;
  return block;
}

void GiveLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  // A block above the whole budget would push out every kept block and then itself.
  if (bytes < kLargeBlockFrom || bytes > kMostKeptBytes) {
    std::free(block);
    return;
  }
  KeptBlocks::Instance().Give(block, bytes);
}

}  // namespace platform
