#pragma once
// What identifies one version of a file on disk: its device, inode, size and
// change times. Our writers replace a file by renaming a new one over it, so
// every write shows here, even within one tick of the file system's clock.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

namespace platform {

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st);
// The stamp of the file at `path`; a missing or unreadable file gives the
// empty stamp (exists false).
FileStamp StampOfPath(const std::filesystem::path& path);

}  // namespace platform
