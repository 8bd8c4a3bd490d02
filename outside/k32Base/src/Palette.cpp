// The palette table.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "k32Base/k32Palette.h"
#include "platform/LastError.h"

namespace {

class PaletteTable {
 public:
  static PaletteTable& Instance() {
    static PaletteTable table;
    return table;
  }
  HPALETTE Add(std::vector<COLORREF> colours) {
    std::lock_guard lock(mutex_);
    const uintptr_t key = next_++;
    palettes_.emplace(key, std::move(colours));
    return reinterpret_cast<HPALETTE>(key);
  }
  bool Get(HPALETTE palette, std::vector<COLORREF>& out) const {
    std::lock_guard lock(mutex_);
    const auto it = palettes_.find(reinterpret_cast<uintptr_t>(palette));
    if (it == palettes_.end()) return false;
    out = it->second;
    return true;
  }
  bool Remove(HPALETTE palette) {
    std::lock_guard lock(mutex_);
    return palettes_.erase(reinterpret_cast<uintptr_t>(palette)) == 1;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<uintptr_t, std::vector<COLORREF>> palettes_;
  uintptr_t next_ = 0x1000;
};

}  // namespace

extern "C" HPALETTE pal32Create(const COLORREF* colours, int count) {
  if (!colours || count < 1 || count > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return PaletteTable::Instance().Add(std::vector<COLORREF>(colours, colours + count));
}

extern "C" int pal32GetEntries(HPALETTE palette, int start, int count, COLORREF* out) {
  std::vector<COLORREF> colours;
  if (!PaletteTable::Instance().Get(palette, colours)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!out) return static_cast<int>(colours.size());
  if (start < 0 || count < 0 || static_cast<size_t>(start) >= colours.size()) return 0;
  const int n = std::min(count, static_cast<int>(colours.size()) - start);
  std::memcpy(out, colours.data() + start, static_cast<size_t>(n) * sizeof(COLORREF));
  return n;
}

extern "C" BOOL pal32Delete(HPALETTE palette) {
  if (PaletteTable::Instance().Remove(palette)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

extern "C" HPALETTE disp32PalDuplicate(HPALETTE palette) {
  std::vector<COLORREF> colours;
  if (!PaletteTable::Instance().Get(palette, colours)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return PaletteTable::Instance().Add(std::move(colours));
}
