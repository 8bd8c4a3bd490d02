// CopyFile and MoveFileEx: copies go through a temporary file beside the
// target; moves never replace unless asked; moves across file systems are
// copy, verify, then remove, and undo themselves on any failure.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileInfo.h"
#include "platform/LastError.h"
#include "platform/Paths.h"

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

std::string TemporaryTemplate(const std::string& besidePath, const char* tag) {
  const std::string_view folder = PathFolder(besidePath);
  const std::string name = "." + std::string(PathName(besidePath)) + ".XXXXXX" + tag;
  return folder.empty() ? name : JoinPath(folder, name);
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

int CopyToTemporaryBeside(const char* source, const std::string& target, std::string& temporary) {
  Fd in(::open(source, O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EISDIR;
  std::string name = TemporaryTemplate(target, ".vmbcopy");
  Fd out(::mkostemps(name.data(), 8, O_CLOEXEC));
  if (out.get() < 0) return errno;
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
  return 0;
}

bool SameContent(const char* a, const char* b) {
  Fd fa(::open(a, O_RDONLY | O_CLOEXEC));
  Fd fb(::open(b, O_RDONLY | O_CLOEXEC));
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

// A plain file to another file system: copy beside the target and verify,
// park the source under a hidden name (proving it can go), put the copy in
// place, then drop the parked source. Each step undoes the earlier ones when
// it fails.
BOOL MoveAcrossFileSystems(const char* from, const char* to, bool replace) {
  std::string copy;
  if (int err = CopyToTemporaryBeside(from, to, copy)) return FailForPath(err, from);
  if (!SameContent(from, copy.c_str())) {
    ::unlink(copy.c_str());
    return FailWith(ERROR_WRITE_FAULT);
  }
  std::string parked = TemporaryTemplate(from, ".vmbmove");
  {
    // Reserve a unique name, then move the source onto it.
    Fd reserve(::mkostemps(parked.data(), 8, O_CLOEXEC));
    if (reserve.get() < 0 || ::rename(from, parked.c_str()) != 0) {
      const int err = errno;
      if (reserve.get() >= 0) ::unlink(parked.c_str());
      ::unlink(copy.c_str());
      return FailWithErrno(err);
    }
  }
  const int err = replace ? (::rename(copy.c_str(), to) == 0 ? 0 : errno)
                          : RenameNoReplace(copy.c_str(), to);
  if (err != 0) {
    ::rename(parked.c_str(), from);
    ::unlink(copy.c_str());
    return FailWith(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrorForPath(err, to));
  }
  ::unlink(parked.c_str());
  return TRUE;
}

}  // namespace
}  // namespace platform::files

using platform::FailWith;
using platform::files::FailForPath;
using platform::files::FileInfo;

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  if (existingFileName == nullptr || newFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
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
  if (int err = platform::files::CopyToTemporaryBeside(existingFileName, newFileName, temporary)) {
    // A missing target folder shows up here first.
    struct stat st {};
    if (::stat(existingFileName, &st) == 0) return FailForPath(err, newFileName);
    return FailForPath(err, existingFileName);
  }
  int err = 0;
  if (failIfExists) {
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
    if (!platform::files::MoveAcrossFileSystems(existingFileName, newFileName, replace)) return FALSE;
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
