#include "Buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "PixelOps.h"
#include "platform/LastError.h"

namespace k32base {

std::shared_ptr<Buffer> Buffer::Create(int bitsPerPixel, int width, int height, DWORD kind) {
  if (!IsSupportedDepth(bitsPerPixel) || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t stride = RowBytes(bitsPerPixel, width);
  if (stride > kMaxBytes / static_cast<size_t>(height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Pixels data = AllocatePixels(stride * static_cast<size_t>(height));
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
  if (mapped) munmap(p, mapped);
  else std::free(p);
}

Buffer::Pixels Buffer::AllocatePixels(size_t bytes) {
  constexpr size_t kLarge = size_t{8} << 20;
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes >= kLarge) {
    // Mapped with a huge page of slack, then cut to whole huge pages.
    const size_t span = (bytes + kHugePage - 1) / kHugePage * kHugePage;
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
