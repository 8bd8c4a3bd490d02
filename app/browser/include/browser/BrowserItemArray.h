#pragma once
// The fixed-slot array holding one BROWSERITEM per slot. Items own their
// thumbnails: removing an item frees its thumbnail. Slots in use hold live
// records, made when the count grows and ended when it shrinks; records are
// moved bitwise when the block grows or a gap closes, which a record allows
// (its only owning member is a single pointer). Records go in and out by
// move or copy, never as bytes. The stored form is the archive count
// followed by 964-byte records, the same whatever the build's pointer size.

#include <functional>

#include "browser/BSFixedStringArray.h"
#include "browser/BrowserItem.h"

class CBrowserItemArray : public CBSFixedStringArray {
 public:
  CBrowserItemArray();
  ~CBrowserItemArray() override;

  BROWSERITEM* GetItem(int32_t index) { return reinterpret_cast<BROWSERITEM*>(GetAt(index)); }
  const BROWSERITEM* GetItem(int32_t index) const {
    return reinterpret_cast<const BROWSERITEM*>(GetAt(index));
  }
  // Appends the record, which hands over its thumbnail. Returns the new
  // count, 0 when memory is short (the record is left as it was then).
  int32_t AddItem(BROWSERITEM&& item);
  // Puts the record in slot `index`, freeing what was there. Past the end:
  // grows first when `grow`, else does nothing.
  void SetItem(int32_t index, BROWSERITEM&& item, bool grow);
  // Moves the records from `index` up by one and puts the record there;
  // false when memory is short (the record is left as it was then).
  bool InsertItem(int32_t index, BROWSERITEM&& item);
  // As the slot array's, ending the records dropped by emptying it.
  bool SetSize(int32_t newCount, int32_t growBy = -1);

  void RemoveAt(int32_t index, int32_t n = 1) override;
  void RemoveAll() override;

  void Store(std::vector<uint8_t>& out) const override;
  // Loads stored records; none holds a thumbnail.
  bool Load(platform::ByteReader& in) override;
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
  virtual bool LoadRecords(uint32_t count, const RecordReader& read);

 protected:
  // New slots start as initial records, so no slot ever holds a stray
  // thumbnail pointer.
  void OnSlotsAdded(int32_t first, int32_t last) override;

 private:
  // Byte writes would bypass the records' own copy and ownership.
  using CBSFixedStringArray::Add;
  using CBSFixedStringArray::InsertAt;
  using CBSFixedStringArray::SetAtGrow;
  void EndItems(int32_t first, int32_t last);
};
