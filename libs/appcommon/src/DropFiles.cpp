/*
 * Builds and reads lists of zero-terminated paths closed by an empty string, with or without a
 * DROPFILES header in front. The three builders differ in how they gather and refuse entries, then
 * share Write, which allocates and fills the block. Write produces narrow text, while
 * ParseDropFiles also takes UTF-16 when the header asks for it. Returned blocks come from calloc
 * and belong to the caller, who passes them to FreeDropFiles.
 */
#include "appcommon/DropFiles.h"
#include "appcommon/AppText.h"

#include <cstdlib>
#include <cstring>

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/ui/MessageBox.h"
#include "platform/ByteOrder.h"

namespace {

constexpr size_t kHeaderSize = sizeof(DROPFILES);
constexpr int kOutOfMemoryText = 1001;

// Writes the block; null when an entry is empty or holds a zero byte.
HGLOBAL Write(const std::vector<std::string>& entries, bool withHeader, size_t* size,
              bool reportMemory) {
  // The five spare bytes stay zero, and the first of them is the closing empty string. "/a" and
  // "/b.c" without a header need 5 + 3 + 5 = 13 bytes.
  size_t total = 5 + (withHeader ? kHeaderSize : 0);
  for (const auto& e : entries) {
    // An empty entry would read as the end of the list, and an inner zero would cut one path into
    // two.
    if (e.empty() || e.find('\0') != std::string::npos) return nullptr;
    total += e.size() + 1;
  }
  auto* block = static_cast<uint8_t*>(std::calloc(total, 1));
  if (!block) {
    if (reportMemory) appcommon::ShowCommonText(nullptr, kOutOfMemoryText);
    return nullptr;
  }
  uint8_t* at = block;
  if (withHeader) {
    platform::StoreLE32(block, kHeaderSize);  // pt, fNC and fWide stay 0
    at += kHeaderSize;
  }
  for (const auto& e : entries) {
    std::memcpy(at, e.data(), e.size());
    // Steps over the terminator, which calloc has already set to zero.
    at += e.size() + 1;
  }
  // Set on success only; after a null return the caller's size is unchanged.
  if (size) *size = total;
  return block;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return platform::AddTrailingSeparator(folder) + name;
}

}  // namespace

HGLOBAL BuildDropFiles(const std::vector<std::string>& paths, bool withHeader, size_t* size) {
  return Write(paths, withHeader, size, false);
}

HGLOBAL CreateSelectionDropFiles(IDropFileSelection& selection, UINT memFlags, UINT formatFlags,
                                 BOOL realPath, BOOL noFolders, LPCSTR path, size_t* size) {
  (void)memFlags;  // every block is zero-filled memory of its own here
  const bool header = formatFlags == kDropListHeader || formatFlags == kDropListHeaderAlt;
  // Comes before the first GetCount, so the counts and names below are those of the refilled
  // selection.
  selection.Refill(noFolders != 0);
  std::vector<std::string> entries;
  if (path) {
    if (realPath) {
      // With realPath the given path only selects this branch; the entry itself is the selection's
      // first real path.
      if (selection.GetCount() < 1) return nullptr;
      entries.push_back(selection.GetRealPath(0, true));
    } else {
      entries.push_back(InFolder(std::string(platform::PathFolder(path)),
                                 std::string(platform::PathName(path))));
    }
  } else {
    const int count = selection.GetCount();
    if (count <= 0) return nullptr;
    const std::string folder = selection.GetFolderPath();
    for (int i = 0; i < count; ++i) {
      entries.push_back(realPath ? selection.GetRealPath(i, true)
                                 : InFolder(folder, selection.GetName(i)));
    }
  }
  for (const auto& e : entries) {
    // One empty entry refuses the whole list here, whereas CreateDropFiles keeps the entries
    // before it.
    if (e.empty()) return nullptr;
  }
  return Write(entries, header, size, true);
}

void ReleaseSelectionFiles(IDropFileSelection& selection) { selection.ReleaseRealPaths(); }

HGLOBAL CreateDropFiles(const std::string& folder, IDropFileSelection& selection, BOOL realPath,
                        size_t* size) {
  std::vector<std::string> entries;
  for (int i = 0; i < selection.GetCount(); ++i) {
    std::string e = realPath ? selection.GetRealPath(i, false) : InFolder(folder, selection.GetName(i));
    if (e.empty()) break;  // an empty entry ends the list early
    entries.push_back(std::move(e));
  }
  // With no entries this still yields a block: the header followed by five zero bytes, which
  // parses as an empty list.
  return Write(entries, true, size, false);
}

void FreeDropFiles(HGLOBAL block) { std::free(block); }

namespace {
bool ParseInto(std::span<const uint8_t> block, bool withHeader, std::vector<std::string>& paths) {
  size_t at = 0;
  bool wide = false;
  if (withHeader) {
    if (block.size() < kHeaderSize) return false;
    at = platform::LoadLE32(block.data());
    // fWide sits at byte 16, after the 4-byte offset, the 8-byte point and the 4-byte fNC.
    wide = platform::LoadLE32(block.data() + 16) != 0;
    // The offset comes from the block, so it may point neither into the header nor past the end.
    // An offset equal to the size passes here and fails at the first read.
    if (at < kHeaderSize || at > block.size()) return false;
  }
  if (!wide) {
    while (true) {
      if (at >= block.size()) return false;  // no closing empty string
      const auto* start = block.data() + at;
      const void* zero = std::memchr(start, 0, block.size() - at);
      if (!zero) return false;
      // For the bytes "a", 0, "bc", 0, 0 the starts are 0, 2 and 5; the zero length at 5 ends the
      // list with success.
      const size_t len = static_cast<const uint8_t*>(zero) - start;
      if (len == 0) return true;
      paths.emplace_back(reinterpret_cast<const char*>(start), len);
      at += len + 1;
    }
  }
  while (true) {
    std::vector<char16_t> units;
    while (true) {
      // A unit needs two bytes, so an odd byte left at the end fails instead of being read past.
      if (at + 2 > block.size()) return false;
      const char16_t u = static_cast<char16_t>(platform::LoadLE16(&block[at]));
      at += 2;
      if (u == 0) break;
      units.push_back(u);
    }
    if (units.empty()) return true;
    paths.push_back(platform::Utf16ToUtf8(std::u16string_view(units.data(), units.size())));
  }
}
}  // namespace

bool ParseDropFiles(std::span<const uint8_t> block, bool withHeader,
                    std::vector<std::string>& paths) {
  paths.clear();
  if (ParseInto(block, withHeader, paths)) return true;
  // ParseInto may have stored some paths before it failed; the caller gets none of them.
  paths.clear();
  return false;
}
