// The table of display bitmaps.

#include "k32Cvt/DisplayBitmap.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/LastError.h"

namespace {

struct Bitmap {
  int width;
  int height;
  std::vector<BYTE> bits;
};

class BitmapTable {
 public:
  static BitmapTable& Instance() {
    static BitmapTable table;
    return table;
  }
  HBITMAP Add(std::shared_ptr<const Bitmap> bitmap) {
    std::lock_guard lock(mutex_);
    const uintptr_t key = next_++;
    bitmaps_.emplace(key, std::move(bitmap));
    return reinterpret_cast<HBITMAP>(key);
  }
  std::shared_ptr<const Bitmap> Find(HBITMAP bitmap) const {
    std::lock_guard lock(mutex_);
    const auto it = bitmaps_.find(reinterpret_cast<uintptr_t>(bitmap));
    if (it == bitmaps_.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return it->second;
  }
  bool Remove(HBITMAP bitmap) {
    std::shared_ptr<const Bitmap> doomed;
    std::lock_guard lock(mutex_);
    const auto it = bitmaps_.find(reinterpret_cast<uintptr_t>(bitmap));
    if (it == bitmaps_.end()) return false;
    doomed = std::move(it->second);
    bitmaps_.erase(it);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<uintptr_t, std::shared_ptr<const Bitmap>> bitmaps_;
  uintptr_t next_ = 0x1000;
};

constexpr int kMaxSide = 1 << 16;

}  // namespace

extern "C" HBITMAP ddb32Create(int width, int height, const BYTE* bits) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  try {
    auto bitmap = std::make_shared<Bitmap>(Bitmap{width, height, {}});
    if (bits)
      bitmap->bits.assign(bits, bits + size);
    else
      bitmap->bits.assign(size, 0);
    return BitmapTable::Instance().Add(std::move(bitmap));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" BOOL ddb32GetSize(HBITMAP handle, int* width, int* height) {
  const auto bitmap = BitmapTable::Instance().Find(handle);
  if (!bitmap) return FALSE;
  if (width) *width = bitmap->width;
  if (height) *height = bitmap->height;
  return TRUE;
}

extern "C" BOOL ddb32GetBits(HBITMAP handle, BYTE* bits) {
  if (!bits) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto bitmap = BitmapTable::Instance().Find(handle);
  if (!bitmap) return FALSE;
  std::memcpy(bits, bitmap->bits.data(), bitmap->bits.size());
  return TRUE;
}

extern "C" BOOL ddb32Delete(HBITMAP bitmap) {
  return BitmapTable::Instance().Remove(bitmap) ? TRUE : platform::FailWith(ERROR_INVALID_HANDLE);
}
