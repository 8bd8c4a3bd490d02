#include "browser/BrowserItemArray.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace br = browser_record;

CBrowserItemArray::CBrowserItemArray() { SetElementSize(sizeof(BROWSERITEM)); }

CBrowserItemArray::~CBrowserItemArray() { CBrowserItemArray::RemoveAll(); }

int32_t CBrowserItemArray::AddItem(const BROWSERITEM& item) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&item);
  return Add(std::span<const uint8_t>(bytes, sizeof(item)));
}

void CBrowserItemArray::RemoveAt(int32_t index, int32_t n) {
  if (index < 0 || n <= 0 || index >= count_) return;
  n = std::min(n, count_ - index);
  for (int32_t i = index; i < index + n; ++i) FreeBrowserItemThumb(GetItem(i));
  CBSFixedStringArray::RemoveAt(index, n);
}

void CBrowserItemArray::RemoveAll() {
  for (int32_t i = 0; i < count_; ++i) FreeBrowserItemThumb(GetItem(i));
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
  return LoadRecords(count, [&in](uint8_t* bytes, size_t records) {
    auto run = in.Bytes(records * br::kSize);
    if (!in.Ok()) return false;
    std::memcpy(bytes, run.data(), run.size());
    return true;
  });
}

bool CBrowserItemArray::LoadRecords(uint32_t count, const RecordReader& read) {
  RemoveAll();
  if (count == 0) return true;
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
      !SetSize(static_cast<int32_t>(count)))
    return false;
  // A run small enough to stay in the cache while it is decoded.
  constexpr size_t kRunRecords = 64;
  std::vector<uint8_t> run(kRunRecords * br::kSize);
  for (int32_t i = 0; i < count_;) {
    const size_t n = std::min(kRunRecords, static_cast<size_t>(count_ - i));
    if (!read(run.data(), n)) {
      RemoveAll();
      return false;
    }
    for (size_t k = 0; k < n; ++k, ++i) {
      DecodeBrowserItem(std::span<const uint8_t, br::kSize>(run.data() + k * br::kSize, br::kSize), GetItem(i));
    }
  }
  return true;
}

void CBrowserItemArray::OnSlotsAdded(int32_t first, int32_t last) {
  for (int32_t i = first; i < last; ++i) InitBrowserItem(GetItem(i));
}
