#include "platform/FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), removeOnUnlock_(std::exchange(other.removeOnUnlock_, {})) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    fd_ = std::exchange(other.fd_, -1);
    removeOnUnlock_ = std::exchange(other.removeOnUnlock_, {});
  }
  return *this;
}

bool FileLock::LockTransient(const std::filesystem::path& lockFile, int timeoutMs) {
  // Each retry follows a holder that removed the file as this one locked
  // it; a few are plenty.
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (!Lock(lockFile, Mode::Exclusive, timeoutMs)) return false;
    struct stat held, named;
    if (::fstat(fd_, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      removeOnUnlock_ = lockFile;
      return true;
    }
    Unlock();
  }
  return false;
}

bool FileLock::Lock(const std::filesystem::path& lockFile, Mode mode, int timeoutMs) {
  Unlock();
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const int op = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
  if (timeoutMs < 0) {
    while (::flock(fd, op) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return false;
      }
    }
    fd_ = fd;
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, op | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  ::close(fd);
  return false;
}

void FileLock::Unlock() {
  if (fd_ >= 0) {
    // Removed while still held, so that whoever opens the name next makes
    // a new file and nobody is left holding one that has no name.
    if (!removeOnUnlock_.empty()) ::unlink(removeOnUnlock_.c_str());
    removeOnUnlock_.clear();
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
