/*
 * Keeps fixed-size byte slots in one block and moves them to and from an archive. SetElementSize
 * must come first, since a slot size of zero stops the array from growing. Adding, inserting and
 * loading get their room from SetSize, which tracks used slots and spare capacity apart. The
 * block's deleter carries its real size, so later growth can use room the block already has.
 */
#include "browser/BSFixedStringArray.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/LargeBlock.h"

namespace {
constexpr uint8_t kBlank = 0x20;

// Room for `bytes` (its size in `*got`); a large folder's array (10 MB for
// 10,000 items) in a large block (platform/LargeBlock.h). Freed through
// FreeBlock.
uint8_t* AllocateSlots(size_t bytes, size_t* got) {
  *got = bytes;
  if (bytes < platform::kLargeBlockFrom) return static_cast<uint8_t*>(std::malloc(bytes));
  return static_cast<uint8_t*>(platform::TakeLargeBlock(bytes, got));
}
}  // namespace

// A small count takes 2 bytes; otherwise kArchiveWideCount goes out as a marker with the count in
// 4 more. A count equal to the marker must take the wide form too, or the reader would mistake it
// for one.
void AppendArchiveCount(std::vector<uint8_t>& out, uint32_t count) {
  if (count < kArchiveWideCount) {
    platform::AppendLE16(out, static_cast<uint16_t>(count));
  } else {
    platform::AppendLE16(out, static_cast<uint16_t>(kArchiveWideCount));
    platform::AppendLE32(out, count);
  }
}

bool ReadArchiveCount(platform::ByteReader& in, uint32_t* count) {
  uint32_t n = in.U16();
  if (n == kArchiveWideCount) n = in.U32();
  *count = n;
  // The count is set even when the input ran out, so callers must check the result before using
  // it.
  return in.Ok();
}

void CBSFixedStringArray::FreeBlock::operator()(uint8_t* p) const { platform::GiveLargeBlock(p, bytes); }

void CBSFixedStringArray::SetElementSize(uint32_t slotSize) {
  RemoveAll();
  slotSize_ = slotSize;
}

void CBSFixedStringArray::TerminateSlotsFrom(int32_t first) {
  if (slotSize_ == 0) return;
  // Runs to the capacity, not the count, so spare slots are terminated as well.
  for (int32_t i = std::max(first, 0); i < capacity_; ++i) GetAt(i)[slotSize_ - 1] = 0;
}

bool CBSFixedStringArray::SetSize(int32_t newCount, int32_t growBy) {
  if (newCount < 0) return false;
  if (growBy != -1) growBy_ = growBy;
  if (newCount == 0) {
    data_.reset();
    count_ = capacity_ = 0;
    return true;
  }
  if (slotSize_ == 0) return false;
  if (!data_ || newCount > capacity_) {
    int64_t newCapacity = newCount;
    if (data_) {
      // With a step of 10 and a capacity of 20, asking for 21 slots gives 30 and asking for 50
      // gives 50. A first block is sized exactly.
      int32_t step = growBy_;
      if (step == 0) step = std::clamp(count_ / 8, kArrayGrowMin, kArrayGrowMax);
      newCapacity = std::max<int64_t>(int64_t{capacity_} + step, newCount);
      newCapacity = std::min<int64_t>(newCapacity, std::numeric_limits<int32_t>::max());
    }
    const size_t bytes = static_cast<size_t>(newCapacity) * slotSize_;
    // The kept records stay (realloc moves them when it must); only the
    // slots after them are blanked.
    size_t got = bytes;
    uint8_t* grown = nullptr;
    if (!data_) {
      grown = AllocateSlots(bytes, &got);
    } else if (bytes <= data_.get_deleter().bytes) {
      grown = data_.get();  // a kept block has the room
      got = data_.get_deleter().bytes;
    } else {
      grown = static_cast<uint8_t*>(std::realloc(data_.get(), bytes));
      if (grown) platform::AdviseHugePages(grown, bytes);  // grown in place or moved
    }
    if (!grown) return false;  // the old block is still there
    (void)data_.release();
    // The old pointer was released, not freed: realloc has already dealt with it, or it is this
    // same block, and reset would free it.
    data_.reset(grown);
    data_.get_deleter().bytes = got;
    const int32_t keep = count_;
    const size_t kept = static_cast<size_t>(keep) * slotSize_;
    std::memset(grown + kept, kBlank, bytes - kept);
    capacity_ = static_cast<int32_t>(newCapacity);
    // Starts at the last kept slot: with 5 kept, from index 4 on. A new 8-byte slot ends up as
    // seven blanks and a NUL.
    TerminateSlotsFrom(std::max(keep, 1) - 1);
    const int32_t oldCount = count_;
    count_ = newCount;
    OnSlotsAdded(keep ? oldCount : 0, newCount);
    return true;
  }
  if (newCount > count_) {
    const int32_t oldCount = count_;
    count_ = newCount;
    OnSlotsAdded(oldCount, newCount);
  }
  return true;
}

