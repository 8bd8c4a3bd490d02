#pragma once
// The temporary folders of the program's instances: a root "KAVLO_VMB" in
// the user's private temporary folder, and in it one numbered folder per
// running instance ("VMB0", "VMB1", ...), each guarded by a lock file
// ("VMB0.lock") that its instance holds while it runs. The kernel drops the
// lock when an instance dies, so a folder whose lock can be taken belongs to
// no running instance and may be emptied. Emptying never follows a symbolic
// link: a link is removed as a link.

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/FileLock.h"

namespace vmbapp {

class CInstanceTempFolders {
 public:
  // How many numbered folders are tried before giving up.
  static constexpr int kMaxInstances = 1000;

  // `root` empty: the default root in the private temporary folder.
  explicit CInstanceTempFolders(std::filesystem::path root = {});
  ~CInstanceTempFolders();
  CInstanceTempFolders(const CInstanceTempFolders&) = delete;
  CInstanceTempFolders& operator=(const CInstanceTempFolders&) = delete;

  // The default root: <private temporary folder>/KAVLO_VMB; empty with `ec`
  // set when the private folder is unavailable.
  static std::filesystem::path DefaultRoot(std::error_code& ec);

  // Takes this instance's folder on the first call (makes the root, mode
  // 0700, and the first numbered folder whose lock it can take; a stale
  // folder left by a dead instance is emptied and reused). Later calls make
  // the kept folder again when it has gone. The path ends with '/'; empty
  // with `error` set when no folder could be taken.
  std::string GetInstanceFolder(std::string* error = nullptr);

  // The first instance: empties and removes the folders of instances that no
  // longer run (never a running one's). Any other instance: empties its own
  // folder (taking it first when needed) and keeps it.
  void ClearTempFolders(bool firstInstance);

  // At exit: empties this instance's folder; the first instance also
  // removes it and its lock and then the root when nothing else is left.
  void ReleaseAtExit(bool firstInstance);

  const std::filesystem::path& Root() const { return root_; }

  // Removes everything inside `folder` without following symbolic links;
  // entries that cannot be removed are skipped. False when `folder` is no
  // real folder (missing, or a link).
  static bool EmptyFolderTree(const std::filesystem::path& folder);

 private:
  bool MakeRoot(std::string* error);
  void RemoveStaleFolders();

  std::filesystem::path root_;
  std::filesystem::path folder_;
  int number_ = -1;
  platform::FileLock lock_;
};

}  // namespace vmbapp
