/*
 * Makes uniquely named temporary files and folders, takes paths apart, joins them, and copies or
 * deletes files on disk. Both temporary makers share one naming loop and differ only in the call
 * that creates the entry. The copy builds its target name with the path functions, and the tree
 * deletion goes through the single-file deletion. Failures come back as an empty string, false or
 * a zero count, not as an error code.
 */
#include "vmbwvcd/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"

namespace vmbwvcd {
namespace {

constexpr int kNameTries = 1000;
constexpr size_t kNameMax = 255;

std::string TemporaryFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  if (ec || folder.empty()) folder = "/tmp";
  return platform::RemoveTrailingSeparator(folder);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tries the names "vmb%05lx.<ext>" of `folder` in turn with `make` until one
// is made; "" after kNameTries taken names.
template <class Make>
std::string MakeUnique(std::string folder, std::string_view extension, Make make) {
  if (!folder.empty()) folder = platform::AddTrailingSeparator(folder);
  const std::string ext = extension.empty() ? std::string("tmp") : std::string(extension);
  // The clock only picks where the numbering starts. At 123456789 ms the first number is 56789,
  // written in hex as "vmb0ddd5."; a taken name leads to 56790. The largest number, 99999, is
  // 1869f, so five digits are enough.
  const auto ticks = static_cast<unsigned long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  for (int i = 0; i < kNameTries; ++i) {
    const unsigned long number = (static_cast<unsigned long>(i) + ticks) % 100000ul;
    char name[32];
    std::snprintf(name, sizeof name, "vmb%05lx.", number);
    std::string path = folder + name + ext;
    if (path.size() >= kWvcdPathMax) return {};
    if (make(path)) return path;
    // `make` must leave errno from its failed system call: only a taken name is worth another try,
    // while a missing or read-only folder would fail for each number.
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

std::string MakeTempName(std::string_view folder, std::string_view extension) {
  std::string dir(folder);
  // A missing folder is replaced by the system's temporary one, so a caller that needs the file in
  // its own folder has to compare the folder of the result.
  if (dir.empty() || !IsFolder(dir)) dir = TemporaryFolder();
  return MakeUnique(dir, extension, [](const std::string& path) {
    // O_EXCL makes the test for a free name and its creation one step. The empty file stays behind
    // to hold the name, and the caller must remove or replace it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
}

std::string MakeTempFolder(std::string_view root) {
  return MakeUnique(std::string(root), "tmp",
                    [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; });
}

// Follows links, so a link to nothing counts as missing. Folders and devices count as existing
// with size 0; `size` is left untouched when the answer is false.
bool FileExists(std::string_view path, uint64_t* size) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0) return false;
  if (size) *size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

std::string FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, kNameMax));
}

// Cuts at the last dot only: "a.b.c" gives "a.b". A leading dot is part of the name, so ".profile"
// stays whole.
std::string FileTitle(std::string_view path) {
  std::string name = FileNamePart(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string FileExtension(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(path.substr(dot + 1));
}

// "/a/b.bin" gives "/a/", or "/a" with `strip`; a path without a slash gives "".
std::string FolderPart(std::string_view path, bool strip) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string folder(path.substr(0, slash + 1));
  return strip ? platform::RemoveTrailingSeparator(folder) : folder;
}

std::string JoinPath(std::string_view folder, std::string_view name, const char* extension) {
  std::string base(folder);
  if (!base.empty() && base.back() != '/') base += '/';
  const size_t extLength = extension ? std::string_view(extension).size() + 1 : 0;
  std::string_view kept = name;
  if (base.size() + name.size() + extLength >= kWvcdPathMax) {
    // Only the name is shortened. A base of 10 characters and the extension "iso", 4 with its dot,
    // leave the name kWvcdPathMax - 15 characters.
    const long room = static_cast<long>(kWvcdPathMax - 1) - static_cast<long>(base.size()) -
                      static_cast<long>(extLength);
    if (room > 0 && static_cast<size_t>(room) < name.size()) kept = name.substr(0, static_cast<size_t>(room));
  }
  std::string path = base + std::string(kept);
  if (extension) {
    path += '.';
    path += extension;
  }
  return path;
}

std::string JoinFolderName(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

void DeleteFileForce(std::string_view path, bool force) {
  const std::string p(path);
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return;
  // chmod would follow a link, so the mode is changed for regular files only; lstat and unlink
  // both act on the link itself.
  if (force && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) ::chmod(p.c_str(), st.st_mode | S_IWUSR);
  ::unlink(p.c_str());
}

int DeleteFolderTree(std::string_view folder) {
  const std::string root(folder);
  // The folder itself must be a real folder: a link named like it is not
  // followed.
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const std::string path = JoinFolderName(root, name);
    struct stat est {};
    // lstat keeps a link to a folder out of the recursion: the link is removed and its target
    // keeps its contents.
    if (::lstat(path.c_str(), &est) != 0) continue;
    if (S_ISDIR(est.st_mode)) {
      count += DeleteFolderTree(path);
    } else {
      DeleteFileForce(path, true);
      ++count;
    }
  }
  ::closedir(dir);
  ::rmdir(root.c_str());
  // Folders are not counted themselves: two files beside a subfolder of three give 5.
  return count;
}

bool CopyIntoFolder(std::string_view folder, std::string_view source, bool numbered, const char* newName) {
  std::string target;
  if (newName) {
    target = JoinPath(folder, newName);
  } else {
    target = JoinPath(folder, FileNamePart(source));
    // With "a.jpg" taken, the copy becomes "a2.jpg", then "a3.jpg". Without `numbered`, or with a
    // `newName`, an existing file is overwritten.
    if (numbered && FileExists(target)) {
      const std::string title = FileTitle(source);
      // The extension of the name (a dot in a folder name is no extension).
      const std::string ext = FileExtension(FileNamePart(source));
      for (int n = 2; n <= 9999; ++n) {
        target = JoinPath(folder, title + std::to_string(n), ext.empty() ? nullptr : ext.c_str());
        if (!FileExists(target)) break;
      }
    }
  }
  std::error_code ec;
  // An existing link at the target is replaced, never written through.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(target.c_str());
  std::filesystem::copy_file(std::string(source), target, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace vmbwvcd
