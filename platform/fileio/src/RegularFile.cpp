#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// 0 for a regular file, else the error that refuses it.
int RefusalFor(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

int Open(const char* path, bool followLinks, uint64_t* size = nullptr) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  // A first look by name keeps devices from being opened at all.
  struct stat st;
  if (followLinks ? ::stat(path, &st) != 0 : ::lstat(path, &st) != 0) return -1;
  if (!followLinks && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (const int refused = RefusalFor(st)) {
    errno = refused;
    return -1;
  }
  // Non-blocking, so that a FIFO put in its place meanwhile cannot hold the
  // open; the descriptor is checked again. The flag stays: reading a
  // regular file does not heed it (a read waits for the disk all the same),
  // and clearing it cost every reader of a photo a call of its own.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  const int refused = ::fstat(fd, &st) != 0 ? errno : RefusalFor(st);
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

std::FILE* Stream(const char* path) {
  const int fd = Open(path, true);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return f;
}

}  // namespace

int OpenRegularFile(const char* path) { return Open(path, true); }

int OpenRegularFile(const char* path, uint64_t& size) { return Open(path, true, &size); }

int OpenRegularFileNoFollow(const char* path) { return Open(path, false); }

int OpenRegularFile(const std::filesystem::path& path, std::error_code& ec) {
  const int fd = Open(path.c_str(), true);
  if (fd < 0)
    ec.assign(errno, std::generic_category());
  else
    ec.clear();
  return fd;
}

std::FILE* OpenRegularFileStream(const char* path) { return Stream(path); }

std::FILE* OpenRegularFileStream(const std::filesystem::path& path, std::error_code& ec) {
  std::FILE* f = Stream(path.c_str());
  if (f == nullptr)
    ec.assign(errno, std::generic_category());
  else
    ec.clear();
  return f;
}

bool IsRegularFileToRead(const char* path) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return false;
  }
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  if (const int refused = RefusalFor(st)) {
    errno = refused;
    return false;
  }
  return true;
}

bool IsRegularFileToRead(const std::filesystem::path& path, std::error_code& ec) {
  const bool regular = IsRegularFileToRead(path.c_str());
  if (regular)
    ec.clear();
  else
    ec.assign(errno, std::generic_category());
  return regular;
}

}  // namespace platform
