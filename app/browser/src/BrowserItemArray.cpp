#include "browser/BrowserItemArray.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "browser/WorkInParts.h"

namespace br = browser_record;

CBrowserItemArray::CBrowserItemArray() { SetElementSize(sizeof(BROWSERITEM)); }

CBrowserItemArray::~CBrowserItemArray() { CBrowserItemArray::RemoveAll(); }

void CBrowserItemArray::EndItems(int32_t first, int32_t last) {
  for (int32_t i = first; i < last; ++i) std::destroy_at(GetItem(i));
}

bool CBrowserItemArray::SetSize(int32_t newCount, int32_t growBy) {
  if (newCount == 0) EndItems(0, count_);
  return CBSFixedStringArray::SetSize(newCount, growBy);
}

int32_t CBrowserItemArray::AddItem(BROWSERITEM&& item) {
  if (count_ == std::numeric_limits<int32_t>::max() || !SetSize(count_ + 1)) return 0;
  *GetItem(count_ - 1) = std::move(item);
  return count_;
}

void CBrowserItemArray::SetItem(int32_t index, BROWSERITEM&& item, bool grow) {
  if (index < 0 || slotSize_ == 0) return;
  if (index >= count_) {
    if (!grow || index == std::numeric_limits<int32_t>::max() || !SetSize(index + 1)) return;
  }
  *GetItem(index) = std::move(item);
}

bool CBrowserItemArray::InsertItem(int32_t index, BROWSERITEM&& item) {
  if (index < 0 || slotSize_ == 0) return false;
  const int32_t oldCount = count_;
  if (std::max(oldCount, index) == std::numeric_limits<int32_t>::max() || !SetSize(std::max(oldCount, index) + 1))
    return false;
  if (index < oldCount) {
    // The new last slot's initial record gives way; the others move up.
    EndItems(count_ - 1, count_);
    std::memmove(static_cast<void*>(GetAt(index + 1)), GetAt(index),
                 static_cast<size_t>(oldCount - index) * slotSize_);
    new (GetAt(index)) BROWSERITEM(std::move(item));
  } else {
    *GetItem(index) = std::move(item);
  }
  return true;
}

void CBrowserItemArray::RemoveAt(int32_t index, int32_t n) {
  if (index < 0 || n <= 0 || index >= count_) return;
  n = std::min(n, count_ - index);
  EndItems(index, index + n);
  CBSFixedStringArray::RemoveAt(index, n);
}

void CBrowserItemArray::RemoveAll() {
  EndItems(0, count_);
  CBSFixedStringArray::RemoveAll();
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
      !ReserveUnwritten(static_cast<int32_t>(count)))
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
        auto* item = new (GetAt(static_cast<int32_t>(at + k))) BROWSERITEM;
        DecodeBrowserItem(std::span<const uint8_t, br::kSize>(run.data() + k * br::kSize, br::kSize), item);
        decoded[at + k] = 1;
      }
      at += n;
    }
  };
  // The records decoded so far end with the block.
  auto dropDecoded = [&] {
    for (size_t i = 0; i < count; ++i) {
      if (decoded[i]) std::destroy_at(GetItem(static_cast<int32_t>(i)));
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

void CBrowserItemArray::OnSlotsAdded(int32_t first, int32_t last) {
  for (int32_t i = first; i < last; ++i) InitBrowserItem(new (GetAt(i)) BROWSERITEM);
}
