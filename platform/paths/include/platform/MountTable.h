#pragma once
// The mount table of the process (/proc/self/mountinfo): which file system
// is mounted where. Drives and volumes are built on it.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MountEntry {
  int id = 0;
  int parentId = 0;
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;        // the folder of the file system that is mounted
  std::string mountPoint;  // where it is mounted (escapes decoded)
  std::string options;     // per-mount options ("rw,relatime")
  std::string fsType;      // "ext4", "vfat", "tmpfs", "fuse.sshfs", ...
  std::string source;      // "/dev/sda1", "server:/export", "tmpfs"
  std::string superOptions;

  bool ReadOnly() const;
};

// Parses mountinfo text. Malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The current mount table; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();
// The raw text of /proc/self/mountinfo ("" when unreadable).
std::string ReadMountInfoText();

// The entry whose mount point is the longest prefix of the normalised
// absolute `path` (the last one mounted where several share a mount point),
// or null.
const MountEntry* FindMountFor(const std::vector<MountEntry>& table, std::string_view path);

// The entry mounted exactly at `mountPoint` (the visible one), or null.
const MountEntry* FindMountAt(const std::vector<MountEntry>& table, std::string_view mountPoint);

}  // namespace platform