void CBSFixedStringArray::SetAtGrow(int32_t index, std::span<const uint8_t> source, bool grow) {
  if (index < 0 || slotSize_ == 0) return;
  if (index >= count_) {
    if (!grow || index == std::numeric_limits<int32_t>::max() || !SetSize(index + 1)) return;
  }
  uint8_t* slot = GetAt(index);
  // The last byte is left for the NUL: an 8-byte slot takes 7 bytes of a 10-byte source. A shorter
  // source leaves the bytes after it as they were.
  std::memcpy(slot, source.data(), std::min<size_t>(source.size(), slotSize_ - 1));
  slot[slotSize_ - 1] = 0;
}

void CBSFixedStringArray::SetAtGrow(int32_t index, std::string_view text, bool grow) {
  // The terminating NUL goes with the text when it fits.
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  SetAtGrow(index, bytes, grow);
}

// Returns the new count, which is the new slot's index plus one, or 0 on failure.
int32_t CBSFixedStringArray::Add(std::span<const uint8_t> source) {
  if (count_ == std::numeric_limits<int32_t>::max() || !SetSize(count_ + 1)) return 0;
  SetAtGrow(count_ - 1, source, false);
  return count_;
}

int32_t CBSFixedStringArray::Add(std::string_view text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return Add(bytes);
}

bool CBSFixedStringArray::InsertAt(int32_t index, std::span<const uint8_t> source) {
  if (index < 0 || slotSize_ == 0) return false;
  const int32_t oldCount = count_;
  if (std::max(oldCount, index) == std::numeric_limits<int32_t>::max() ||
      !SetSize(std::max(oldCount, index) + 1))
    return false;
  // With 5 slots and index 2, SetSize has made room for a sixth, and slots 2 to 4 move to 3 to 5.
  // An index past the end moves nothing.
  if (index < oldCount) {
    std::memmove(GetAt(index + 1), GetAt(index), static_cast<size_t>(oldCount - index) * slotSize_);
  }
  std::memcpy(GetAt(index), source.data(), std::min<size_t>(source.size(), slotSize_));
  return true;
}

void CBSFixedStringArray::RemoveAt(int32_t index, int32_t n) {
  if (index < 0 || n <= 0 || index >= count_) return;
  n = std::min(n, count_ - index);
  const int32_t tail = count_ - index - n;
  if (tail > 0) std::memmove(GetAt(index), GetAt(index + n), static_cast<size_t>(tail) * slotSize_);
  count_ -= n;
  TerminateSlotsFrom(std::max(count_, 1) - 1);
}

// Leaves the count at zero and the slots neither blanked nor terminated, so the caller must fill
// those it brings into use.
bool CBSFixedStringArray::ReserveUnwritten(int32_t capacity) {
  RemoveAll();
  if (capacity <= 0 || slotSize_ == 0) return capacity == 0;
  size_t got = 0;
  uint8_t* block = AllocateSlots(static_cast<size_t>(capacity) * slotSize_, &got);
  if (!block) return false;
  data_.reset(block);
  data_.get_deleter().bytes = got;
  capacity_ = capacity;
  return true;
}

void CBSFixedStringArray::RemoveAll() {
  data_.reset();
  count_ = capacity_ = 0;
}

void CBSFixedStringArray::Store(std::vector<uint8_t>& out) const {
  AppendArchiveCount(out, static_cast<uint32_t>(count_));
  if (count_) out.insert(out.end(), GetAt(0), GetAt(0) + static_cast<size_t>(count_) * slotSize_);
}

bool CBSFixedStringArray::Load(platform::ByteReader& in) {
  RemoveAll();
  uint32_t count = 0;
  if (!ReadArchiveCount(in, &count)) return false;
  if (count == 0) return true;
  // Dividing avoids an overflowing product and refuses a count the input cannot hold before memory
  // is taken: 100 bytes left hold three 30-byte slots, so a count of 4 fails.
  if (slotSize_ == 0 || count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
      in.Remaining() / slotSize_ < count)
    return false;
  if (!SetSize(static_cast<int32_t>(count))) return false;
  auto bytes = in.Bytes(static_cast<size_t>(count) * slotSize_);
  std::memcpy(GetAt(0), bytes.data(), bytes.size());
  // Stored slots may come without a closing NUL.
  TerminateSlotsFrom(0);
  return true;
}
