// DeleteFile, folders, the current folder, temporary names and free space.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "FileInfo.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

using platform::FailWith;
using platform::files::FailForPath;

BOOL DeleteFileA(LPCSTR fileName) {
  if (fileName == nullptr || *fileName == '\0') return FailWith(ERROR_INVALID_PARAMETER);
  platform::files::FileInfo info;
  // The final link is not followed: a symbolic link is judged and removed itself, even when its
  // target is gone.
  if (int err = platform::files::StatPath(fileName, info, false)) return FailForPath(err, fileName);
  if (S_ISDIR(info.mode)) return FailWith(ERROR_ACCESS_DENIED);
  // unlink asks for write permission on the folder, not on the file, so a read-only file would go
  // unless it is refused here.
  if (S_ISREG(info.mode) && platform::files::IsReadOnly(info)) return FailWith(ERROR_ACCESS_DENIED);
  if (::unlink(fileName) != 0) return FailForPath(errno, fileName);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPVOID /*securityAttributes*/) {
  if (pathName == nullptr || *pathName == '\0') return FailWith(ERROR_PATH_NOT_FOUND);
  if (::mkdir(pathName, 0777) != 0) {
    const int err = errno;
    // For mkdir, ENOENT speaks of the parent path and never of the new name, hence the path error.
    if (err == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
    return platform::FailWithErrno(err);
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (pathName == nullptr || *pathName == '\0') return FailWith(ERROR_PATH_NOT_FOUND);
  if (::rmdir(pathName) != 0) {
    const int err = errno;
    // POSIX lets rmdir report a folder with entries as EEXIST or ENOTEMPTY; the latter takes the
    // general mapping below.
    if (err == EEXIST) return FailWith(ERROR_DIR_NOT_EMPTY);
    return FailForPath(err, pathName);
  }
  return TRUE;
}

namespace {

// Sets the last error itself, so callers just return FALSE. A null or empty path means the current
// folder.
bool StatFs(LPCSTR path, struct statvfs& vfs) {
  if (path == nullptr || *path == '\0') path = ".";
  if (::statvfs(path, &vfs) != 0) {
    const int err = errno;
    FailWith(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(err));
    return false;
  }
  return true;
}

}  // namespace

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  struct statvfs vfs {};
  if (!StatFs(directoryName, vfs)) return FALSE;
  // statvfs counts blocks in units of f_frsize; f_bsize stands in only when that is zero.
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out the blocks reserved for the superuser, while f_bfree below includes them,
  // so the two results can differ.
  if (freeToCaller) freeToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
  struct statvfs vfs {};
  if (!StatFs(rootPathName, vfs)) return FALSE;
  // Counts beyond 32 bits stop at the maximum instead of wrapping: 16 TiB in 4096-byte blocks is
  // 2^32 and is reported as 0xFFFFFFFF.
  const auto clamp = [](unsigned long long v) {
    return static_cast<DWORD>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v);
  };
  // One block plays both sector and cluster, so the usual product of sectors, bytes and clusters
  // still gives bytes.
  if (sectorsPerCluster) *sectorsPerCluster = 1;
  if (bytesPerSector) *bytesPerSector = clamp(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
  if (numberOfFreeClusters) *numberOfFreeClusters = clamp(vfs.f_bavail);
  if (totalNumberOfClusters) *totalNumberOfClusters = clamp(vfs.f_blocks);
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  // With a null buffer glibc allocates one of the right size, which is ours to free.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) {
    platform::FailWithErrno(errno);
    return 0;
  }
  const std::string path = cwd;
  ::free(cwd);
  // The two returns count differently: for "/tmp" a short buffer gets 5, with the terminator, and
  // a successful copy 4, without it. A short buffer is not written.
  if (buffer == nullptr || path.size() + 1 > bufferLength) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
  if (pathName == nullptr || *pathName == '\0') return FailWith(ERROR_INVALID_PARAMETER);
  // The current folder belongs to the whole process, so relative paths in other threads change
  // meaning too.
  if (::chdir(pathName) != 0) {
    const int err = errno;
    return FailWith(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(err));
  }
  return TRUE;
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
  if (pathName == nullptr || tempFileName == nullptr) {
    FailWith(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string prefix = prefixString ? prefixString : "";
  const auto nameFor = [&](UINT n) {
    char number[16];
    // Only the low 16 bits enter the name: 0x1002A gives "002A".
    std::snprintf(number, sizeof number, "%04X", n & 0xFFFFu);
    return platform::JoinPath(pathName, prefix + number + ".tmp");
  };
  // With a number from the caller the name is only put together; no file is created and nothing
  // checks whether it exists.
  if (unique != 0) {
    if (!platform::CopyPathToBuffer(nameFor(unique), std::span<char>(tempFileName, MAX_PATH))) return 0;
    return unique & 0xFFFFu;
  }
  struct stat st {};
  if (::stat(pathName, &st) != 0 || !S_ISDIR(st.st_mode)) {
    FailWith(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // Start somewhere that differs between processes and calls, then count up.
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const UINT start = static_cast<UINT>((now.tv_nsec / 1000) ^ ::getpid());
  for (UINT i = 0; i < 0xFFFFu; ++i) {
    // Zero is left out because it is the failure result. From a start of 65534 the numbers run
    // 65535, 1, 2 and so on, trying each value once.
    const UINT n = ((start + i) % 0xFFFFu) + 1;  // 1 .. 0xFFFF
    const std::string name = nameFor(n);
    // Every number has four digits, so if one name is too long all are, and counting on would not
    // help.
    if (!platform::FitsMaxPath(name)) {
      FailWith(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    // O_EXCL makes the test and the creation one step, so two processes cannot get the same name.
    // The empty file stays behind to hold it.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      platform::CopyPathToBuffer(name, std::span<char>(tempFileName, MAX_PATH));
      return n;
    }
    // Only a taken name is worth another number; other errors, such as a folder that refuses
    // writing, would repeat each time.
    if (errno != EEXIST) {
      platform::FailWithErrno(errno);
      return 0;
    }
  }
  FailWith(ERROR_FILE_EXISTS);
  return 0;
}
