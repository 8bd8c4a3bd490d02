/*
 * Gives a process a numbered folder under the root and cleans up folders whose owners have gone.
 * Ownership rests on the lock file beside each folder: GetInstanceFolder keeps the lock it wins in
 * lock_, together with number_ and folder_, and the clean-up takes another folder's lock before
 * touching its content. Until a folder is taken number_ stays -1, which the other methods test or
 * compare against.
 */
#include "vmbapp/InstanceTempFolders.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/KnownFolders.h"

namespace fs = std::filesystem;

namespace vmbapp {
namespace {

constexpr char kRootName[] = "KAVLO_VMB";
constexpr char kFolderPrefix[] = "VMB";
constexpr char kLockSuffix[] = ".lock";

// Looks at the entry itself, so a link to a folder gives false, as does a missing path.
bool IsRealFolder(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// The number of an instance folder name ("VMB12" gives 12), -1 otherwise.
int FolderNumber(const std::string& name) {
  const std::string prefix = kFolderPrefix;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    // The bound is tested before multiplying, so n never exceeds 10000009 and cannot overflow. The
    // '.' in "VMB0.lock" gives -1, which keeps lock files out of the stale-folder sweep.
    if (name[i] < '0' || name[i] > '9' || n > 1000000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

CInstanceTempFolders::CInstanceTempFolders(fs::path root) : root_(std::move(root)) {
  if (root_.empty()) {
    std::error_code ec;
    root_ = DefaultRoot(ec);
  }
}

CInstanceTempFolders::~CInstanceTempFolders() = default;

fs::path CInstanceTempFolders::DefaultRoot(std::error_code& ec) {
  fs::path priv = platform::PrivateTempRoot(ec);
  if (priv.empty()) return {};
  return priv / kRootName;
}

bool CInstanceTempFolders::MakeRoot(std::string* error) {
  if (root_.empty()) {
    if (error) *error = "no private temporary folder";
    return false;
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root_, ec))) {
    // Another instance may make the root between the test and this call; mkdir then fails, but a
    // real folder there is good enough.
    if (::mkdir(root_.c_str(), 0700) != 0 && !IsRealFolder(root_)) {
      if (error) *error = "cannot make " + root_.string();
      return false;
    }
  }
  if (!IsRealFolder(root_)) {
    if (error) *error = root_.string() + " is not a folder";
    return false;
  }
  return true;
}

bool CInstanceTempFolders::EmptyFolderTree(const fs::path& folder) {
  if (!IsRealFolder(folder)) return false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    std::error_code sec;
    if (fs::symlink_status(p, sec).type() == fs::file_type::directory) {
      EmptyFolderTree(p);
      fs::remove(p, sec);
    } else {
      // Files and links alike: a link goes, its target stays.
      fs::remove(p, sec);
    }
  }
  return true;
}

std::string CInstanceTempFolders::GetInstanceFolder(std::string* error) {
  if (number_ < 0) {
    if (!MakeRoot(error)) return {};
    for (int n = 0; n < kMaxInstances; ++n) {
      const std::string name = kFolderPrefix + std::to_string(n);
      platform::FileLock lock;
      // The lowest number whose lock can be had wins: with VMB0 and VMB1 held by others, this
      // instance gets VMB2.
      if (!lock.Lock(root_ / (name + kLockSuffix), platform::FileLock::Mode::Exclusive, 0)) continue;
      const fs::path folder = root_ / name;
      std::error_code ec;
      const fs::file_type type = fs::symlink_status(folder, ec).type();
      if (type == fs::file_type::directory) {
        EmptyFolderTree(folder);  // left by an instance that no longer runs
      } else {
        // A file or link occupying the name is removed first; if that fails, mkdir fails too and
        // the next number is tried.
        if (type != fs::file_type::not_found) fs::remove(folder, ec);
        if (::mkdir(folder.c_str(), 0700) != 0) continue;
      }
      // Only now is the lock moved out of the loop's local variable, so a number given up on
      // leaves the members untouched.
      lock_ = std::move(lock);
      number_ = n;
      folder_ = folder;
      break;
    }
    if (number_ < 0) {
      if (error) *error = "no instance folder could be made in " + root_.string();
      return {};
    }
  } else if (!IsRealFolder(folder_)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // create_directories uses default permissions, so access is narrowed to the owner afterwards.
    fs::permissions(folder_, fs::perms::owner_all, ec);
  }
  return folder_.string() + "/";
}

void CInstanceTempFolders::RemoveStaleFolders() {
  if (!IsRealFolder(root_)) return;
  std::error_code ec;
  for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int n = FolderNumber(name);
    // This instance's own folder is skipped by number, without trying its lock.
    if (n < 0 || n == number_) continue;
    platform::FileLock lock;
    if (!lock.Lock(root_ / (name + kLockSuffix), platform::FileLock::Mode::Exclusive, 0)) {
      continue;  // a running instance holds it
    }
    std::error_code sec;
    if (fs::symlink_status(it->path(), sec).type() == fs::file_type::directory) {
      EmptyFolderTree(it->path());
    }
    fs::remove(it->path(), sec);
    // The lock file stays: removing it while another instance might be
    // opening it would let two instances lock different files of one name.
  }
}

void CInstanceTempFolders::ClearTempFolders(bool firstInstance) {
  if (firstInstance) {
    if (MakeRoot(nullptr)) RemoveStaleFolders();
    return;
  }
  const std::string own = GetInstanceFolder();
  if (!own.empty()) EmptyFolderTree(folder_);
}

void CInstanceTempFolders::ReleaseAtExit(bool firstInstance) {
  if (number_ < 0) {
    if (firstInstance && MakeRoot(nullptr)) RemoveStaleFolders();
    return;
  }
  EmptyFolderTree(folder_);
  if (!firstInstance) return;
  std::error_code ec;
  // Removes the folder only if emptying it left nothing behind.
  fs::remove(folder_, ec);
  RemoveStaleFolders();
  // Released last, so that no other instance can take this number while its folder is being
  // removed.
  lock_.Unlock();
}

}  // namespace vmbapp
