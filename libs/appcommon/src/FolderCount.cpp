/*
 * Walks a folder tree and adds up its folders, files and bytes, either through the virtual file
 * system or directly on the local one. Totals are added to the caller's variables without being
 * reset, so these must be initialised first. The stop callback is asked before entries and
 * subfolders; once it says yes, the counts reached so far remain.
 */
#include "appcommon/FolderCount.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/Paths.h"
#include "vfs/VfsFileFind.h"

namespace {

void CountVfs(const std::string& pattern, int* folders, int* files, int64_t* bytes,
              const CountStopProc& stop, int depth) {
  // Deep enough for any real tree; stops a folder loop of a source.
  if (depth > 256) return;
  // Subfolders are visited after the block below has destroyed the finder, so open finders do not
  // pile up with depth.
  std::vector<std::string> subfolders;
  {
    CVfsFileFind find;
    BOOL more = find.FindFile(pattern.c_str());
    while (more) {
      if (stop && stop()) return;
      // The entry is read after this call, and the result only decides on another turn, so the
      // last entry is counted too.
      more = find.FindNextFile();
      if (find.IsDots()) continue;
      if (find.IsDirectory()) {
        ++*folders;
        subfolders.push_back(find.GetFilePath());
      } else {
        if (files) ++*files;
        if (bytes) *bytes += find.GetLength();
      }
    }
  }
  for (const auto& folder : subfolders) {
    if (stop && stop()) return;
    // The caller's pattern filters the top level only; below it everything is counted.
    CountVfs(platform::JoinPath(folder, "*.*"), folders, files, bytes, stop, depth + 1);
  }
}

void CountLocal(const std::string& folder, const std::string& mask, int* folders, int* files,
                int64_t* bytes, const CountStopProc& stop) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (dirent* entry = readdir(dir)) {
    // Leaves the loop instead of the function so that closedir still runs.
    if (stop && stop()) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = platform::JoinPath(folder, name);
    struct stat st;
    // Links are not followed: a link to a folder is treated as a file, which keeps link loops out
    // of the recursion.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The mask applies to files; folders are counted and entered whatever their name.
      if (folders) ++*folders;
      subfolders.push_back(path);
    } else if (platform::MatchWildcard(mask, name)) {
      if (files) ++*files;
      if (bytes) *bytes += static_cast<int64_t>(st.st_size);
    }
  }
  closedir(dir);
  for (const auto& sub : subfolders) {
    if (stop && stop()) return;
    CountLocal(sub, "*.*", folders, files, bytes, stop);
  }
}

}  // namespace

void CountFilesInFolder(const std::string& pattern, int* files, int64_t* bytes,
                        const CountStopProc& stop) {
  int folders = 0;  // counted, not returned
  CountVfs(pattern, &folders, files, bytes, stop, 0);
}

void CountFolderContents(const std::string& pattern, int* folders, int* files, int64_t* bytes,
                         const CountStopProc& stop) {
  const std::string folder(platform::PathFolder(pattern));
  std::string mask(platform::PathName(pattern));
  if (mask.empty()) mask = "*.*";
  CountLocal(folder, mask, folders, files, bytes, stop);
}
