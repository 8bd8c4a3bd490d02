// The freedesktop trash: GIO moves a file there (g_file_trash); we find the
// entry it made, read ".trashinfo" records and move files back.
//
// GIO decides between the home trash ($XDG_DATA_HOME/Trash, for files on the
// home folder's file system) and a trash at the top of the file's mount
// ($topdir/.Trash/$uid or $topdir/.Trash-$uid). GIO reads the home and data
// folders once per process, so the entry is looked for where GIO itself
// put it (g_get_home_dir, g_get_user_data_dir).
#include <cerrno>
#include <gio/gio.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileInfo.h"
#include "platform/AtomicFile.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

namespace platform {
namespace {

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct GFreeChars {
  void operator()(char* p) const { g_free(p); }
};
using GFilePtr = std::unique_ptr<GFile, GObjectUnref>;
using GCharsPtr = std::unique_ptr<char, GFreeChars>;

DWORD ErrorFromGio(const GError* error) {
  if (error == nullptr || error->domain != G_IO_ERROR) return ERROR_ACCESS_DENIED;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case G_IO_ERROR_NOT_SUPPORTED: return ERROR_NOT_SUPPORTED;
    case G_IO_ERROR_PERMISSION_DENIED: return ERROR_ACCESS_DENIED;
    case G_IO_ERROR_NO_SPACE: return ERROR_DISK_FULL;
    case G_IO_ERROR_CANCELLED: return ERROR_CANCELLED;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_ACCESS_DENIED;
  }
}

// The trash folders that may hold a file from `path` (its parent's mount).
std::vector<std::string> CandidateTrashFolders(const std::string& path, dev_t dev) {
  std::vector<std::string> out;
  struct stat home {};
  if (::stat(g_get_home_dir(), &home) == 0 && home.st_dev == dev) {
    out.push_back(JoinPath(g_get_user_data_dir(), "Trash"));
  }
  const std::string top = GetDriveRoot(std::string(PathFolder(path)));
  if (!top.empty()) {
    const std::string uid = std::to_string(::getuid());
    out.push_back(JoinPath(JoinPath(top, ".Trash"), uid));
    out.push_back(JoinPath(top, ".Trash-" + uid));
  }
  return out;
}

// GIO names a trashed file after the original, then "name.2.ext", "name.3.ext"...
std::string UniqueTrashName(const std::string& base, int id) {
  if (id == 1) return base;
  const size_t dot = base.find('.');
  if (dot == std::string::npos) return base + "." + std::to_string(id);
  return base.substr(0, dot) + "." + std::to_string(id) + base.substr(dot);
}

bool SameFile(const std::string& path, dev_t dev, ino_t ino) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// Finds the entry of the file (dev, ino) named after `base` in `trash`.
bool FindEntry(const std::string& trash, const std::string& base, dev_t dev, ino_t ino,
               std::string& infoFile) {
  int misses = 0;
  for (int id = 1; misses < 16 && id < 100000; ++id) {
    const std::string name = UniqueTrashName(base, id);
    const std::string info = JoinPath(JoinPath(trash, "info"), name + ".trashinfo");
    if (::access(info.c_str(), F_OK) != 0) {
      ++misses;
      continue;
    }
    misses = 0;
    if (SameFile(JoinPath(JoinPath(trash, "files"), name), dev, ino)) {
      infoFile = info;
      return true;
    }
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool UnescapeUri(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return false;
    out.push_back(c);
    i += 2;
  }
  return true;
}

// The folder that relative "Path=" values of a trash are relative to: the
// top of the mount for $topdir/.Trash-$uid and $topdir/.Trash/$uid.
std::string TopDirOfTrash(const std::string& trash) {
  const std::string parent(PathFolder(trash));
  if (PathName(trash).substr(0, 7) == ".Trash-") return parent;
  if (PathName(parent) == ".Trash") return std::string(PathFolder(parent));
  return {};
}

}  // namespace

BOOL ReadTrashInfo(LPCSTR infoFile, TrashEntry* entry) {
  if (infoFile == nullptr || entry == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  const std::string info = MakeAbsolutePath(infoFile);
  if (PathExtension(info) != "trashinfo" || PathName(PathFolder(info)) != "info") {
    return FailWith(ERROR_INVALID_NAME);
  }
  std::string text;
  std::error_code ec;
  if (!ReadWholeFile(info, text, ec, 1 << 20)) return FailWithErrno(ec.value());

  bool inGroup = false, sawGroup = false;
  std::string path, date;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[Trash Info]";
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    if (line.substr(0, 5) == "Path=" && path.empty()) {
      if (!UnescapeUri(line.substr(5), path)) return FailWith(ERROR_INVALID_DATA);
    } else if (line.substr(0, 13) == "DeletionDate=") {
      date = std::string(line.substr(13));
    }
  }
  if (!sawGroup || path.empty()) return FailWith(ERROR_INVALID_DATA);

  const std::string trash(PathFolder(PathFolder(info)));
  if (!IsAbsolutePath(path)) {
    // Relative to the top of the mount, and never above it.
    const std::string top = TopDirOfTrash(trash);
    const std::string joined = NormalizePath(JoinPath(top, path));
    if (top.empty() || !IsPathInside(joined, top)) return FailWith(ERROR_INVALID_DATA);
    path = joined;
  } else {
    path = NormalizePath(path);
  }
  const std::string name(PathWithoutExtension(PathName(info)));
  entry->trashedFile = JoinPath(JoinPath(trash, "files"), name);
  entry->infoFile = info;
  entry->originalPath = path;
  entry->deletionDate = date;
  return TRUE;
}

BOOL MoveToTrash(LPCSTR path, TrashEntry* entry) {
  if (path == nullptr || *path == '\0') return FailWith(ERROR_INVALID_PARAMETER);
  TrashEntry unused;  // callers that only delete need not know where it went
  if (entry == nullptr) entry = &unused;
  const std::string absolute = MakeAbsolutePath(path);
  struct stat st {};
  if (::lstat(absolute.c_str(), &st) != 0) return files::FailForPath(errno, absolute.c_str());

  GFilePtr file(g_file_new_for_path(absolute.c_str()));
  GError* error = nullptr;
  if (!g_file_trash(file.get(), nullptr, &error)) {
    const DWORD code = ErrorFromGio(error);
    g_error_free(error);
    return FailWith(code);
  }
  const std::string base(PathName(absolute));
  for (const std::string& trash : CandidateTrashFolders(absolute, st.st_dev)) {
    std::string info;
    if (FindEntry(trash, base, st.st_dev, st.st_ino, info) && ReadTrashInfo(info.c_str(), entry)) {
      return TRUE;
    }
  }
  // Trashed, but the record is not where GIO puts it: the file is safe in
  // the trash, only the caller cannot restore it by itself.
  *entry = TrashEntry{};
  entry->originalPath = absolute;
  return TRUE;
}

BOOL RestoreFromTrash(LPCSTR infoFile) {
  TrashEntry entry;
  if (!ReadTrashInfo(infoFile, &entry)) return FALSE;
  struct stat st {};
  if (::lstat(entry.trashedFile.c_str(), &st) != 0) return FailWith(ERROR_FILE_NOT_FOUND);
  if (::lstat(entry.originalPath.c_str(), &st) == 0) return FailWith(ERROR_FILE_EXISTS);

  // The folder it came from may be gone: make it again.
  std::error_code ec;
  std::filesystem::create_directories(std::string(PathFolder(entry.originalPath)), ec);
  if (ec) return FailWithErrno(ec.value());

  const int err = files::RenameNoReplace(entry.trashedFile.c_str(), entry.originalPath.c_str());
  if (err == EEXIST) return FailWith(ERROR_FILE_EXISTS);
  if (err == EXDEV) {
    if (!MoveFileExA(entry.trashedFile.c_str(), entry.originalPath.c_str(), MOVEFILE_COPY_ALLOWED)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
  } else if (err != 0) {
    return FailWithErrno(err);
  }
  ::unlink(entry.infoFile.c_str());
  return TRUE;
}

}  // namespace platform
