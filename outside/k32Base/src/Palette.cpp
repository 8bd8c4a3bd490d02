// The palette table.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "BufferTable.h"
#include "k32Base/k32Palette.h"
#include "k32common/HandleTable.h"
#include "platform/LastError.h"

namespace {

using Colours = std::vector<COLORREF>;
// The colour lists are const and shared: once found, a list can be read without a lock, and it
// lives on for its holders after the handle is deleted.
k32common::HandleTable<HPALETTE, const Colours>& Palettes() {
  static k32common::HandleTable<HPALETTE, const Colours> table;
  return table;
}

// Running out of memory and a table that gives no handle end the same way: null with
// ERROR_NOT_ENOUGH_MEMORY.
HPALETTE Publish(Colours colours) {
  try {
    auto shared = std::make_shared<const Colours>(std::move(colours));
    if (HPALETTE palette = Palettes().Add(std::move(shared))) return palette;
  } catch (const std::bad_alloc&) {
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

}  // namespace

extern "C" HPALETTE pal32Create(const COLORREF* colours, int count) {
  if (!colours || count < 1 || count > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Publish(Colours(colours, colours + count));
}

// With a null out it returns the palette's size and ignores start and count. Otherwise it copies
// what exists from start on: 16 colours, start 10 and count 20 give 6. A start past the end gives
// 0 without setting an error.
extern "C" int pal32GetEntries(HPALETTE palette, int start, int count, COLORREF* out) {
  const auto colours = Palettes().Find(palette);
  if (!colours) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!out) return static_cast<int>(colours->size());
  if (start < 0 || count < 0 || static_cast<size_t>(start) >= colours->size()) return 0;
  const int n = std::min(count, static_cast<int>(colours->size()) - start);
  std::memcpy(out, colours->data() + start, static_cast<size_t>(n) * sizeof(COLORREF));
  return n;
}

// Drops only the table's reference; a buffer given this palette keeps its colours.
extern "C" BOOL pal32Delete(HPALETTE palette) {
  if (Palettes().Take(palette)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

extern "C" HPALETTE disp32PalDuplicate(HPALETTE palette) {
  const auto colours = Palettes().Find(palette);
  if (!colours) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return Publish(*colours);
}

// The buffer shares the palette's list rather than copying it. A null palette takes the buffer's
// colours away, while an unknown one fails and leaves them unchanged.
extern "C" BOOL buf32SetPalette(HBUF32 handle, HPALETTE palette) {
  const auto buffer = k32base::FindBuffer(handle);
  if (!buffer) return FALSE;
  std::shared_ptr<const Colours> colours;
  if (palette) {
    colours = Palettes().Find(palette);
    if (!colours) return platform::FailWith(ERROR_INVALID_HANDLE);
  }
  std::lock_guard lock(buffer->Mutex());
  buffer->colours = std::move(colours);
  return TRUE;
}

extern "C" HPALETTE buf32GetPalette(HBUF32 handle) {
  const auto buffer = k32base::FindBuffer(handle);
  if (!buffer) return nullptr;
  // Only the pointer is taken under the lock; the list is copied and published after it is
  // released, so other users of the buffer don't wait for that.
  std::shared_ptr<const Colours> colours;
  {
    std::lock_guard lock(buffer->Mutex());
    colours = buffer->colours;
  }
  if (!colours || colours->empty()) return nullptr;
  // Makes a new palette on each call, which stays in the table until pal32Delete is called for it.
  return Publish(*colours);
}
