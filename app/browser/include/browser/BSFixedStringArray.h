#pragma once
// An array of fixed-size slots stored back to back, each slot a byte string
// whose last byte is always NUL. Slots that were never written hold blanks.
// Indexes and counts are 32-bit. Serialised as the archive count followed by
// the raw slots; the slot size is not stored, reader and writer agree on it.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ByteOrder.h"

// The archive's count encoding: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
void AppendArchiveCount(std::vector<uint8_t>& out, uint32_t count);
// Reads a count in that encoding; false (reader failed) when it is cut off.
bool ReadArchiveCount(platform::ByteReader& in, uint32_t* count);
constexpr uint32_t kArchiveWideCount = 0xFFFF;
// The default grow step of the slot arrays (this one and the item array):
// an eighth of the count, within these bounds.
constexpr int32_t kArrayGrowMin = 4;
constexpr int32_t kArrayGrowMax = 1024;

class CBSFixedStringArray {
 public:
  CBSFixedStringArray() = default;
  CBSFixedStringArray(const CBSFixedStringArray&) = delete;
  CBSFixedStringArray& operator=(const CBSFixedStringArray&) = delete;
  virtual ~CBSFixedStringArray() = default;

  // Empties the array (through the virtual RemoveAll), then sets the size
  // of every slot, its terminating NUL included.
  void SetElementSize(uint32_t slotSize);
  uint32_t GetElementSize() const { return slotSize_; }

  int32_t GetSize() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The slot at `index`; callers check the index.
  uint8_t* GetAt(int32_t index) { return data_.get() + static_cast<size_t>(index) * slotSize_; }
  const uint8_t* GetAt(int32_t index) const {
    return data_.get() + static_cast<size_t>(index) * slotSize_;
  }

  // Grows to `newCount` slots (never shrinks a non-empty array; 0 empties
  // it). A grow step other than -1 replaces the stored one; step 0 grows by
  // an eighth of the count, 4 to 1024 slots. False when memory is short or
  // the count is negative; the array is then unchanged.
  bool SetSize(int32_t newCount, int32_t growBy = -1);
  // Copies up to slot size - 1 bytes of `source` into the slot and ends it
  // with NUL. Past the end: grows first when `grow`, else does nothing.
  void SetAtGrow(int32_t index, std::span<const uint8_t> source, bool grow);
  void SetAtGrow(int32_t index, std::string_view text, bool grow);
  // Appends like SetAtGrow; returns the new count (0 when memory is short).
  int32_t Add(std::span<const uint8_t> source);
  int32_t Add(std::string_view text);
  // Moves the slots from `index` up by one and copies up to a whole slot of
  // `source` (no NUL forced) into slot `index`.
  bool InsertAt(int32_t index, std::span<const uint8_t> source);

  // Removes `n` slots from `index` (a run reaching past the end is cut at
  // the end; a bad index removes nothing).
  virtual void RemoveAt(int32_t index, int32_t n = 1);
  virtual void RemoveAll();

  // The stored form: the count and the raw slots.
  virtual void Store(std::vector<uint8_t>& out) const;
  // Replaces the content with a stored array read from `in`. False when the
  // count or the slots are cut off; the array is then empty.
  virtual bool Load(platform::ByteReader& in);

 protected:
  // Called after the count grew, for the slots [first, last) that came into
  // use; they hold blanks until written.
  virtual void OnSlotsAdded(int32_t /*first*/, int32_t /*last*/) {}
  void TerminateSlotsFrom(int32_t first);
  // Empties the array and takes room for exactly `capacity` slots, left
  // unwritten, none of them in use: for a subclass that writes every slot
  // itself and raises count_ as it goes. False when memory is short.
  bool ReserveUnwritten(int32_t capacity);

  // Held by malloc, so that a large array grows in place or by moving its
  // pages rather than by copying every slot into fresh memory. A large
  // block is kept for the next large array instead (platform/LargeBlock.h).
  struct FreeBlock {
    FreeBlock() noexcept : bytes(0) {}
    size_t bytes;  // the block's size
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, FreeBlock> data_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t growBy_ = 0;
  uint32_t slotSize_ = 0;
};
