// CopyFile and MoveFileEx: copies go through a temporary file beside the
// target; moves never replace unless asked; moves across file systems are
// copy, verify, put in place, then remove, so that the file keeps its own
// name at one end or the other whenever the process stops.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileInfo.h"
#include "platform/AtomicFile.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/TemporaryName.h"
#include "platform/RegularFile.h"

namespace platform::files {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

int CopyBytes(int in, int out, uint64_t size) {
  // copy_file_range lets the file system share or offload the copy.
  uint64_t done = 0;
  bool plain = false;
  std::vector<char> buf;
  while (done < size || plain) {
    ssize_t n;
    if (!plain) {
      n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        plain = true;  // fall back from where the descriptors stand
        buf.resize(1 << 16);
        continue;
      }
    } else {
      n = ::read(in, buf.data(), buf.size());
      if (n > 0) {
        for (ssize_t w = 0; w < n;) {
          const ssize_t m = ::write(out, buf.data() + w, static_cast<size_t>(n - w));
          if (m < 0) {
            if (errno == EINTR) continue;
            return errno;
          }
          w += m;
        }
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // the end (a file that shrank meanwhile ends early)
    done += static_cast<uint64_t>(n);
  }
  return 0;
}

void MoveStep(platform::MoveStepFn step, int at) {
  if (step) step(at);
}

}  // namespace

int RenameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot rename without replacing: a hard link fails on
  // an existing name just as well.
  struct stat st {};
  if (::lstat(from, &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from, to) == 0) {
      ::unlink(from);
      return 0;
    }
    if (errno == EEXIST) return EEXIST;
  }
  // No hard links either (FAT): look, then rename; the gap is a narrow one.
  if (::lstat(to, &st) == 0) return EEXIST;
  if (::rename(from, to) != 0) return errno;
  return 0;
}

int CopyToTemporaryBeside(const char* source, const std::string& target, std::string& temporary,
                          struct stat* sourceStat, MoveStepFn step) {
  // Regular files only: a FIFO would hold the open, a device never ends
  // (refused as a folder is, as before).
  Fd in(OpenRegularFile(source));
  if (in.get() < 0) return errno == EINVAL ? EISDIR : errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EISDIR;
  std::string name;
  Fd out(CreateTemporaryBeside(target, name));
  if (out.get() < 0) return errno;
  MoveStep(step, 0);
  int err = CopyBytes(in.get(), out.get(), static_cast<uint64_t>(st.st_size));
  if (err == 0 && ::fchmod(out.get(), st.st_mode & 07777) != 0) err = errno;
  if (err == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0) err = errno;
  }
  if (err == 0 && ::fsync(out.get()) != 0) err = errno;
  if (err == 0 && ::close(out.release()) != 0) err = errno;
  if (err != 0) {
    ::unlink(name.c_str());
    return err;
  }
  temporary = std::move(name);
  if (sourceStat) *sourceStat = st;
  return 0;
}

bool SameContent(const char* a, const char* b) {
  // The source may have been swapped for a FIFO since it was copied.
  Fd fa(OpenRegularFile(a));
  Fd fb(OpenRegularFile(b));
  if (fa.get() < 0 || fb.get() < 0) return false;
  std::vector<char> bufA(1 << 16), bufB(1 << 16);
  char* ba = bufA.data();
  char* bb = bufB.data();
  for (;;) {
    const ssize_t na = ::read(fa.get(), ba, bufA.size());
    if (na < 0) return false;
    ssize_t nb = 0;
    while (nb < na) {  // read the same amount from the other file
      const ssize_t m = ::read(fb.get(), bb + nb, static_cast<size_t>(na - nb));
      if (m < 0) return false;
      if (m == 0) break;
      nb += m;
    }
    if (nb != na || std::char_traits<char>::compare(ba, bb, static_cast<size_t>(na)) != 0) return false;
    if (na == 0) return true;
  }
}

