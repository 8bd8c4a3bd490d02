/*
 * Translates a typed network path such as //host/share/dir into the local path where that share is
 * mounted. FindNetworkMountPath splits the text into host and rest, while SourceOf brings each
 * mount entry into the same host and path form. The longest source that leads the typed path wins,
 * and what is left of the path is appended to its mount point. An empty result means that no mount
 * serves the path.
 */
#include "mainframe/NetworkPaths.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace {

// Where a network mount's files come from: "//host" + path.
struct NetworkSource {
  std::string host;
  std::string path;  // "/share/sub" or "/export"; no trailing '/'
  bool windowsShare = false;
};

std::string Slashes(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

void TrimTrailingSlashes(std::string& path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
}

// Writes out only on success; other file system types and sources without a host give false.
bool SourceOf(const platform::MountEntry& e, NetworkSource& out) {
  static constexpr std::string_view kShares[] = {"cifs", "smb3", "smbfs"};
  static constexpr std::string_view kExports[] = {"nfs", "nfs4", "fuse.sshfs", "ceph", "glusterfs", "afs"};
  const bool share = std::find(std::begin(kShares), std::end(kShares), e.fsType) != std::end(kShares);
  const bool exported = std::find(std::begin(kExports), std::end(kExports), e.fsType) != std::end(kExports);
  if (!share && !exported) return false;
  std::string host, path;
  const std::string source = Slashes(e.source);
  if (source.rfind("//", 0) == 0) {
    const size_t slash = source.find('/', 2);
    host = source.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    path = slash == std::string::npos ? "" : source.substr(slash);
  } else {
    // "host:/export", with an optional "user@" before the host.
    const size_t colon = source.find(':');
    if (colon == std::string::npos || colon + 1 >= source.size() || source[colon + 1] != '/') return false;
    host = source.substr(0, colon);
    // The last '@' counts, so a user name that itself holds an '@' is dropped whole.
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    path = source.substr(colon + 1);
  }
  if (host.empty()) return false;
  // A mount of a folder inside the file system serves that folder.
  if (!e.root.empty() && e.root != "/") path += e.root;
  // The folder boundary test of the caller needs this. A source of "/" becomes empty and so
  // matches every path on its host.
  TrimTrailingSlashes(path);
  out = {host, path, share};
  return true;
}

}  // namespace

bool IsNetworkPathText(std::string_view text) {
  return text.size() >= 2 && (text[0] == '/' || text[0] == '\\') && (text[1] == '/' || text[1] == '\\');
}

std::string FindNetworkMountPath(std::string_view text, const std::vector<platform::MountEntry>& table) {
  if (!IsNetworkPathText(text)) return {};
  const std::string typed = Slashes(text);
  const size_t slash = typed.find('/', 2);
  const std::string host = typed.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
  const std::string rest = slash == std::string::npos ? "/" : typed.substr(slash);  // starts with '/'
  if (host.empty()) return {};
  const platform::MountEntry* best = nullptr;
  size_t bestLength = 0;
  for (const platform::MountEntry& e : table) {
    NetworkSource src;
    if (!SourceOf(e, src) || !platform::EqualsNoCase(src.host, host)) continue;
    // Keeps head and the boundary test below from reading past the end of rest.
    if (rest.size() < src.path.size()) continue;
    const std::string_view head(rest.data(), src.path.size());
    // Windows shares match without regard to case, exports only exactly.
    const bool same = src.windowsShare ? platform::EqualsNoCase(head, src.path) : head == src.path;
    // The source must end at a folder boundary of the typed path.
    if (!same || (rest.size() > src.path.size() && rest[src.path.size()] != '/')) continue;
    // With equal lengths the later table entry wins, because of the >=.
    if (!best || src.path.size() >= bestLength) {
      best = &e;
      bestLength = src.path.size();
    }
  }
  if (!best) return {};
  std::string local = best->mountPoint;
  TrimTrailingSlashes(local);
  // With "/media/x" typed after the host and "/media" mounted at "/mnt/m", the tail is "/x" and
  // the result "/mnt/m/x".
  std::string tail = rest.substr(bestLength);
  // An exact match still ends in '/', which also keeps the result valid when the mount point "/"
  // was trimmed to nothing.
  if (tail.empty()) tail = "/";
  return local + tail;
}
