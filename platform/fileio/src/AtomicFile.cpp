#include "platform/AtomicFile.h"

#include "platform/RegularFile.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Renames `from` to `to` unless `to` exists (EEXIST then). File systems
// without the no-replace rename get a hard link and an unlink, which fail
// the same way on an existing target.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

// The mode (and group) for a file that takes `target`'s place, applied
// through `chownTo` and `chmodTo`.
template <typename Chown, typename Chmod>
bool GiveMode(const struct stat& self, const fs::path& target, std::error_code& ec, mode_t fresh, Chown chownTo,
              Chmod chmodTo) {
  ec.clear();
  struct stat old {};
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
    // The group is kept where the user is one of it; elsewhere the file
    // stays in the user's group.
    bool sameOwners = self.st_uid == old.st_uid;
    if (self.st_gid != old.st_gid) sameOwners = chownTo(old.st_gid) == 0 && sameOwners;
    if (!sameOwners) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  } else if (errno == ENOENT || errno == ENOTDIR) {
    mode = fresh & 07777 & ~CurrentUmask();
  } else {
    ec.assign(errno, std::generic_category());
    return false;
  }
  if (chmodTo(mode) != 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  return true;
}

}  // namespace

mode_t CurrentUmask() {
  // The kernel tells it; changing and restoring it would race with other
  // threads creating files.
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "Umask:", 6) != 0) continue;
      char* end = nullptr;
      const unsigned long mask = std::strtoul(line + 6, &end, 8);
      std::fclose(f);
      if (end != line + 6) return static_cast<mode_t>(mask & 0777);
      f = nullptr;
      break;
    }
    if (f) std::fclose(f);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

bool GiveTargetMode(int fd, const fs::path& target, std::error_code& ec, mode_t fresh) {
  struct stat self {};
  if (::fstat(fd, &self) != 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  return GiveMode(
      self, target, ec, fresh, [fd](gid_t group) { return ::fchown(fd, static_cast<uid_t>(-1), group); },
      [fd](mode_t mode) { return ::fchmod(fd, mode); });
}

bool GiveTargetMode(const fs::path& file, const fs::path& target, std::error_code& ec, mode_t fresh) {
  struct stat self {};
  if (::lstat(file.c_str(), &self) != 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  if (!S_ISREG(self.st_mode)) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  return GiveMode(
      self, target, ec, fresh,
      [&file](gid_t group) { return ::lchown(file.c_str(), static_cast<uid_t>(-1), group); },
      [&file](mode_t mode) { return ::chmod(file.c_str(), mode); });
}

bool ResolveReplacedFile(const fs::path& path, fs::path& out, std::error_code& ec) {
  ec.clear();
  // The kernel's own limit on the links of one path.
  constexpr int kMostLinks = 40;
  fs::path at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // A name with nothing there yet is a new file; a link to nothing, or
      // one that cannot be followed, is an error.
      if (links == 0) break;
      ec.assign(errno, std::generic_category());
      return false;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMostLinks) {
      ec.assign(ELOOP, std::generic_category());
      return false;
    }
    std::string text(4096, '\0');
    const ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) >= text.size()) {
      ec.assign(n < 0 ? errno : ENAMETOOLONG, std::generic_category());
      return false;
    }
    text.resize(static_cast<size_t>(n));
    const fs::path next(text);
    at = next.is_absolute() || !at.has_parent_path() ? next : at.parent_path() / next;
  }
  out = std::move(at);
  return true;
}

namespace {

// Moves the finished file `from` over `target` on another file system: a
// copy beside the target takes its place whole, then `from` goes.
bool CopyAcross(const fs::path& from, const fs::path& target, std::error_code& ec) {
  const int in = OpenRegularFile(from, ec);
  if (in < 0) return false;
  AtomicFileWriter out;
  bool ok = out.Open(target, ec);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ec.assign(errno, std::generic_category());
      ok = false;
    }
    if (n <= 0) break;
    ok = out.Write(buffer, static_cast<size_t>(n));
  }
  ::close(in);
  if (ok) ok = out.Commit(ec);
  if (ok) ::unlink(from.c_str());
  return ok;
}

}  // namespace

