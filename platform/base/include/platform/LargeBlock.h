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
// Advises huge pages for the whole pages within a block of `bytes` (one that
// realloc grew, say); only advice.
void AdviseHugePages(void* block, size_t bytes) noexcept;

}  // namespace platform
