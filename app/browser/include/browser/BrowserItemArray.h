#pragma once
// The array of a folder's BROWSERITEM records, back to back in one block.
// Items own their thumbnails: removing an item frees its thumbnail. Slots in
// use hold live records, made when the count grows and ended when it
// shrinks; records change place only through their own move operations
// (when the block grows or a gap opens or closes), so each keeps its
// thumbnail. Records go in and out by move or copy, never as bytes. The
// stored form is the archive count followed by 964-byte records, the same
// whatever the build's pointer size.
//
// A large array's block comes from the kept large blocks (platform/
// LargeBlock.h) and goes back there; room a kept block has beyond the
// capacity asked for is used by later growth without moving the records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/BSFixedStringArray.h"
#include "browser/BrowserItem.h"
#include "platform/ByteOrder.h"

class CBrowserItemArray {
 public:
  CBrowserItemArray() = default;
  CBrowserItemArray(const CBrowserItemArray&) = delete;
  CBrowserItemArray& operator=(const CBrowserItemArray&) = delete;
  ~CBrowserItemArray();

  int32_t GetSize() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  // The record at `index`; callers check the index.
  BROWSERITEM* GetItem(int32_t index) { return items_ + index; }
  const BROWSERITEM* GetItem(int32_t index) const { return items_ + index; }

  // Grows to `newCount` records, the new ones initial records (never
  // shrinks a non-empty array; 0 empties it). A grow step other than -1
  // replaces the stored one; step 0 grows by an eighth of the count, 4 to
  // 1024 records. False when memory is short or the count is negative; the
  // array is then unchanged.
  bool SetSize(int32_t newCount, int32_t growBy = -1);
  // Room for at least `capacity` records, so that the records added up to
  // it never move; false when memory is short (nothing changes then).
  bool Reserve(int32_t capacity);
  // Appends the record, which hands over its thumbnail. Returns the new
  // count, 0 when memory is short (the record is left as it was then).
  int32_t AddItem(BROWSERITEM&& item);
  // Puts the record in slot `index`, freeing what was there. Past the end:
  // grows first when `grow`, else does nothing.
  void SetItem(int32_t index, BROWSERITEM&& item, bool grow);
  // Moves the records from `index` up by one and puts the record there;
  // false when memory is short (the record is left as it was then).
  bool InsertItem(int32_t index, BROWSERITEM&& item);

  // Removes `n` records from `index` (a run reaching past the end is cut at
  // the end; a bad index removes nothing); the capacity stays.
  void RemoveAt(int32_t index, int32_t n = 1);
  // Ends every record and lets the block go.
  void RemoveAll();

  void Store(std::vector<uint8_t>& out) const;
  // Loads stored records; none holds a thumbnail. False when the count or
  // the records are cut off; the array is then empty.
  bool Load(platform::ByteReader& in);
  // Fills the bytes of `records` stored records, from record `first` on,
  // into `bytes`; false when they cannot be had. A large load calls it from
  // several threads at once, for parts that do not overlap.
  using RecordReader = std::function<bool(uint8_t* bytes, size_t first, size_t records)>;
  // Replaces the content with `count` stored records that `read` gives a
  // run at a time, each run decoded straight into its slots: a large
  // folder's records are never held twice, and are read in a few parts at
  // once. False, with the array empty, when a run cannot be read or the
  // array's memory cannot be had; other shortages of memory are thrown, as
  // they come. Load comes here too.
  bool LoadRecords(uint32_t count, const RecordReader& read);

 private:
  // Room for `capacity` records in a block of its own: the live records
  // move there. False, with nothing changed, when memory is short.
  bool MoveToBlock(int32_t capacity);

  BROWSERITEM* items_ = nullptr;  // slots [0, count_) hold live records
  size_t blockBytes_ = 0;         // the block's size, at least capacity_ records
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t growBy_ = 0;
};