bool RenameKeepingMode(const fs::path& from, const fs::path& target, std::error_code& ec) {
  fs::path real;
  if (!ResolveReplacedFile(target, real, ec)) return false;
  if (!GiveTargetMode(from, real, ec)) return false;
  if (::rename(from.c_str(), real.c_str()) != 0) {
    if (errno == EXDEV) return CopyAcross(from, real, ec);
    ec.assign(errno, std::generic_category());
    return false;
  }
  return true;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const fs::path& target, std::error_code& ec) {
  Abandon();
  ec.clear();
  fs::path real;
  if (!ResolveReplacedFile(target, real, ec)) return false;
  target_ = std::move(real);
  failed_ = false;
  savedErrno_ = 0;
  // A hidden name beside the target, so the rename stays in one file system.
  std::string temp;
  const int fd = CreateTemporaryBeside(target_.string(), temp, O_WRONLY, 0600, staleAge_);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  fd_ = fd;
  temp_ = temp;
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      savedErrno_ = errno;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit(std::error_code& ec) {
  ec.clear();
  if (fd_ < 0) {
    ec = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  if (failed_) {
    ec.assign(savedErrno_ ? savedErrno_ : EIO, std::generic_category());
    Abandon();
    return false;
  }
  if (!GiveTargetMode(fd_, target_, ec)) {
    Abandon();
    return false;
  }
  if (flush_ && ::fsync(fd_) != 0) {
    ec.assign(errno, std::generic_category());
    Abandon();
    return false;
  }
  if (::close(fd_) != 0) {
    fd_ = -1;
    ec.assign(errno, std::generic_category());
    Abandon();
    return false;
  }
  fd_ = -1;
  if ((noReplace_ ? RenameNoReplace(temp_, target_) : ::rename(temp_.c_str(), target_.c_str())) != 0) {
    ec.assign(errno, std::generic_category());
    Abandon();
    return false;
  }
  temp_.clear();
  if (!flush_) return true;
  // Make the rename itself durable.
  const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool WriteFileAtomic(const fs::path& target, std::span<const uint8_t> bytes, std::error_code& ec) {
  AtomicFileWriter w;
  if (!w.Open(target, ec)) return false;
  w.Write(bytes.data(), bytes.size());
  return w.Commit(ec);
}

bool WriteFileAtomic(const fs::path& target, std::string_view bytes, std::error_code& ec) {
  return WriteFileAtomic(
      target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      ec);
}

bool ReadWholeFile(const fs::path& path, std::string& out, std::error_code& ec, uint64_t maxBytes) {
  ec.clear();
  out.clear();
  // Regular files only: a FIFO would block the open, a device never ends.
  int fd = OpenRegularFile(path, ec);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ec.assign(errno, std::generic_category());
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ec = std::make_error_code(std::errc::file_too_large);
    ::close(fd);
    return false;
  }
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec.assign(errno, std::generic_category());
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      ec = std::make_error_code(std::errc::file_too_large);
      ::close(fd);
      out.clear();
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

// Copies the bytes that `from` leads to into the new file `aside` (made
// only if nothing has that name, readable by the user alone: a damaged
// settings file may hold what others must not read). 0 when made, else
// errno (EEXIST when the name is taken).
int CopyBytesAside(const fs::path& from, const fs::path& aside) {
  std::error_code ec;
  const int in = OpenRegularFile(from, ec);
  if (in < 0) return ec.value() ? ec.value() : EIO;
  const int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    for (const char* p = buffer; n > 0;) {
      const ssize_t w = ::write(out, p, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = errno;
        break;
      }
      p += w;
      n -= w;
    }
    if (error) break;
  }
  if (!error && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && !error) error = errno;
  ::close(in);
  if (error) ::unlink(aside.c_str());
  return error;
}

}  // namespace

bool KeepDamagedCopy(const fs::path& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  struct tm tmv;
  ::localtime_r(&now, &tmv);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;  // nothing left to keep
  // A hard link of a symbolic link is a second link to the same target,
  // which the writer then rewrites: only a copy of the bytes keeps them.
  const bool linkable = S_ISREG(st.st_mode);
  for (int n = 0; n < 100; ++n) {
    fs::path aside = path;
    aside += std::string(".damaged-") + stamp + (n ? "-" + std::to_string(n) : "");
    if (linkable) {
      if (::link(path.c_str(), aside.c_str()) == 0) return true;
      if (errno == ENOENT && ::access(path.c_str(), F_OK) != 0) return true;  // gone meanwhile
      if (errno == EEXIST) continue;
    }
    const int error = CopyBytesAside(path, aside);
    if (error == 0 || error == ENOENT) return true;  // kept, or a link to nothing
    if (error == EEXIST) continue;
    return false;
  }
  return false;
}

}  // namespace platform
