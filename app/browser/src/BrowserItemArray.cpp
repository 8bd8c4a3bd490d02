#include "browser/BrowserItemArray.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "browser/WorkInParts.h"
#include "platform/LargeBlock.h"

namespace br = browser_record;

// Growing the block and opening or closing a gap move records one by one
// and must not fail half-way.
static_assert(std::is_nothrow_move_constructible_v<BROWSERITEM>);
static_assert(std::is_nothrow_move_assignable_v<BROWSERITEM>);

namespace {
// Room for `capacity` records (the block's size in `*got`): a large folder's
// array (10 MB for 10,000 items) in a large block, a small one from the heap.
// Null when memory is short. Given back through GiveRecordBlock.
BROWSERITEM* TakeRecordBlock(int32_t capacity, size_t* got) {
  const size_t bytes = static_cast<size_t>(capacity) * sizeof(BROWSERITEM);
  *got = bytes;
  void* block = bytes < platform::kLargeBlockFrom ? std::malloc(bytes) : platform::TakeLargeBlock(bytes, got);
  return static_cast<BROWSERITEM*>(block);
}

void GiveRecordBlock(BROWSERITEM* block, size_t bytes) {
  if (block) platform::GiveLargeBlock(block, bytes);
}
}  // namespace

CBrowserItemArray::~CBrowserItemArray() { RemoveAll(); }

bool CBrowserItemArray::MoveToBlock(int32_t capacity) {
  size_t got = 0;
  BROWSERITEM* block = TakeRecordBlock(capacity, &got);
  if (!block) return false;
  std::uninitialized_move_n(items_, count_, block);
  std::destroy_n(items_, count_);
  GiveRecordBlock(items_, blockBytes_);
  items_ = block;
  blockBytes_ = got;
  capacity_ = capacity;
  return true;
}

bool CBrowserItemArray::SetSize(int32_t newCount, int32_t growBy) {
  if (newCount < 0) return false;
  if (growBy != -1) growBy_ = growBy;
  if (newCount == 0) {
    RemoveAll();
    return true;
  }
  if (newCount > capacity_) {
    int64_t newCapacity = newCount;
    if (items_) {
      int32_t step = growBy_;
      if (step == 0) step = std::clamp(count_ / 8, kArrayGrowMin, kArrayGrowMax);
      newCapacity = std::max<int64_t>(int64_t{capacity_} + step, newCount);
      newCapacity = std::min<int64_t>(newCapacity, std::numeric_limits<int32_t>::max());
    }
    if (static_cast<size_t>(newCapacity) * sizeof(BROWSERITEM) <= blockBytes_) {
      capacity_ = static_cast<int32_t>(newCapacity);  // a kept block has the room
    } else if (!MoveToBlock(static_cast<int32_t>(newCapacity))) {
      return false;
    }
  }
  // New slots start as initial records, so no slot ever holds a stray
  // thumbnail pointer.
  for (; count_ < newCount; ++count_) InitBrowserItem(new (items_ + count_) BROWSERITEM);
  return true;
}

bool CBrowserItemArray::Reserve(int32_t capacity) {
  if (capacity <= capacity_) return true;
  if (static_cast<size_t>(capacity) * sizeof(BROWSERITEM) <= blockBytes_) {
    capacity_ = capacity;  // a kept block has the room
    return true;
  }
  return MoveToBlock(capacity);
}

int32_t CBrowserItemArray::AddItem(BROWSERITEM&& item) {
  if (count_ == std::numeric_limits<int32_t>::max() || !SetSize(count_ + 1)) return 0;
  *GetItem(count_ - 1) = std::move(item);
  return count_;
}

void CBrowserItemArray::SetItem(int32_t index, BROWSERITEM&& item, bool grow) {
  if (index < 0) return;
  if (index >= count_) {
    if (!grow || index == std::numeric_limits<int32_t>::max() || !SetSize(index + 1)) return;
  }
  *GetItem(index) = std::move(item);
}

