#include "Buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "PixelOps.h"
#include "platform/LastError.h"

namespace k32base {
namespace {

constexpr size_t kLarge = size_t{8} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

// Large blocks freed and kept for the next large buffer. Oldest first; the
// oldest are unmapped when the cap is passed.
class KeptBlocks {
 public:
  // The most kept between buffers: two 24-megapixel pictures at 24 bits.
  static constexpr size_t kKeptLimit = size_t{160} << 20;
  static constexpr size_t kMaxBlocks = 4;

  // A kept block of at least `span` bytes and not much more; null if none.
  BYTE* Take(size_t span, size_t& got) {
    std::lock_guard lock(mutex_);
    size_t best = kept_.size();
    for (size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].size >= span && kept_[i].size - span <= span / 2 &&
          (best == kept_.size() || kept_[i].size < kept_[best].size))
        best = i;
    if (best == kept_.size()) return nullptr;
    const Block b = kept_[best];
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
    keptBytes_ -= b.size;
    got = b.size;
    return b.data;
  }

  // Keeps the block, or unmaps it when it does not fit under the cap.
  void Give(BYTE* data, size_t size) {
    std::vector<Block> dropped;
    {
      std::lock_guard lock(mutex_);
      if (size <= kKeptLimit) {
        kept_.push_back({data, size});
        keptBytes_ += size;
        data = nullptr;
      }
      while (keptBytes_ > kKeptLimit || kept_.size() > kMaxBlocks) {
        dropped.push_back(kept_.front());
        keptBytes_ -= kept_.front().size;
        kept_.erase(kept_.begin());
      }
    }
    if (data) munmap(data, size);
    for (const Block& b : dropped) munmap(b.data, b.size);
  }

 private:
  struct Block {
    BYTE* data;
    size_t size;
  };
  std::mutex mutex_;
  std::vector<Block> kept_;
  size_t keptBytes_ = 0;
};

KeptBlocks& Kept() {
  // Never destroyed: buffers may be freed while the process ends.
  static auto* kept = new KeptBlocks;
  return *kept;
}

}  // namespace

std::shared_ptr<Buffer> Buffer::Create(int bitsPerPixel, int width, int height, DWORD kind,
                                       bool clear) {
  if (!IsSupportedDepth(bitsPerPixel) || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t stride = RowBytes(bitsPerPixel, width);
  if (stride > kMaxBytes / static_cast<size_t>(height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Pixels data = AllocatePixels(stride * static_cast<size_t>(height), clear);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::shared_ptr<Buffer> buffer(new (std::nothrow)
                                     Buffer(bitsPerPixel, width, height, stride, std::move(data)));
  if (!buffer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  buffer->kind = kind;
  return buffer;
}

void Buffer::FreeMemory::operator()(BYTE* p) const {
  if (mapped) Kept().Give(p, mapped);
  else std::free(p);
}

Buffer::Pixels Buffer::AllocatePixels(size_t bytes, bool clear) {
  if (bytes >= kLarge) {
    const size_t span = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    size_t got = 0;
    if (BYTE* kept = Kept().Take(span, got)) {
      if (clear) std::memset(kept, 0, bytes);
      return Pixels(kept, FreeMemory{got});
    }
    // Mapped with a huge page of slack, then cut to whole huge pages.
    void* raw = mmap(nullptr, span + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
      const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
      const size_t head = start - at;
      if (head) munmap(raw, head);
      if (kHugePage - head) munmap(reinterpret_cast<void*>(start + span), kHugePage - head);
      madvise(reinterpret_cast<void*>(start), span, MADV_HUGEPAGE);
      return Pixels(reinterpret_cast<BYTE*>(start), FreeMemory{span});
    }
  }
  return Pixels(static_cast<BYTE*>(std::calloc(bytes, 1)), FreeMemory{});
}

void Buffer::MarkWritten() {
  oneColor = false;
  if ((kind & ~BUF32_KIND_FILEMAPPED) == BUF32_KIND_ONECOLOR) kind &= BUF32_KIND_FILEMAPPED;
}

}  // namespace k32base
