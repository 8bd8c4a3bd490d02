// The table of display bitmaps.

#include "k32Cvt/DisplayBitmap.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "k32common/HandleTable.h"
#include "platform/LastError.h"

namespace {

struct Bitmap {
  // Both sides are from 1 to kMaxSide, as ddb32Create refuses other values before it builds a
  // Bitmap.
  int width;
  int height;
  // Four bytes a pixel with no row padding, so a 3 x 2 bitmap takes 24 bytes.
  std::vector<BYTE> bits;
};

k32common::HandleTable<HBITMAP, const Bitmap>& Bitmaps() {
  static k32common::HandleTable<HBITMAP, const Bitmap> table;
  return table;
}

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
    // The caller must supply all size bytes, as no length is passed to check against; null gives a
    // zero-filled bitmap.
    if (bits)
      bitmap->bits.assign(bits, bits + size);
    else
      bitmap->bits.assign(size, 0);
    // A null handle from Add is reported like a failed allocation.
    if (HBITMAP handle = Bitmaps().Add(std::move(bitmap))) return handle;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" BOOL ddb32GetSize(HBITMAP handle, int* width, int* height) {
  const auto bitmap = Bitmaps().Find(handle);
  if (!bitmap) return platform::FailWith(ERROR_INVALID_HANDLE);
  if (width) *width = bitmap->width;
  if (height) *height = bitmap->height;
  return TRUE;
}

// The caller's array must hold width * height * 4 bytes; ddb32GetSize gives the sides to work that
// out.
extern "C" BOOL ddb32GetBits(HBITMAP handle, BYTE* bits) {
  if (!bits) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const auto bitmap = Bitmaps().Find(handle);
  if (!bitmap) return platform::FailWith(ERROR_INVALID_HANDLE);
  std::memcpy(bits, bitmap->bits.data(), bitmap->bits.size());
  return TRUE;
}

extern "C" BOOL ddb32Delete(HBITMAP bitmap) {
  // Take removes the entry, so deleting the same handle twice fails the second time.
  return Bitmaps().Take(bitmap) ? TRUE : platform::FailWith(ERROR_INVALID_HANDLE);
}
