#include "platform/FileData.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace platform {
namespace {

// The fallback's block: large enough that a picture takes a few calls.
constexpr size_t kBlock = size_t{1} << 20;
// One call of copy_file_range at most (the kernel caps it near 2 GB anyway).
constexpr uint64_t kRangeMax = uint64_t{1} << 30;

ssize_t KernelCopyRange(int in, int out, size_t length) {
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

// The answers that mean "not here": the bytes go through the process.
bool Refused(int err) { return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL; }

int WriteAll(int out, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(out, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int CopyFileData(int in, int out, uint64_t size, CopyRangeFn range) {
  if (size == 0) return 0;
  const CopyRangeFn copyRange = range ? range : &KernelCopyRange;
  // A large source is read once front to back: a larger read-ahead. A small
  // one fits the default read-ahead, and the call would be one more per file.
  if (size > kBlock) ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = copyRange(in, out, static_cast<size_t>(std::min(size - done, kRangeMax)));
    if (n > 0) {
      done += static_cast<uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !Refused(errno)) return errno;
    // Refused, or nothing copied: some file systems answer 0 for a copy they
    // cannot make. Reading tells a real end from that.
    break;
  }
  if (done == size) return 0;
  const size_t block = static_cast<size_t>(std::min<uint64_t>(size - done, kBlock));
  const std::unique_ptr<char[]> buffer(new char[block]);
  while (done < size) {
    const ssize_t n = ::read(in, buffer.get(), static_cast<size_t>(std::min<uint64_t>(size - done, block)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the source got shorter under us
    if (const int err = WriteAll(out, buffer.get(), static_cast<size_t>(n))) return err;
    done += static_cast<uint64_t>(n);
  }
  return 0;
}

}  // namespace platform
