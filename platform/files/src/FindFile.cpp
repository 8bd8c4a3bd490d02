// FindFirstFile / FindNextFile / FindClose over opendir and readdir.
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

#include "FileInfo.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace {

using platform::files::FileInfo;

// One running search. The HANDLE given out is this object's address; a set
// of live searches lets a stale or foreign handle fail cleanly.
struct FindSearch {
  std::string folder;   // "" for the current folder
  std::string pattern;  // last component of the request
  DIR* dir = nullptr;
  std::vector<std::string> dots;  // "." and ".." still to report
  // Taken once for the whole listing.
  platform::files::Credentials who = platform::files::Credentials::Current();
  ~FindSearch() {
    if (dir != nullptr) ::closedir(dir);
  }
};

std::mutex g_mutex;
std::unordered_set<FindSearch*>& LiveSearches() {
  static std::unordered_set<FindSearch*> live;
  return live;
}

std::string EntryPath(const FindSearch& s, const std::string& name) {
  return s.folder.empty() ? name : platform::JoinPath(s.folder, name);
}

// Fills the next matching entry; false at the end.
bool NextEntry(FindSearch& s, WIN32_FIND_DATAA* data) {
  while (!s.dots.empty()) {
    const std::string name = s.dots.front();
    s.dots.erase(s.dots.begin());
    FileInfo info;
    if (platform::files::StatPath(EntryPath(s, name).c_str(), info) == 0) {
      platform::files::FillFindData(info, name, data, s.who);
      return true;
    }
  }
  if (s.dir == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(s.dir);
    if (e == nullptr) return false;
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!platform::MatchWildcard(s.pattern, name)) continue;
    FileInfo info;
    // An entry removed since readdir saw it is passed over. The entry is
    // looked up in the open folder, not through the folder's path again.
    if (platform::files::StatAtOrLink(::dirfd(s.dir), e->d_name, info) != 0) continue;
    platform::files::FillFindData(info, name, data, s.who);
    return true;
  }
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
  search->dir = ::opendir(folder.c_str());
  if (search->dir == nullptr) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  // The root folder has no parent, like a drive's root: no dots there.
  char* real = ::realpath(folder.c_str(), nullptr);
  const bool isRoot = real != nullptr && std::string_view(real) == "/";
  ::free(real);
  if (!isRoot) {
    for (const char* dot : {".", ".."}) {
      if (platform::MatchWildcard(search->pattern, dot)) search->dots.emplace_back(dot);
    }
  }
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
