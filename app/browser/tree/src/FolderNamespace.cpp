/*
 * Answers a tree's questions about sub-folders, with the file system manager's source index
 * deciding the route for each path. Disk folders are read with readdir and the type of each entry
 * itself; folders of other sources are enumerated through VfsFolderEntries. Both routes filter
 * names through Skipped, which reads one flag shared by every instance. Nothing is cached, so each
 * call reads the folder anew.
 */
#include "browsertree/FolderNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/Paths.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"

namespace browsertree {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Read again for each hidden name, so a switch during a listing affects the rest of it.
std::atomic<bool> g_showHidden{false};

// "." and "..", and a hidden name while hidden folders are not shown.
bool Skipped(const char* name) { return IsDots(name) || (name[0] == '.' && !g_showHidden.load()); }

// Kind of one entry of an open folder, without following a symbolic link.
mode_t EntryMode(DIR* dir, const dirent* e) {
  if (e->d_type == DT_DIR) return S_IFDIR;
  if (e->d_type == DT_REG) return S_IFREG;
  // Some file systems leave the type unknown, and then the entry itself is examined; a link
  // reports S_IFLNK there, which callers take neither as folder nor as file.
  if (e->d_type != DT_UNKNOWN) return 0;
  struct stat st {};
  if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return st.st_mode & S_IFMT;
}

bool IsLocal(const std::string& path) {
  return CVfsManager::Instance().FindSourceIndex(path) == VFS_SOURCE_DISK;
}

// Directory entries of a path of another source, through the manager.
template <class Fn>
bool ForEachVfsFolder(const std::string& path, Fn fn) {
  VfsFolderEntries entries(CVfsManager::Instance(), platform::JoinPath(path, "*"));
  if (!entries.Found()) return false;
  for (const WIN32_FIND_DATAA& data : entries) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !Skipped(data.cFileName)) {
      // A false from `fn` ends the walk early, yet the result stays true: it tells whether the
      // listing opened, not what it held.
      if (!fn(std::string(data.cFileName))) break;
    }
  }
  return true;
}

}  // namespace

void CDiskNamespace::SetShowHidden(bool show) { g_showHidden = show; }
bool CDiskNamespace::ShowHidden() { return g_showHidden.load(); }

bool CDiskNamespace::ListFolders(const std::string& path, std::vector<FolderEntry>& out) {
  // Cleared first, so a failed listing leaves no old entries behind.
  out.clear();
  if (!IsLocal(path)) {
    return ForEachVfsFolder(path, [&](std::string name) {
      out.push_back({std::move(name), false});
      return true;
    });
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return false;
  // Held apart so that they can follow the folders; within each group the order is that of
  // readdir, unsorted.
  std::vector<FolderEntry> archives;
  while (const dirent* e = readdir(dir.get())) {
    if (Skipped(e->d_name)) continue;
    const mode_t mode = EntryMode(dir.get(), e);
    if (mode == S_IFDIR) {
      out.push_back({e->d_name, false});
    } else if (mode == S_IFREG && platform::HasExtension(e->d_name, "zip")) {
      archives.push_back({e->d_name, true});
    }
  }
  out.insert(out.end(), archives.begin(), archives.end());
  return true;
}

bool CDiskNamespace::HasSubfolders(const std::string& path) {
  CVfsManager& vfs = CVfsManager::Instance();
  const int source = vfs.FindSourceIndex(path);
  // Search results and the album are flat.
  if (source == VFS_SOURCE_SEARCH || source == VFS_SOURCE_ALBUM) return false;
  if (source != VFS_SOURCE_DISK) {
    bool any = false;
    // Stops at the first folder; a listing that fails leaves `any` false.
    ForEachVfsFolder(path, [&](const std::string&) {
      any = true;
      return false;
    });
    return any;
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return false;
  while (const dirent* e = readdir(dir.get())) {
    if (!Skipped(e->d_name) && EntryMode(dir.get(), e) == S_IFDIR) return true;
  }
  return false;
}

bool CDiskNamespace::IsVirtualPath(const std::string& path) {
  const int source = CVfsManager::Instance().FindSourceIndex(path);
  // Paths inside zip archives are not virtual here, nor is a path with a negative index.
  return source != VFS_SOURCE_DISK && source != VFS_SOURCE_ZIP && source >= 0;
}

}  // namespace browsertree
