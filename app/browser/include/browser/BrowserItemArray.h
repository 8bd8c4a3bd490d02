#pragma once
// The fixed-slot array holding one BROWSERITEM per slot. Items own their
// thumbnails: removing an item frees its thumbnail. The stored form is the
// archive count followed by 964-byte records, the same whatever the build's
// pointer size.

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
  // Appends the record bitwise; the array takes over its thumbnail.
  // Returns the new count, 0 when memory is short (the caller keeps the
  // thumbnail then).
  int32_t AddItem(const BROWSERITEM& item);

  void RemoveAt(int32_t index, int32_t n = 1) override;
  void RemoveAll() override;

  void Store(std::vector<uint8_t>& out) const override;
  // Loads stored records; every thumbnail pointer is cleared.
  bool Load(platform::ByteReader& in) override;
  // Fills the next `records` stored records' bytes into `bytes`; false when
  // they cannot be had.
  using RecordReader = std::function<bool(uint8_t* bytes, size_t records)>;
  // Replaces the content with `count` stored records that `read` gives a
  // run at a time, each run decoded straight into its slots: a large
  // folder's records are never held twice. False, with the array empty,
  // when memory is short or a run cannot be read. Load comes here too.
  virtual bool LoadRecords(uint32_t count, const RecordReader& read);

 protected:
  // New slots start as initial records, so no slot ever holds a stray
  // thumbnail pointer.
  void OnSlotsAdded(int32_t first, int32_t last) override;
};
