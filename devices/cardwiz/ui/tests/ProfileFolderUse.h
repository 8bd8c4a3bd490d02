// The camera profile folder lies beside the program, so every test program
// in the tests folder shares it, and the test command runs each case in a
// process of its own, several at once. A test that writes profiles there
// holds the folder for its whole run (an exclusive lock on the folder) and
// removes what it wrote when it ends, so that no other case sees them.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardwiz/CameraSettings.h"
#include "testing/TestEnvironment.h"

class ProfileFolderUse {
 public:
  ProfileFolderUse() : folder_(cardwiz::CameraProfileFolder()) {
    std::filesystem::create_directories(folder_);
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ProfileFolderUse() {
    std::error_code ec;
    for (const auto& f : written_) std::filesystem::remove(f, ec);
    if (fd_ >= 0) ::close(fd_);
  }
  ProfileFolderUse(const ProfileFolderUse&) = delete;
  ProfileFolderUse& operator=(const ProfileFolderUse&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // A file in the folder, removed at the end.
  std::filesystem::path Keep(const std::string& name) {
    written_.push_back(folder_ / name);
    return written_.back();
  }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    vmbtest::WriteFile(Keep(name), text);
    return written_.back();
  }

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
  std::vector<std::filesystem::path> written_;
};
