/*
 * Takes VFS paths apart, matches names against wildcards, fixes trailing separators and reads file
 * names out of a drop record. The functions share no state; each works on its arguments alone, and
 * only the zip and existence tests go to the file system. Those two accept only paths with a
 * leading '/', and turn others down before any disk access. Splitting feeds the parent lookup, and
 * the extension lookup feeds the zip test.
 */
#include "vfs/VfsPath.h"

#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"

namespace {

using platform::AsciiToUpper;
using platform::EqualsNoCaseAscii;

}  // namespace

// With '/' as separator, "R/a/b/c.txt" gives root "R", rest "a/b/c.txt", folder "a/b" and name
// "c.txt". A path without a separator is all root. Null outputs are skipped.
void SplitVfsPath(std::string_view path, std::string* root, std::string* rest, std::string* folder,
                  std::string* name) {
  // Outputs are cleared before path is read, so path must not view any of them.
  for (std::string* s : {root, rest, folder, name})
    if (s) s->clear();
  const size_t first = path.find(kVfsSeparator);
  if (first == std::string_view::npos) {
    if (root) root->assign(path);
    return;
  }
  if (root) root->assign(path.substr(0, first));
  const std::string_view r = path.substr(first + 1);
  if (rest) rest->assign(r);
  const size_t last = r.rfind(kVfsSeparator);
  if (last == std::string_view::npos) {
    if (name) name->assign(r);
  } else {
    if (folder) folder->assign(r.substr(0, last));
    if (name) name->assign(r.substr(last + 1));
  }
}

std::string VfsParentFolder(std::string_view path) {
  std::string root, folder;
  SplitVfsPath(path, &root, nullptr, &folder, nullptr);
  // "R/x" has no folder part, so the parent is the bare root, without a trailing separator.
  if (folder.empty() && !root.empty()) return root;
  return root + kVfsSeparator + folder;
}

BOOL MatchWildcard(std::string_view pattern, std::string_view nameIn) {
  std::string name(nameIn);
  // The added dot lets "*.*" match names without one, such as "README".
  if (pattern == "*.*" && name.find('.') == std::string::npos) name += '.';
  size_t cur = 0;   // cursor in the name
  size_t p = 0;     // position in the pattern
  bool match = true;
  while (p < pattern.size()) {
    const char pc = pattern[p];
    if (pc == '?') {
      if (cur < name.size()) ++cur;
      else { match = false; break; }
      ++p;
      continue;
    }
    if (pc != '*') {
      if (cur >= name.size() || AsciiToUpper(pc) != AsciiToUpper(name[cur])) {
        match = false;
        break;
      }
      ++cur;
      ++p;
      continue;
    }
    // '*'
    if (p + 1 == pattern.size()) {
      cur = name.size();
      ++p;
      continue;
    }
    // With another wildcard ahead, the literal text between the two is first compared with the
    // tail of the name; failing that, the single-character search below takes over.
    const size_t next = pattern.find_first_of("*?", p + 1);
    if (next != std::string_view::npos) {
      const std::string_view segment = pattern.substr(p + 1, next - p - 1);
      bool found = false;
      for (size_t t = cur; t <= name.size(); ++t) {
        if (EqualsNoCaseAscii(std::string_view(name).substr(t), segment)) {
          cur = t;
          p = next;
          found = true;
          break;
        }
      }
      if (found) continue;
    }
    // c is a literal here, because an empty segment between adjacent wildcards always matches at
    // the end of the name. For "*.txt" on "a.txt", the '.' is found at 1, cur becomes 2 and "txt"
    // is then compared literally.
    const char c = pattern[p + 1];
    size_t at = std::string::npos;
    for (size_t t = cur; t < name.size(); ++t)
      if (AsciiToUpper(name[t]) == AsciiToUpper(c)) { at = t; break; }
    if (at != std::string::npos) {
      cur = at + 1;
      p += 2;  // go on after c
    } else {
      p += 1;  // c itself must match at the cursor
    }
  }
  // The name must be used up too: "ab" does not match "abc".
  return (match && cur >= name.size()) ? TRUE : FALSE;
}