bool CBrowserItemArray::InsertItem(int32_t index, BROWSERITEM&& item) {
  if (index < 0) return false;
  const int32_t oldCount = count_;
  if (std::max(oldCount, index) == std::numeric_limits<int32_t>::max() || !SetSize(std::max(oldCount, index) + 1))
    return false;
  // The records from `index` move up into the new last slot's initial record.
  if (index < oldCount) std::move_backward(items_ + index, items_ + oldCount, items_ + oldCount + 1);
  *GetItem(index) = std::move(item);
  return true;
}

void CBrowserItemArray::RemoveAt(int32_t index, int32_t n) {
  if (index < 0 || n <= 0 || index >= count_) return;
  n = std::min(n, count_ - index);
  // The removed records' thumbnails are freed as the later records move
  // over them; the slots left at the end hold moved-from records.
  std::move(items_ + index + n, items_ + count_, items_ + index);
  std::destroy(items_ + count_ - n, items_ + count_);
  count_ -= n;
}

void CBrowserItemArray::RemoveAll() {
  std::destroy_n(items_, count_);
  GiveRecordBlock(items_, blockBytes_);
  items_ = nullptr;
  blockBytes_ = 0;
  count_ = capacity_ = 0;
}

void CBrowserItemArray::Store(std::vector<uint8_t>& out) const {
  AppendArchiveCount(out, static_cast<uint32_t>(count_));
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(count_) * br::kSize);
  for (int32_t i = 0; i < count_; ++i) {
    EncodeBrowserItem(*GetItem(i),
                      std::span<uint8_t, br::kSize>(out.data() + at + static_cast<size_t>(i) * br::kSize,
                                                    br::kSize));
  }
}

bool CBrowserItemArray::Load(platform::ByteReader& in) {
  RemoveAll();
  uint32_t count = 0;
  if (!ReadArchiveCount(in, &count)) return false;
  if (in.Remaining() / br::kSize < count) return false;
  const auto all = in.Bytes(static_cast<size_t>(count) * br::kSize);
  if (!in.Ok()) return false;
  return LoadRecords(count, [all](uint8_t* bytes, size_t first, size_t records) {
    std::memcpy(bytes, all.data() + first * br::kSize, records * br::kSize);
    return true;
  });
}

bool CBrowserItemArray::LoadRecords(uint32_t count, const RecordReader& read) {
  RemoveAll();
  if (count == 0) return true;
  // Each slot is written once, by its record's decoding: a large folder's
  // array is neither blanked nor set to initial records first.
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
      !MoveToBlock(static_cast<int32_t>(count)))
    return false;
  // Most of a large load is copying the records out of the file: it is
  // shared out in parts, one a thread, the first on the caller's.
  std::vector<uint8_t> decoded(count, 0);
  std::atomic<bool> failed{false};
  auto load = [&](size_t first, size_t last) {
    // A run small enough to stay in the cache while it is decoded.
    constexpr size_t kRunRecords = 64;
    std::vector<uint8_t> run(kRunRecords * br::kSize);
    for (size_t at = first; at < last && !failed;) {
      const size_t n = std::min(kRunRecords, last - at);
      if (!read(run.data(), at, n)) {
        failed = true;
        return;
      }
      for (size_t k = 0; k < n; ++k) {
        // Decoding sets every field.
        auto* item = new (items_ + at + k) BROWSERITEM;
        DecodeBrowserItem(std::span<const uint8_t, br::kSize>(run.data() + k * br::kSize, br::kSize), item);
        decoded[at + k] = 1;
      }
      at += n;
    }
  };
  // The records decoded so far end with the block.
  auto dropDecoded = [&] {
    for (size_t i = 0; i < count; ++i) {
      if (decoded[i]) std::destroy_at(items_ + i);
    }
    RemoveAll();
  };
  try {
    browser::WorkInParts(count, browser::kFolderPartItems, browser::kMostFolderParts, load);
  } catch (...) {
    dropDecoded();
    throw;
  }
  if (failed) {
    dropDecoded();
    return false;
  }
  // The slots count once they all hold records.
  count_ = capacity_;
  return true;
}
