#pragma once
// An advisory lock between processes on a lock file (flock). The kernel frees
// it when the holder dies, so a crash never locks the next process out.

#include <filesystem>

namespace platform {

class FileLock {
 public:
  enum class Mode { Shared, Exclusive };

  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;

  // Opens (creating with mode 0600 if needed) and locks `lockFile`, waiting
  // at most `timeoutMs` (negative: forever, 0: just try). False on time-out
  // or error.
  bool Lock(const std::filesystem::path& lockFile, Mode mode, int timeoutMs = -1);
  // An exclusive lock on a lock file that exists only while it is held (for
  // locks of many short-lived names): Unlock() removes the file. A lock got
  // on a file that its holder removed meanwhile is let go and taken again on
  // the file now of that name.
  bool LockTransient(const std::filesystem::path& lockFile, int timeoutMs = -1);
  void Unlock();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::filesystem::path removeOnUnlock_;
};

}  // namespace platform