std::string RemoveFileExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string GetFileExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = path.substr(dot + 1);
  // A separator after the last dot means the dot belongs to a folder, as in "a.b/c".
  if (ext.find(kVfsSeparator) != std::string_view::npos) return {};
  return std::string(ext);
}

BOOL HasExtension(std::string_view path, std::string_view extension) {
  const std::string ext = GetFileExtension(path);
  // The extension is passed without its dot; "name." counts as having none.
  return (!ext.empty() && EqualsNoCaseAscii(ext, extension)) ? TRUE : FALSE;
}

bool IsNativeVfsPath(std::string_view path) { return !path.empty() && path.front() == '/'; }

BOOL IsZipFile(std::string_view path) {
  if (!IsNativeVfsPath(path) || !HasExtension(path, "zip")) return FALSE;
  const DWORD attr = GetFileAttributesA(std::string(path).c_str());
  // A folder named like an archive is rejected.
  return (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) ? TRUE : FALSE;
}

// True for folders as well as files.
BOOL FileExists(std::string_view path) {
  if (!IsNativeVfsPath(path)) return FALSE;
  return GetFileAttributesA(std::string(path).c_str()) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

// Returns the separator's index, or -1 with both outputs untouched. "a/b/c" splits into "a" and
// "b/c" at the first, "a/b" and "c" at the last.
int SplitPathAtSlash(const std::string& path, BOOL first, std::string* left, std::string* right) {
  const size_t at = first ? path.find(kVfsSeparator) : path.rfind(kVfsSeparator);
  if (at == std::string::npos) return -1;
  if (left) *left = path.substr(0, at);
  if (right) *right = path.substr(at + 1);
  return static_cast<int>(at);
}

void AddTrailingSlash(std::string& path) {
  if (path.empty() || path.back() != kVfsSeparator) path += kVfsSeparator;
}

BOOL AddTrailingSlashBuf(char* buffer, size_t size) {
  if (!buffer || size == 0) return FALSE;
  const size_t len = strnlen(buffer, size);
  if (len == size) return FALSE;
  if (len > 0 && buffer[len - 1] == kVfsSeparator) return TRUE;
  // Needs room for the separator and the zero: "abc" requires size 5. On failure the buffer stays
  // unchanged.
  if (len + 2 > size) return FALSE;
  buffer[len] = kVfsSeparator;
  buffer[len + 1] = '\0';
  return TRUE;
}

// Removes one separator at most, so a lone separator becomes an empty string.
void RemoveTrailingSlash(std::string& path) {
  if (!path.empty() && path.back() == kVfsSeparator) path.pop_back();
}

void RemoveTrailingSlashBuf(char* buffer) {
  if (!buffer) return;
  const size_t len = strlen(buffer);
  if (len > 0 && buffer[len - 1] == kVfsSeparator) buffer[len - 1] = '\0';
}

// Appends to out without clearing it, and returns TRUE only if at least one name was added.
BOOL GetDropFileList(const void* drop, size_t size, std::vector<std::string>& out) {
  // The drop record: offset of the name list, a point, a non-client flag
  // and the wide-character flag (ours are always narrow).
  constexpr size_t kHeader = 20;
  if (!drop || size < kHeader) return FALSE;
  const auto* bytes = static_cast<const unsigned char*>(drop);
  platform::ByteReader header(std::span<const uint8_t>(bytes, kHeader));
  const DWORD offset = header.U32();
  // Skips the point (8 bytes) and the non-client flag (4).
  header.Skip(12);
  const DWORD wide = header.U32();
  if (offset < kHeader || offset >= size || wide != 0) return FALSE;
  size_t at = offset;
  size_t added = 0;
  while (at < size) {
    const auto* start = reinterpret_cast<const char*>(bytes + at);
    const size_t len = strnlen(start, size - at);
    if (len == size - at) return added > 0 ? TRUE : FALSE;  // no terminating zero
    // An empty name marks the end of the list.
    if (len == 0) break;
    std::string name(start, len);
    if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
    out.push_back(platform::ToUtf8Lenient(name));
    ++added;
    // Steps by the full length, not the shortened one, so the next name starts in the right place.
    at += len + 1;
  }
  return added > 0 ? TRUE : FALSE;
}
