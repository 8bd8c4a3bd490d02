/*
 * Keeps holders of the same folder and kind apart, across processes too, with an exclusive lock on
 * a file in the runtime folder.
 */
#include "platform/FolderLock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/KnownFolders.h"

namespace platform {

bool LockFolderSideFiles(FileLock& lock, const std::filesystem::path& folder, std::string_view kind,
                         std::error_code& ec, int timeoutMs) {
  ec.clear();
  struct stat st;
  // An empty path means the current folder.
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  const std::filesystem::path runtime = RuntimeFolder(ec);
  if (ec) return false;
  char name[96];
  // Device and inode stay the same however the folder is spelled, links included: "desc" on device
  // 0x801, inode 0x2a locks desc-801-2a.lock.
  std::snprintf(name, sizeof name, "-%llx-%llx.lock", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  if (!lock.Lock(runtime / (std::string(kind) + name), FileLock::Mode::Exclusive, timeoutMs)) {
    ec = std::make_error_code(std::errc::timed_out);
    return false;
  }
  return true;
}

}  // namespace platform
