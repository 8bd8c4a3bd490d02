/*
 * Turns the kernel's mount list into MountEntry records and finds the entry that holds a path or
 * sits exactly at it. Text flows from ReadMountInfoText through ParseMountInfo, which hands each
 * line to ParseLine and drops those it rejects. Nothing is cached, so each ReadMountTable call
 * reads the current state. The lookups return pointers into the caller's vector, which must
 * outlive them unchanged, and they rely on the table keeping the order of the text.
 */
#include "platform/MountTable.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace platform {
namespace {

// The kernel writes space, tab, newline and backslash as \ooo octal escapes.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto isOct = [](char c) { return c >= '0' && c <= '7'; };
  for (size_t i = 0; i < s.size(); ++i) {
    // "\040" becomes 0*64 + 4*8 + 0 = 32, a space. A backslash without three octal digits after it
    // is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && isOct(s[i + 1]) && isOct(s[i + 2]) &&
        isOct(s[i + 3])) {
      out.push_back(static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) |
                                      (s[i + 3] - '0')));
      // Together with the loop's own step this passes all four characters, so a decoded backslash
      // never starts another escape.
      i += 3;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

// The views point into `line`, and runs of blanks never produce empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <typename T>
bool ParseNumber(std::string_view s, T& out) {
  // The whole text must be a number: "8x" and an empty text both fail.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// May leave `e` partly filled when it returns false, so the caller must then discard it.
bool ParseLine(std::string_view line, MountEntry& e) {
  const auto f = Fields(line);
  // id parent major:minor root mount-point options [optional...] - type source super
  if (f.size() < 10) return false;
  // Six fixed fields come first, then any number of optional ones up to "-". With one, such as
  // "shared:5", the dash is at index 7.
  size_t dash = 6;
  while (dash < f.size() && f[dash] != "-") ++dash;
  if (dash + 3 > f.size()) return false;
  const size_t colon = f[2].find(':');
  if (colon == std::string_view::npos) return false;
  if (!ParseNumber(f[0], e.id) || !ParseNumber(f[1], e.parentId) ||
      !ParseNumber(f[2].substr(0, colon), e.major) ||
      !ParseNumber(f[2].substr(colon + 1), e.minor)) {
    return false;
  }
  // Escapes are decoded only after splitting; a decoded space would otherwise break a mount point
  // in two.
  e.root = Unescape(f[3]);
  e.mountPoint = Unescape(f[4]);
  e.options = std::string(f[5]);
  e.fsType = Unescape(f[dash + 1]);
  e.source = Unescape(f[dash + 2]);
  // The ten-field minimum also counts optional fields, so the last field can still be absent here.
  e.superOptions = dash + 3 < f.size() ? std::string(f[dash + 3]) : std::string();
  return !e.mountPoint.empty() && e.mountPoint.front() == '/';
}

// Compares whole comma-separated items, so "ro" is not found inside "errors=remount-ro".
bool HasOption(std::string_view options, std::string_view name) {
  size_t pos = 0;
  while (pos <= options.size()) {
    size_t comma = options.find(',', pos);
    if (comma == std::string_view::npos) comma = options.size();
    if (options.substr(pos, comma - pos) == name) return true;
    pos = comma + 1;
  }
  return false;
}

}  // namespace

// Either the single mount or the file system beneath it can be read-only.
bool MountEntry::ReadOnly() const { return HasOption(options, "ro") || HasOption(superOptions, "ro"); }

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // A fresh entry per line keeps values of a rejected line out of the next one.
    MountEntry e;
    if (ParseLine(text.substr(pos, end - pos), e)) out.push_back(std::move(e));
    pos = end + 1;
  }
  return out;
}

std::string ReadMountInfoText() {
  // /proc files report a size of 0: read until the end.
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal may interrupt the read; stopping here would cut the table short.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

std::vector<MountEntry> ReadMountTable() { return ParseMountInfo(ReadMountInfoText()); }

const MountEntry* FindMountFor(const std::vector<MountEntry>& table, std::string_view path) {
  const std::string absolute = MakeAbsolutePath(path);
  const MountEntry* best = nullptr;
  for (const MountEntry& e : table) {
    // For "/media/usb/x" both "/" and "/media/usb" pass this test, and the longer one wins below.
    if (!IsPathInside(absolute, e.mountPoint)) continue;
    // Later mounts cover earlier ones at the same place.
    if (best == nullptr || e.mountPoint.size() >= best->mountPoint.size()) best = &e;
  }
  return best;
}

const MountEntry* FindMountAt(const std::vector<MountEntry>& table, std::string_view mountPoint) {
  // Normalising lets "/tmp/" find "/tmp". An empty text would become the current folder.
  const std::string wanted = MakeAbsolutePath(mountPoint);
  const MountEntry* found = nullptr;
  for (const MountEntry& e : table) {
    // No early exit: the last match is the mount that covers the others.
    if (e.mountPoint == wanted) found = &e;
  }
  return found;
}

}  // namespace platform
