// DeleteFile, CreateDirectory, RemoveDirectory and free space.
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "FileInfo.h"
#include "platform/LastError.h"

using platform::FailWith;
using platform::files::FailForPath;

BOOL DeleteFileA(LPCSTR fileName) {
  if (fileName == nullptr || *fileName == '\0') return FailWith(ERROR_INVALID_PARAMETER);
  platform::files::FileInfo info;
  if (int err = platform::files::StatPath(fileName, info, false)) return FailForPath(err, fileName);
  if (S_ISDIR(info.mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (S_ISREG(info.mode) && platform::files::IsReadOnly(info)) return FailWith(ERROR_ACCESS_DENIED);
  if (::unlink(fileName) != 0) return FailForPath(errno, fileName);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPVOID /*securityAttributes*/) {
  if (pathName == nullptr || *pathName == '\0') return FailWith(ERROR_PATH_NOT_FOUND);
  if (::mkdir(pathName, 0777) != 0) {
    const int err = errno;
    if (err == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
    return platform::FailWithErrno(err);
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (pathName == nullptr || *pathName == '\0') return FailWith(ERROR_PATH_NOT_FOUND);
  if (::rmdir(pathName) != 0) {
    const int err = errno;
    if (err == EEXIST) return FailWith(ERROR_DIR_NOT_EMPTY);
    return FailForPath(err, pathName);
  }
  return TRUE;
}

namespace {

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
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (freeToCaller) freeToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
  return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
  struct statvfs vfs {};
  if (!StatFs(rootPathName, vfs)) return FALSE;
  const auto clamp = [](unsigned long long v) {
    return static_cast<DWORD>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v);
  };
  if (sectorsPerCluster) *sectorsPerCluster = 1;
  if (bytesPerSector) *bytesPerSector = clamp(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
  if (numberOfFreeClusters) *numberOfFreeClusters = clamp(vfs.f_bavail);
  if (totalNumberOfClusters) *totalNumberOfClusters = clamp(vfs.f_blocks);
  return TRUE;
}
