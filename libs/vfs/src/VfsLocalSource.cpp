/*
 * Serves the disk's slot in the virtual file system by handing calls to the Win32-style file
 * functions, after turning away paths that are not native. While a folder is listed, the find
 * handle also gathers the zip archives it passes, and TakeArchives gives them out once the listing
 * has ended. The move and delete operations go to SHFileOperationA, implemented below, which works
 * through a list of names with helpers that copy and delete whole trees.
 */
#include "vfs/VfsLocalSource.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vfs/VfsPath.h"

namespace fs = std::filesystem;

CVfsLocalSource::CVfsLocalSource() { m_type = VFS_SOURCE_DISK; }

// The HANDLE given to callers is a pointer to this record, not the platform's own handle, so it
// may only come back to this source. FindClose frees it.
struct CVfsLocalSource::FindHandle {
  HANDLE inner = INVALID_HANDLE_VALUE;
  bool collecting = false;  // the pattern shows every entry of the folder
  // Set when the listing can go no further; before that the archive list may be incomplete.
  bool ended = false;
  std::vector<WIN32_FIND_DATAA> archives;

  void Note(const WIN32_FIND_DATAA* data) {
    // What the zip source's own look for "*.zip" in the folder would find.
    if (collecting && data && !(data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !PlainNameOfNoArchive(data->cFileName) && platform::MatchWildcard("*.zip", data->cFileName))
      archives.push_back(*data);
  }

  // A name of ASCII characters only that does not end in ".zip" (in any
  // case): the wildcard test, which weighs every character, cannot match
  // it. Most names of a folder are such.
  static bool PlainNameOfNoArchive(const char* name) {
    size_t n = 0;
    for (; name[n]; ++n)
      if (static_cast<unsigned char>(name[n]) >= 0x80) return false;
    // Compares the last four characters: for "a.zip" n is 5 and the comparison starts at index 1.
    // Shorter names cannot hold ".zip".
    return n < 4 || !platform::EqualsNoCaseAscii(std::string_view(name + n - 4, 4), ".zip");
  }
};

HANDLE CVfsLocalSource::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) {
  if (!IsNativeVfsPath(pattern)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE inner = FindFirstFileA(pattern.c_str(), data);
  if (inner == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  auto handle = std::make_unique<FindHandle>();
  handle->inner = inner;
  const std::string_view name = platform::PathName(pattern);
  // Only these patterns are sure to show every archive. With "*.jpg" none would pass by, and an
  // empty list would wrongly mean that the folder has none.
  handle->collecting = name == "*" || name == "*.*" || platform::EqualsNoCaseAscii(name, "*.zip");
  // The first entry arrives here and not through FindNextFile, so it has to be noted here too.
  handle->Note(data);
  return handle.release();
}

BOOL CVfsLocalSource::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!find || find == INVALID_HANDLE_VALUE) return platform::FailWith(ERROR_INVALID_HANDLE);
  auto* handle = static_cast<FindHandle*>(find);
  if (!FindNextFileA(handle->inner, data)) {
    handle->ended = true;
    return FALSE;
  }
  handle->Note(data);
  return TRUE;
}

BOOL CVfsLocalSource::FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return platform::FailWith(ERROR_INVALID_HANDLE);
  // Takes ownership back, so the record is freed even if closing the inner handle fails.
  std::unique_ptr<FindHandle> handle(static_cast<FindHandle*>(find));
  return ::FindClose(handle->inner);
}

// No value means that the archives are not known; an empty list means that the folder has none.
// The list is moved out of the handle, so it can be taken once, and before FindClose.
std::optional<std::vector<WIN32_FIND_DATAA>> CVfsLocalSource::TakeArchives(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return std::nullopt;
  auto* handle = static_cast<FindHandle*>(find);
  if (!handle->collecting || !handle->ended) return std::nullopt;
  return std::move(handle->archives);
}

