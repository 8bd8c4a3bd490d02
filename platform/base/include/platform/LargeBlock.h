#pragma once
// Memory for the large arrays a folder opening fills (its items, its
// description entries): taken in whole huge pages, which the system backs as
// such where it can, and kept when an array lets it go, for the next large
// array. A large folder's arrays were written into fresh memory each time it
// was opened, and on a virtual machine the first touch of each 4 KB page cost
// more than writing what it holds.
//
// A few blocks are kept at a time (kMostKeptBlocks, kMostKeptBytes in all,
// the smallest let go first); taking finds the smallest that is large enough.
// Thread-safe.
#include <cstddef>
#include <cstdint>
#include <new>

namespace platform {

constexpr size_t kHugePageBytes = size_t{2} << 20;
// Arrays from this size up are worth it.
constexpr size_t kLargeBlockFrom = kHugePageBytes;
constexpr size_t kMostKeptBlocks = 4;
constexpr size_t kMostKeptBytes = size_t{64} << 20;

// A block of at least `bytes`, its size in *got: a kept one, or a new one in
// whole huge pages; null when memory is short. Freed with free() or given
// back through GiveLargeBlock.
void* TakeLargeBlock(size_t bytes, size_t* got) noexcept;
// Keeps `block` (at least `bytes` long, from malloc, posix_memalign or
// realloc) for a later TakeLargeBlock, or frees it.
void GiveLargeBlock(void* block, size_t bytes) noexcept;
// The bytes of the kept blocks that wait for a taker: held by the process
// but by no array (a measure of an array's memory leaves them out).
size_t KeptLargeBlockBytes() noexcept;
// Advises huge pages for the whole pages within a block of `bytes` (one that
// realloc grew, say); only advice.
void AdviseHugePages(void* block, size_t bytes) noexcept;

// A container's allocator of large blocks: arrays of kLargeBlockFrom bytes
// or more come from TakeLargeBlock and go back through GiveLargeBlock, the
// smaller ones from the heap.
template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = count * sizeof(T);
    if (bytes < kLargeBlockFrom) return static_cast<T*>(::operator new(bytes));
    size_t got = 0;
    void* block = TakeLargeBlock(bytes, &got);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t count) noexcept {
    const size_t bytes = count * sizeof(T);
    if (bytes < kLargeBlockFrom) ::operator delete(block);
    else GiveLargeBlock(block, bytes);
  }
  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

}  // namespace platform
