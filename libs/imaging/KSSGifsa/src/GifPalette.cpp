/*
 * Keeps palettes in a process-wide table and gives callers opaque handles to them. Creation copies
 * the caller's entries, and the table owns the copy until deletion. Lookups and changes run under
 * g_lock, and a handle that is not in the table yields 0 or FALSE without being dereferenced.
 */
#include "KSSGifsa/GifPalette.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Palette {
  std::vector<GIFPALENTRY> entries;
};

// Live palettes by handle value. A handle is the address of its palette,
// looked up here before use.
std::mutex g_lock;
std::unordered_map<HPALETTE, std::unique_ptr<Palette>>& Table() {
  static std::unordered_map<HPALETTE, std::unique_ptr<Palette>> table;
  return table;
}

}  // namespace

extern "C" {

HPALETTE GifCreatePalette(const GIFPALENTRY* entries, UINT count) {
  if (!entries || count == 0 || count > 256) return nullptr;
  auto palette = std::make_unique<Palette>();
  palette->entries.assign(entries, entries + count);
  // Taken before the move below, which empties `palette` but leaves the object at the same
  // address.
  auto handle = reinterpret_cast<HPALETTE>(palette.get());
  std::lock_guard<std::mutex> guard(g_lock);
  Table().emplace(handle, std::move(palette));
  return handle;
}

UINT GifGetPaletteEntries(HPALETTE palette, UINT start, UINT count, GIFPALENTRY* out) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto it = Table().find(palette);
  if (it == Table().end()) return 0;
  const auto& entries = it->second->entries;
  // A null `out` asks for the total, whatever `start` and `count` say.
  if (!out) return static_cast<UINT>(entries.size());
  if (start >= entries.size()) return 0;
  // Of 256 entries, start 250 and count 10 give 6.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(entries.size()) - start);
  std::memcpy(out, entries.data() + start, n * sizeof(GIFPALENTRY));
  return n;
}

BOOL GifDeletePalette(HPALETTE palette) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Table().erase(palette) ? TRUE : FALSE;
}

}  // extern "C"