BOOL CVfsLocalSource::SetCurrentDirectory(const std::string& path) {
  if (!IsNativeVfsPath(path)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  return SetCurrentDirectoryA(path.c_str());
}

DWORD CVfsLocalSource::GetCurrentDirectory(DWORD size, char* buffer) { return GetCurrentDirectoryA(size, buffer); }

BOOL CVfsLocalSource::CreateDirectory(const std::string& path, LPVOID securityAttributes) {
  if (!IsNativeVfsPath(path)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  return CreateDirectoryA(path.c_str(), securityAttributes);
}

BOOL CVfsLocalSource::RemoveDirectory(const std::string& path, int) {
  if (!IsNativeVfsPath(path)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  return RemoveDirectoryA(path.c_str());
}

DWORD CVfsLocalSource::GetFileAttributes(const std::string& path) {
  if (!IsNativeVfsPath(path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesA(path.c_str());
}

BOOL CVfsLocalSource::MoveFile(const std::string& from, const std::string& to) {
  if (!IsNativeVfsPath(from) || !IsNativeVfsPath(to)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  return MoveFileA(from.c_str(), to.c_str());
}

BOOL CVfsLocalSource::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  if (!IsNativeVfsPath(from) || !IsNativeVfsPath(to)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  return CopyFileA(from.c_str(), to.c_str(), failIfExists);
}

// Reduces the error codes to 0 or -1; the manager compares a delete's result with -1 to decide on
// a second try.
int CVfsLocalSource::FileOperationMove(SHFILEOPSTRUCTA& op) { return SHFileOperationA(&op) == 0 ? 0 : -1; }
int CVfsLocalSource::FileOperationDelete(SHFILEOPSTRUCTA& op) { return SHFileOperationA(&op) == 0 ? 0 : -1; }

BOOL CVfsLocalSource::DeleteFile(const std::string& path, BOOL, int) {
  if (!IsNativeVfsPath(path)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  return DeleteFileA(path.c_str());
}

BOOL CVfsLocalSource::SetVolumeLabel(const std::string&, const std::string&) {
  // Labels of Linux file systems are changed by their own tools as root.
  return platform::FailWith(ERROR_NOT_SUPPORTED);
}

// A disk file is its own real path, so no temporary copy is made. For that reason ReleaseRealPath
// has nothing to write back or remove and only tells whether the path is there.
BOOL CVfsLocalSource::GetRealPath(const std::string& path, int, std::string& out, int, BOOL, BOOL) {
  if (path.empty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  out = path;
  return TRUE;
}

BOOL CVfsLocalSource::ReleaseRealPath(const std::string& path, int, BOOL, BOOL) {
  return (!path.empty() && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) ? TRUE : FALSE;
}

// --- Shell file operation -----------------------------------------------------

namespace {

// Never merges or overwrites: an existing target file or folder fails the copy. What was copied
// before a failure stays.
BOOL CopyTree(const std::string& from, const std::string& to) {
  const DWORD attr = GetFileAttributesA(from.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return FALSE;
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) return CopyFileA(from.c_str(), to.c_str(), TRUE);
  if (!CreateDirectoryA(to.c_str(), nullptr)) return FALSE;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    const std::string name = e.path().filename().string();
    if (!CopyTree(from + "/" + name, to + "/" + name)) return FALSE;
  }
  // A folder that cannot be opened gives no turns of the loop, just as an empty one does; ec tells
  // the two apart.
  return ec ? platform::FailWithErrno(ec.value()) : TRUE;
}

BOOL DeleteTree(const std::string& path) {
  const DWORD attr = GetFileAttributesA(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return FALSE;
  std::error_code ec;
  // Looks at the link itself, so a link to a folder is removed as a link and the folder it leads
  // to is not emptied.
  const fs::file_status st = fs::symlink_status(path, ec);
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY) || fs::is_symlink(st)) {
    // A read-only attribute could make the delete fail.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str());
  }
  for (const fs::directory_entry& e : fs::directory_iterator(path, ec))
    if (!DeleteTree(e.path().string())) return FALSE;
  if (ec) return platform::FailWithErrno(ec.value());
  return RemoveDirectoryA(path.c_str());
}

}  // namespace

// Returns 0 or an error code. Names are handled in order up to the first failure, and the work
// done on earlier names is not undone.
int SHFileOperationA(SHFILEOPSTRUCTA* op) {
  if (!op) return ERROR_INVALID_PARAMETER;
  op->fAnyOperationsAborted = FALSE;
  const std::vector<std::string> from = SplitNameList(op->pFrom);
  const std::vector<std::string> to = SplitNameList(op->pTo);
  if (from.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  // The whole list is checked before the first name is touched.
  for (const std::string& f : from)
    if (!IsNativeVfsPath(f)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return ERROR_PATH_NOT_FOUND;
    }
  // Pairs sources with targets: a, b to x, y gives a to x and b to y; a, b to the single target d
  // gives d/a and d/b. Three sources with two targets give an empty string, which the caller
  // treats as failure.
  auto targetOf = [&](size_t i) -> std::string {
    const std::string name = fs::path(from[i]).filename().string();
    if (to.size() == from.size()) {
      // A single source aimed at an existing folder goes into it, except for a rename or when the
      // flags say that targets are named one by one.
      if (op->wFunc != FO_RENAME && to.size() == 1 && !(op->fFlags & FOF_MULTIDESTFILES)) {
        const DWORD attr = GetFileAttributesA(to[0].c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return to[0] + "/" + name;
      }
      return to[i];
    }
    if (to.size() == 1) return to[0] + "/" + name;
    return {};
  };
  for (size_t i = 0; i < from.size(); ++i) {
    BOOL ok = FALSE;
    switch (op->wFunc) {
      case FO_DELETE:
        if (op->fFlags & FOF_ALLOWUNDO) ok = platform::MoveToTrash(from[i].c_str(), nullptr);
        else ok = DeleteTree(from[i]);
        break;
      case FO_MOVE:
      case FO_RENAME: {
        const std::string target = targetOf(i);
        // MOVEFILE_COPY_ALLOWED lets a move to another volume be done as a copy and a delete.
        ok = !target.empty() && IsNativeVfsPath(target) &&
             MoveFileExA(from[i].c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED);
        break;
      }
      case FO_COPY: {
        const std::string target = targetOf(i);
        ok = !target.empty() && IsNativeVfsPath(target) && CopyTree(from[i], target);
        break;
      }
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    if (!ok) {
      const DWORD err = GetLastError();
      // Zero would read as success, so a failure without an error code gets one.
      return err ? static_cast<int>(err) : ERROR_INVALID_FUNCTION;
    }
  }
  return 0;
}
