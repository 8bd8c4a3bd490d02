/*
 * Turns one statx answer into a FileInfo and derives from it the Windows view of a file:
 * attributes, file times, split size and last error. The stat functions return 0 or an errno value
 * and leave the last error alone; FailForPath is the step that sets it. Attributes depend on who
 * asks, so they take a Credentials, and the overloads without one read the current user afresh on
 * each call. Code that handles many entries should create one Credentials and pass it along, since
 * it also caches the groups.
 */
#include "FileInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/LastError.h"
#include "platform/Paths.h"

namespace platform::files {
namespace {

// The nanosecond part counts forward even before 1970: -1 s with 500000000 ns gives -500000000.
int64_t Nanoseconds(const struct statx_timestamp& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Fill(const struct statx& sx, FileInfo& out) {
  out.mode = sx.stx_mode;
  out.uid = sx.stx_uid;
  out.gid = sx.stx_gid;
  out.size = sx.stx_size;
  out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.ino = sx.stx_ino;
  out.accessNs = Nanoseconds(sx.stx_atime);
  out.writeNs = Nanoseconds(sx.stx_mtime);
  // A file system without birth times leaves the mask bit clear, and the field must not be read as
  // a time then.
  out.birthNs = (sx.stx_mask & STATX_BTIME) ? Nanoseconds(sx.stx_btime) : out.writeNs;
}

}  // namespace

int StatPath(const char* path, FileInfo& out, bool follow) { return StatAt(AT_FDCWD, path, out, follow); }

int StatPathOrLink(const char* path, FileInfo& out) { return StatAtOrLink(AT_FDCWD, path, out); }

int StatAt(int dirFd, const char* name, FileInfo& out, bool follow) {
  struct statx sx {};
  const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  // On failure `out` is left as it was, which StatAtOrLink relies on when it tries twice.
  if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
  Fill(sx, out);
  return 0;
}

int StatAtOrLink(int dirFd, const char* name, FileInfo& out) {
  int err = StatAt(dirFd, name, out, true);
  // ENOENT may mean a missing name or a link whose target is missing. The second look, at the name
  // itself, tells them apart; if it fails too, the first error stands.
  if (err == ENOENT && StatAt(dirFd, name, out, false) == 0) err = 0;
  return err;
}

Credentials Credentials::Current() {
  Credentials who;
  who.m_user = ::geteuid();
  return who;
}

// The first call fills the cache although the method is const, so threads sharing one object need
// their own locking.
bool Credentials::InGroup(gid_t gid) const {
  if (!m_groupsRead) {
    m_groupsRead = true;
    m_group = ::getegid();
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
      m_groups.resize(static_cast<size_t>(n));
      // The first getgroups call only asked for the count. If this one fails the list becomes
      // empty and just the effective group counts.
      const int got = ::getgroups(n, m_groups.data());
      m_groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
  }
  if (gid == m_group) return true;
  for (gid_t g : m_groups) {
    if (g == gid) return true;
  }
  return false;
}

bool IsReadOnly(const FileInfo& info) { return IsReadOnly(info, Credentials::Current()); }

bool IsReadOnly(const FileInfo& info, const Credentials& who) {
  // The mode bits decide, not access(2): the superuser may write anything,
  // yet a file without write bits is still read-only to the program.
  const uid_t me = who.User();
  if (me == 0) return (info.mode & 0222) == 0;
  // The first class that matches decides alone, as in the kernel's own check: for its owner a 0464
  // file is read-only, even if the owner's group may write.
  if (info.uid == me) return (info.mode & S_IWUSR) == 0;
  if (who.InGroup(info.gid)) return (info.mode & S_IWGRP) == 0;
  return (info.mode & S_IWOTH) == 0;
}

DWORD AttributesOf(const FileInfo& info, std::string_view name) {
  return AttributesOf(info, name, Credentials::Current());
}

DWORD AttributesOf(const FileInfo& info, std::string_view name, const Credentials& who) {
  DWORD a = 0;
  if (S_ISDIR(info.mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (S_ISREG(info.mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") {
    a |= FILE_ATTRIBUTE_HIDDEN;
  }
  if (IsReadOnly(info, who)) a |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is valid only by itself, so it is used when no other bit was set, as for
  // a writable FIFO.
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

void FillFindData(const FileInfo& info, std::string_view name, WIN32_FIND_DATAA* data) {
  FillFindData(info, name, data, Credentials::Current());
}

void FillFindData(const FileInfo& info, std::string_view name, WIN32_FIND_DATAA* data, const Credentials& who) {
  // The zeroed record also supplies the terminator of cFileName, as the copy below writes none.
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = AttributesOf(info, name, who);
  data->ftCreationTime = FileTimeFromUnixNanoseconds(info.birthNs);
  data->ftLastAccessTime = FileTimeFromUnixNanoseconds(info.accessNs);
  data->ftLastWriteTime = FileTimeFromUnixNanoseconds(info.writeNs);
  const uint64_t size = S_ISDIR(info.mode) ? 0 : info.size;
  // A size of 5 GiB (5368709120) gives high 1 and low 1073741824.
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  const size_t n = std::min(name.size(), sizeof data->cFileName - 1);  // names are <= 255 bytes
  std::memcpy(data->cFileName, name.data(), n);
}

DWORD ErrorForPath(int err, const char* path) {
  if (err == ENOENT && path != nullptr) {
    const std::string folder(PathFolder(path));
    struct stat st {};
    // An empty folder part means the current folder, so a bare missing name is reported as a
    // missing file.
    if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      return ERROR_PATH_NOT_FOUND;
    }
    return ERROR_FILE_NOT_FOUND;
  }
  return ErrorFromErrno(err);
}

BOOL FailForPath(int err, const char* path) { return FailWith(ErrorForPath(err, path)); }

}  // namespace platform::files
