/*
 * Does the program's path work: splitting, joining, cleaning up, comparing, matching wildcards and
 * finding the mount that holds a path. Most of it is pure text work; only the absolute form, the
 * drive functions and what builds on them ask the system. NormalizePath is the common base, since
 * comparison, containment and the absolute form all reduce their input with it first. The
 * splitting functions return views into the caller's text, which must outlive them.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/LastError.h"
#include "platform/MountTable.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace platform {

std::string_view PathFolder(std::string_view path) {
  const size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string_view::npos) return {};
  // The root's slash is kept, because an empty folder would mean a path without any separator.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string_view PathName(std::string_view path) {
  const size_t slash = path.rfind(kPathSeparator);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view PathExtension(std::string_view path) {
  // Searching only the name keeps the dot in "/a.b/file" from counting as an extension.
  const std::string_view name = PathName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string_view PathWithoutExtension(std::string_view path) {
  const std::string_view name = PathName(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return path;
  // Cuts the extension with its dot: "/a/b/c.jpg" has 10 characters, the name 5 with the dot at 1,
  // so 4 go and "/a/b/c" stays.
  return path.substr(0, path.size() - (name.size() - dot));
}

bool HasExtension(std::string_view path, std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  const std::string_view name = PathName(path);
  // PathExtension is empty both for "photo" and for "photo."; without this test an empty `ext`
  // would match a name that has no dot.
  if (name.rfind('.') == std::string_view::npos) return false;
  return EqualsNoCase(PathExtension(path), ext);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (name.empty()) return std::string(folder);
  // Leading separators of the name are dropped below, so "/a/" and "/b" give "/a/b" and an
  // absolute-looking name stays under the folder.
  std::string out(folder);
  while (!name.empty() && name.front() == kPathSeparator) name.remove_prefix(1);
  if (out.back() != kPathSeparator) out.push_back(kPathSeparator);
  out.append(name);
  return out;
}

bool HasTrailingSeparator(std::string_view path) {
  return !path.empty() && path.back() == kPathSeparator;
}

std::string AddTrailingSeparator(std::string_view path) {
  std::string out(path);
  if (!HasTrailingSeparator(out)) out.push_back(kPathSeparator);
  return out;
}

std::string RemoveTrailingSeparator(std::string_view path) {
  // The size test protects the root. Just one separator goes, so "/a//" becomes "/a/".
  if (path.size() > 1 && path.back() == kPathSeparator) path.remove_suffix(1);
  return std::string(path);
}

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == kPathSeparator; }

// Keeps the parts as a stack on which ".." removes the last one. Works on the text alone and never
// looks at symbolic links.
std::string NormalizePath(std::string_view path) {
  const bool absolute = IsAbsolutePath(path);
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find(kPathSeparator, pos);
    if (next == std::string_view::npos) next = path.size();
    const std::string_view part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // For "a/../.." the first ".." removes "a", and the second finds the stack empty and is
      // kept, giving "..". A kept ".." must not be removed by the next one, or "../.." would
      // shrink to nothing.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);  // a relative path may start above its folder
      }
      continue;  // ".." above the root stays at the root
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(kPathSeparator);
    out.append(parts[i]);
  }
  if (out.empty()) out = ".";
  return out;
}

std::string MakeAbsolutePath(std::string_view path) {
  if (IsAbsolutePath(path)) return NormalizePath(path);
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // Without a readable current folder the path is taken from the root. An empty path gives the
  // current folder itself.
  return NormalizePath(JoinPath(ec ? "/" : cwd.string(), path));
}

int ComparePaths(std::string_view a, std::string_view b) {
  const int c = NormalizePath(a).compare(NormalizePath(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsPathInside(std::string_view path, std::string_view folder) {
  const std::string p = NormalizePath(path);
  const std::string f = NormalizePath(folder);
  if (p == f) return true;
  // The root already ends in a separator, so the boundary test below would fail for "/anything".
  if (f == "/") return IsAbsolutePath(p);
  // The character after the prefix must be a separator; otherwise "/media/usb2" would count as
  // inside "/media/usb".
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == kPathSeparator;
}

int CompareNames(std::string_view a, std::string_view b) { return CompareNoCase(a, b); }

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
size_t SequenceLength(unsigned char lead) {
  // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a valid sequence and count
  // as one byte.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Splits a text into its characters (UTF-8 sequences; invalid bytes alone).
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    // A sequence cut off by the end of the text is taken byte by byte, which keeps substr and the
    // index within the text.
    if (i + n > text.size()) n = 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

bool SameCharacter(std::string_view a, std::string_view b) {
  // Plain ASCII is folded directly ('A' is 65, 'a' is 97); longer characters go through the
  // general comparison.
  if (a.size() == 1 && b.size() == 1) {
    char x = a[0], y = b[0];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    return x == y;
  }
  return EqualsNoCase(a, b);
}

// Matches without recursion by remembering just the latest star. That is enough, because giving an
// earlier star more text could not help once the part after it has matched.
bool Glob(const std::vector<std::string_view>& pat, const std::vector<std::string_view>& name) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == "*") {
      // The star first takes nothing; `starN` marks where the text after its run begins.
      starP = p++;
      starN = n;
    } else if (p < pat.size() && (pat[p] == "?" || SameCharacter(pat[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the star takes one more character and the rest is tried again. With "*x" and
      // "xxx" this happens twice, until the last "x" meets the end of the name.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == "*") ++p;
  // Stars left over match an empty run, but any other remaining pattern character means the name
  // was too short.
  return p == pat.size();
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  // Split into characters, not bytes, so that '?' stands for a whole "ä".
  const auto nameChars = Characters(name);
  if (Glob(Characters(pattern), nameChars)) return true;
  // As on Windows, a trailing ".*" also matches a name without any dot.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    // "IMG*.*" fails on "IMG0001" for want of a dot, then matches here as "IMG*".
    return Glob(Characters(pattern.substr(0, pattern.size() - 2)), nameChars);
  }
  return false;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

BOOL CopyPathToBuffer(std::string_view path, std::span<char> buffer) {
  // One byte is reserved for the zero, so a buffer of N bytes takes at most N - 1 characters.
  if (path.size() + 1 > buffer.size()) return FailWith(ERROR_FILENAME_EXCED_RANGE);
  std::memcpy(buffer.data(), path.data(), path.size());
  buffer[path.size()] = '\0';
  return TRUE;
}

std::string GetDriveRoot(std::string_view path) {
  std::string absolute = MakeAbsolutePath(path);
  std::error_code ec;
  // Symbolic links in the existing part lead to where the file really lives.
  const fs::path resolved = fs::weakly_canonical(fs::path(absolute), ec);
  // If resolving fails, the unresolved absolute form is used instead.
  if (!ec) absolute = NormalizePath(resolved.string());
  // The table needs a name here because `entry` points into it until the mount point is copied
  // out.
  const auto table = ReadMountTable();
  const MountEntry* entry = FindMountFor(table, absolute);
  return entry ? entry->mountPoint : std::string();
}

bool IsDriveRoot(std::string_view path) {
  // The empty test comes first because FindMountAt would take an empty path for the current
  // folder.
  return !path.empty() && FindMountAt(ReadMountTable(), path) != nullptr;
}

}  // namespace platform

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  if (fileName == nullptr || *fileName == '\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  const std::string full = platform::MakeAbsolutePath(fileName);
  // The two results differ by one: "/a/b/c.jpg" gives 10 when copied and 11 when the buffer is too
  // short. In the second case `filePart` is not written either.
  if (buffer == nullptr || full.size() + 1 > bufferLength) {
    return static_cast<DWORD>(full.size() + 1);
  }
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (filePart != nullptr) {
    const size_t slash = full.rfind('/');
    // Only the root "/" ends in a separator after normalising; it has no name part, so the caller
    // gets null.
    const bool hasName = slash != std::string::npos && slash + 1 < full.size();
    *filePart = hasName ? buffer + slash + 1 : nullptr;
  }
  return static_cast<DWORD>(full.size());
}
