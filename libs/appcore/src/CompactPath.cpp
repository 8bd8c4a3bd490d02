/*
 * Shortens a path in place to about n bytes for display, keeping its head and file name and
 * putting "..." for the folders between; when even the name is too long, the name itself is cut.
 */
#include "appcore/CompactPath.h"

#include "platform/Paths.h"

namespace appcore {

void CompactPath(std::string& path, size_t n) {
  constexpr char sep = platform::kPathSeparator;
  const size_t len = path.size();
  if (len <= n) return;

  const size_t lastSep = path.rfind(sep);
  const std::string name = lastSep == std::string::npos ? path : path.substr(lastSep + 1);
  if (n < name.size()) {
    size_t m = n & ~static_cast<size_t>(1);
    if (m < 4) m = 4;
    // Never cut inside a UTF-8 character.
    size_t keep = m - 4;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    path = name.substr(0, keep) + "...";
    return;
  }

  // The kept head: a network path's server (and share), a local path's
  // first folder.
  size_t headEnd = 0;
  if (len > 2 && path[0] == sep && path[1] == sep && path[2] != sep) {
    headEnd = path.find(sep, 2);
    if (headEnd == std::string::npos || headEnd > lastSep) headEnd = lastSep;
  }
  if (len - name.size() > 3 && headEnd < lastSep) {
    const size_t next = path.find(sep, headEnd + 1);
    headEnd = (next == std::string::npos || next > lastSep) ? lastSep : next;
  }
  // The 5 stands for "/..." and the separator before the name, so the loop below ends at the last
  // separator at the latest.
  if (n < headEnd + name.size() + 5) {
    path = name;
    return;
  }
  size_t tail = headEnd;
  // With n = 30, "/home/user/pictures/holiday/img.jpg" gives 39, 34, then 25, and becomes
  // "/home/.../holiday/img.jpg".
  while (headEnd + (len - tail) + 4 > n) {
    const size_t next = path.find(sep, tail + 1);
    if (next == std::string::npos) break;  // cannot happen: the name fits
    tail = next;
  }
  path = path.substr(0, headEnd) + sep + "..." + path.substr(tail);
}

}  // namespace appcore