namespace {

void SyncFolderOf(const char* path) {
  const std::string folder = std::string(PathFolder(path));
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Whether this process may take `path` out of its folder (the folder takes
// changes, and its sticky bit leaves the name to us). Returns 0 or errno.
int CheckRemovable(const char* path, const struct stat& file) {
  const std::string folder = std::string(PathFolder(path));
  const char* dir = folder.empty() ? "." : folder.c_str();
  if (::faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct stat st {};
  if (::stat(dir, &st) != 0) return errno;
  const uid_t me = ::geteuid();
  if ((st.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && file.st_uid != me) return EACCES;
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A plain file to another file system. The file keeps its own name at the
// source or the target at every moment, so that a crash can leave it twice
// but never only under a hidden name:
//   copy beside the target under a temporary name, flushed, and verify;
//   put the copy in place (never over a file unless asked), flush the folder;
//   remove the source, if it is still the file that was copied.
// That the source can go is checked before the target is touched; a failure
// to remove it after all takes the copy back out when nothing was replaced.
BOOL MoveAcrossFileSystems(const char* from, const char* to, bool replace, platform::MoveStepFn step) {
  struct stat source {};
  if (::lstat(from, &source) != 0) return FailForPath(errno, from);
  if (int err = CheckRemovable(from, source)) return FailForPath(err, from);
  // The source's folder is written too: what an earlier crash left there
  // is cleaned (the target's folder is when the copy is made).
  CleanStaleTemporaries(PathFolder(from));
  std::string copy;
  struct stat copied {};
  if (int err = CopyToTemporaryBeside(from, to, copy, &copied, step)) return FailForPath(err, from);
  MoveStep(step, 1);
  if (!SameContent(from, copy.c_str())) {
    ::unlink(copy.c_str());
    return FailWith(ERROR_WRITE_FAULT);
  }
  struct stat placed {};
  if (::lstat(copy.c_str(), &placed) != 0) {
    const int err = errno;
    ::unlink(copy.c_str());
    return FailWithErrno(err);
  }
  MoveStep(step, 2);
  const int err = replace ? (::rename(copy.c_str(), to) == 0 ? 0 : errno)
                          : RenameNoReplace(copy.c_str(), to);
  if (err != 0) {
    ::unlink(copy.c_str());
    return FailWith(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrorForPath(err, to));
  }
  // The new name is on the disk before the old one goes.
  SyncFolderOf(to);
  MoveStep(step, 3);
  struct stat now {};
  int removeErr = 0;
  if (::lstat(from, &now) != 0) {
    removeErr = errno;  // taken away meanwhile
  } else if (!SameFile(now, copied)) {
    removeErr = EBUSY;  // changed or replaced since it was copied: not ours to remove
  } else if (::unlink(from) != 0) {
    removeErr = errno;
  }
  if (removeErr != 0) {
    struct stat there {};
    if (!replace && ::lstat(to, &there) == 0 && there.st_dev == placed.st_dev && there.st_ino == placed.st_ino) {
      ::unlink(to);
    }
    return removeErr == EBUSY ? FailWith(ERROR_SHARING_VIOLATION) : FailForPath(removeErr, from);
  }
  MoveStep(step, 4);
  return TRUE;
}

}  // namespace
}  // namespace platform::files

using platform::FailWith;
using platform::files::FailForPath;
using platform::files::FileInfo;

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  if (existingFileName == nullptr || newFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  // A copy over a symbolic link replaces the file the link names; the link
  // stays.
  std::string resolved;
  if (!failIfExists) {
    std::filesystem::path real;
    std::error_code linkError;
    if (!platform::ResolveReplacedFile(newFileName, real, linkError))
      return FailForPath(linkError.value(), newFileName);
    resolved = real.string();
    newFileName = resolved.c_str();
  }
  FileInfo src;
  if (int err = platform::files::StatPath(existingFileName, src)) {
    return FailForPath(err, existingFileName);
  }
  if (S_ISDIR(src.mode)) return FailWith(ERROR_ACCESS_DENIED);
  FileInfo dst;
  if (platform::files::StatPath(newFileName, dst) == 0) {
    if (failIfExists) return FailWith(ERROR_FILE_EXISTS);
    if (dst.dev == src.dev && dst.ino == src.ino) return FailWith(ERROR_SHARING_VIOLATION);
    if (S_ISDIR(dst.mode) || platform::files::IsReadOnly(dst)) return FailWith(ERROR_ACCESS_DENIED);
  }
  std::string temporary;
  if (int err = platform::files::CopyToTemporaryBeside(existingFileName, newFileName, temporary, nullptr)) {
    // A missing target folder shows up here first.
    struct stat st {};
    if (::stat(existingFileName, &st) == 0) return FailForPath(err, newFileName);
    return FailForPath(err, existingFileName);
  }
  // A file replaced keeps its mode and group; a new one takes the source's
  // mode less the umask.
  int err = 0;
  std::error_code modeError;
  if (!platform::GiveTargetMode(temporary, newFileName, modeError, src.mode & 07777)) {
    err = modeError.value();
  } else if (failIfExists) {
    err = platform::files::RenameNoReplace(temporary.c_str(), newFileName);
  } else if (::rename(temporary.c_str(), newFileName) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::unlink(temporary.c_str());
    return FailWith(err == EEXIST ? ERROR_FILE_EXISTS : platform::files::ErrorForPath(err, newFileName));
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  return platform::MoveFileWithSteps(existingFileName, newFileName, flags, nullptr);
}

BOOL platform::MoveFileWithSteps(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags, MoveStepFn step) {
  if (existingFileName == nullptr || newFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return FailWith(ERROR_NOT_SUPPORTED);
  FileInfo src;
  if (int err = platform::files::StatPath(existingFileName, src, false)) {
    return FailForPath(err, existingFileName);
  }
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  FileInfo dst;
  const bool targetExists = platform::files::StatPath(newFileName, dst, false) == 0;
  if (targetExists && replace && (S_ISDIR(dst.mode) || platform::files::IsReadOnly(dst))) {
    return FailWith(ERROR_ACCESS_DENIED);
  }
  int err = replace ? (::rename(existingFileName, newFileName) == 0 ? 0 : errno)
                    : platform::files::RenameNoReplace(existingFileName, newFileName);
  if (err == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(src.mode)) return FailWith(ERROR_NOT_SAME_DEVICE);
    if (targetExists && !replace) return FailWith(ERROR_ALREADY_EXISTS);
    if (!platform::files::MoveAcrossFileSystems(existingFileName, newFileName, replace, step)) return FALSE;
    err = 0;
  }
  if (err == EEXIST || err == ENOTEMPTY) return FailWith(err == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
  if (err != 0) {
    // Name the side that is missing.
    if (err == ENOENT && ::access(existingFileName, F_OK) == 0) return FailForPath(err, newFileName);
    return FailForPath(err, existingFileName);
  }
  if (flags & MOVEFILE_WRITE_THROUGH) platform::files::SyncFolderOf(newFileName);
  return TRUE;
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
  return MoveFileExA(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}
