/*
 * Holds the tree's decisions about renaming, naming, dropping and trash as free functions without
 * shared state. Callers pass in what they know, such as the typed text or the pressed keys, and
 * act on the result themselves. Only the drive and trash checks ask the system, through lstat, the
 * environment and the user id.
 */
#include "browsertree/TreeRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Paths.h"

namespace browsertree {

FolderRenameDecision DecideFolderRename(std::string_view typed, const std::string& oldPath,
                                        const std::string& parentPath, bool driveRoot) {
  FolderRenameDecision d;
  const size_t b = typed.find_first_not_of(' ');
  if (b == std::string_view::npos) return d;
  // Tested before the name rules, because a volume label is not a path component and may hold a
  // slash.
  if (driveRoot) {
    d.verdict = FolderRenameVerdict::VolumeLabel;
    d.label = std::string(typed);
    return d;
  }
  const std::string_view trimmed = typed.substr(b, typed.find_last_not_of(' ') - b + 1);
  // The explicit length 3 is needed to include the zero byte, which would otherwise end the set.
  if (typed.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos || trimmed == "." ||
      trimmed == "..") {
    d.verdict = FolderRenameVerdict::BadName;
    return d;
  }
  std::string newPath = platform::AddTrailingSeparator(parentPath) + std::string(typed);
  if (newPath == oldPath) return d;
  d.verdict = FolderRenameVerdict::Rename;
  d.newPath = std::move(newPath);
  return d;
}

int FolderLabelLimit(const std::string& parentPath, std::string_view current) {
  const int used = static_cast<int>(platform::AddTrailingSeparator(parentPath).size());
  int characters = 0;  // the editor counts characters, not bytes
  for (char c : current)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  // The current name's length is a lower bound, so a name that is already too long can still be
  // edited; the 1 covers very long parents.
  return std::max({1, static_cast<int>(MAX_PATH) - 1 - used, characters});
}

std::string NewFolderPath(const std::string& parent, const std::string& base,
                          const std::function<bool(const std::string&)>& isFolder) {
  const std::string folder = platform::AddTrailingSeparator(parent);
  std::string candidate = folder + base;
  // If "New" and "New (2)" are folders, the result is "New (3)".
  for (int n = 2; isFolder(candidate); ++n) candidate = folder + base + " (" + std::to_string(n) + ")";
  return candidate;
}

namespace {
bool DeviceOf(std::string path, dev_t& dev) {
  struct stat st {};
  // Climbs to the nearest existing ancestor, so a target that is yet to be created still has a
  // device. The loop ends where a path is its own parent.
  while (!path.empty()) {
    if (lstat(path.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    const std::string parent(platform::PathFolder(path));
    if (parent == path) break;
    path = parent;
  }
  return false;
}
}  // namespace

bool SameDrive(const std::string& a, const std::string& b) {
  dev_t da{}, db{};
  return DeviceOf(platform::RemoveTrailingSeparator(a), da) && DeviceOf(platform::RemoveTrailingSeparator(b), db) &&
         da == db;
}

DWORD TreeDropEffect(bool sameDrive, bool ctrl, bool shift, DWORD accepted) {
  // Shift forces a move, even with Ctrl. The result is 0 when the source does not accept the
  // chosen effect.
  const DWORD proposed = (sameDrive && !ctrl) || shift ? kDropEffectMove : kDropEffectCopy;
  return proposed & accepted;
}

bool IsTrashFolder(const std::string& path) {
  const std::string p = platform::NormalizePath(path);
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string userTrash;
  if (data && *data) {
    userTrash = platform::JoinPath(data, "Trash");
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    userTrash = platform::JoinPath(platform::JoinPath(home, ".local/share"), "Trash");
  }
  if (!userTrash.empty() && platform::IsPathInside(p, userTrash)) return true;
  // A drive's own trash lies at its root.
  const std::string drive = platform::GetDriveRoot(p);
  if (drive.empty()) return false;
  const std::string uidTrash = platform::JoinPath(drive, ".Trash-" + std::to_string(getuid()));
  return platform::IsPathInside(p, uidTrash) || platform::IsPathInside(p, platform::JoinPath(drive, ".Trash"));
}

}  // namespace browsertree
