#pragma once
// A disk that takes no more: while a FileSizeLimit lives, no file of this
// process grows past the limit. A write that would go further writes what
// fits and then fails (EFBIG), as a full disk stops a writer half-way, so
// that a test can watch a save fail in the middle of its file without a
// hook in the code it tests. It holds for every file the process writes:
// keep the scope around the one call that is meant to fail.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace vmbtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit before_{};
  struct sigaction signalBefore_{};
};

}  // namespace vmbtest
