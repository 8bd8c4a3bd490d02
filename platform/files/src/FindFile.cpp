// FindFirstFile / FindNextFile / FindClose over getdents64 and statx.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "FileInfo.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace {

using platform::files::FileInfo;

// One running search. The HANDLE given out is this object's address; a set
// of live searches lets a stale or foreign handle fail cleanly.
//
// The folder is read in runs: a block of names from the kernel, then the
// status of up to kRun of them one after the other, handed out one by one
// afterwards. A caller that does its own work between two entries then
// does not pay, at every entry, for coming back from the kernel to code
// and data it has not touched for a while.
struct FindSearch {
  static constexpr size_t kBlock = 64 << 10;
  static constexpr size_t kRun = 64;

  struct Ready {
    FileInfo info;
    const char* name;  // in `block`, which is not read again before the run is handed out
    size_t nameLength;
  };

  std::string folder;   // "" for the current folder
  std::string pattern;  // last component of the request
  bool everyName = false;  // the pattern matches every name
  int fd = -1;
  // Taken once for the whole listing.
  platform::files::Credentials who = platform::files::Credentials::Current();
  std::unique_ptr<char[]> block;
  size_t blockLength = 0;
  size_t blockAt = 0;
  bool ended = false;
  std::vector<Ready> run;
  size_t runAt = 0;
  ~FindSearch() {
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_mutex;
std::unordered_set<FindSearch*>& LiveSearches() {
  static std::unordered_set<FindSearch*> live;
  return live;
}

bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// "." and "..", when the pattern matches them, as the first run; none in
// the root folder, which has no parent (its ".." is itself).
void StartWithDots(FindSearch& s) {
  static const char* const kDots[] = {".", ".."};
  if (!platform::MatchWildcard(s.pattern, kDots[0]) && !platform::MatchWildcard(s.pattern, kDots[1])) return;
  FileInfo here, parent;
  const bool hereOk = platform::files::StatAt(s.fd, kDots[0], here) == 0;
  const bool parentOk = platform::files::StatAt(s.fd, kDots[1], parent) == 0;
  if (hereOk && parentOk && here.dev == parent.dev && here.ino == parent.ino) return;
  if (hereOk && platform::MatchWildcard(s.pattern, kDots[0])) s.run.push_back({here, kDots[0], 1});
  if (parentOk && platform::MatchWildcard(s.pattern, kDots[1])) s.run.push_back({parent, kDots[1], 2});
}

// The next run of matching entries with their status; false at the end.
bool ReadRun(FindSearch& s) {
  s.run.clear();
  s.runAt = 0;
  for (;;) {
    while (s.blockAt < s.blockLength && s.run.size() < FindSearch::kRun) {
      const auto* e = reinterpret_cast<const struct dirent64*>(s.block.get() + s.blockAt);
      s.blockAt += e->d_reclen;
      const char* name = e->d_name;
      if (IsDotName(name)) continue;
      const std::string_view view(name);
      if (!s.everyName && !platform::MatchWildcard(s.pattern, view)) continue;
      FileInfo info;
      // An entry removed since the folder was read is passed over. The entry
      // is looked up in the open folder, not through the folder's path again.
      if (platform::files::StatAtOrLink(s.fd, name, info) != 0) continue;
      s.run.push_back({info, name, view.size()});
    }
    if (!s.run.empty()) return true;
    if (s.ended) return false;
    ssize_t n;
    do {
      n = ::getdents64(s.fd, s.block.get(), FindSearch::kBlock);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      s.ended = true;
      return false;
    }
    s.blockLength = static_cast<size_t>(n);
    s.blockAt = 0;
  }
}

// Fills the next matching entry; false at the end.
bool NextEntry(FindSearch& s, WIN32_FIND_DATAA* data) {
  if (s.runAt == s.run.size() && (s.fd < 0 || !ReadRun(s))) return false;
  const FindSearch::Ready& r = s.run[s.runAt++];
  platform::files::FillFindData(r.info, std::string_view(r.name, r.nameLength), data, s.who);
  return true;
}

HANDLE Publish(std::unique_ptr<FindSearch> search) {
  std::lock_guard lock(g_mutex);
  FindSearch* raw = search.release();
  LiveSearches().insert(raw);
  return raw;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (fileName == nullptr || findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (*fileName == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<FindSearch>();
  const std::string_view request = fileName;
  search->folder = std::string(platform::PathFolder(request));
  search->pattern = std::string(platform::PathName(request));
  if (search->pattern.empty()) {  // "folder/" names no entry
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  if (!platform::HasWildcards(search->pattern)) {
    // A plain name reports that one entry.
    FileInfo info;
    if (int err = platform::files::StatPathOrLink(fileName, info)) {
      SetLastError(platform::files::ErrorForPath(err, fileName));
      return INVALID_HANDLE_VALUE;
    }
    platform::files::FillFindData(info, search->pattern, findData, search->who);
    return Publish(std::move(search));
  }

  const std::string folder = search->folder.empty() ? std::string(".") : search->folder;
  search->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (search->fd < 0) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  search->everyName = search->pattern == "*" || search->pattern == "*.*";
  search->block = std::make_unique<char[]>(FindSearch::kBlock);
  search->run.reserve(FindSearch::kRun);
  StartWithDots(*search);
  if (!NextEntry(*search, findData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return Publish(std::move(search));
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
  if (findData == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER);
  auto* search = static_cast<FindSearch*>(findFile);
  {
    std::lock_guard lock(g_mutex);
    if (LiveSearches().count(search) == 0) return platform::FailWith(ERROR_INVALID_HANDLE);
  }
  // A search belongs to one thread at a time, as on Windows: no lock while
  // the folder is read.
  if (!NextEntry(*search, findData)) return platform::FailWith(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL FindClose(HANDLE findFile) {
  std::unique_ptr<FindSearch> owned;
  {
    std::lock_guard lock(g_mutex);
    auto* search = static_cast<FindSearch*>(findFile);
    if (LiveSearches().erase(search) == 0) return platform::FailWith(ERROR_INVALID_HANDLE);
    owned.reset(search);
  }
  return TRUE;
}
