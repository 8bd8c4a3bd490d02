#pragma once
// What the file functions share: one stat of a path (with its birth time
// where the file system keeps one), the attributes derived from it, and the
// system's error for a path that is not there.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "platform/Files.h"

namespace platform::files {

struct FileInfo {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  uint64_t size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t accessNs = 0;
  int64_t writeNs = 0;
  int64_t birthNs = 0;  // the write time when the file system keeps no birth time
};

// statx of a path; `follow` follows a final symbolic link. Returns 0 or the
// errno value.
int StatPath(const char* path, FileInfo& out, bool follow = true);
// Follows links, but reports a dangling link itself.
int StatPathOrLink(const char* path, FileInfo& out);

// statx of `name` relative to the open folder `dirFd`: no walk of the
// folder's path for each entry of a listing.
int StatAt(int dirFd, const char* name, FileInfo& out, bool follow = true);
int StatAtOrLink(int dirFd, const char* name, FileInfo& out);

// Who the process acts as, for the read-only attribute. A listing takes it
// once instead of asking the system for every entry; the groups are read
// only when a file of another user needs them.
class Credentials {
 public:
  static Credentials Current();
  uid_t User() const { return m_user; }
  bool InGroup(gid_t gid) const;

 private:
  uid_t m_user = 0;
  mutable bool m_groupsRead = false;
  mutable gid_t m_group = 0;
  mutable std::vector<gid_t> m_groups;
};

bool IsReadOnly(const FileInfo& info);
bool IsReadOnly(const FileInfo& info, const Credentials& who);
DWORD AttributesOf(const FileInfo& info, std::string_view name);
DWORD AttributesOf(const FileInfo& info, std::string_view name, const Credentials& who);
void FillFindData(const FileInfo& info, std::string_view name, WIN32_FIND_DATAA* data);
void FillFindData(const FileInfo& info, std::string_view name, WIN32_FIND_DATAA* data, const Credentials& who);

// The last error for a failed access to `path` with errno `err`: a missing
// file in an existing folder is ERROR_FILE_NOT_FOUND, a missing folder on
// the way ERROR_PATH_NOT_FOUND. Returns FALSE.
BOOL FailForPath(int err, const char* path);
DWORD ErrorForPath(int err, const char* path);

// Renames without ever replacing an existing name. Returns 0 or errno
// (EEXIST when the target exists).
int RenameNoReplace(const char* from, const char* to);

// Copies the plain file `source` into a new hidden temporary file in the
// folder of `target`, with the source's permissions and times, flushed to
// disk. Returns 0 and the temporary path (and, when asked, the source's
// status as it was copied), or errno (nothing left behind). `step` (when
// not null) is called with 0 once the copy is made.
int CopyToTemporaryBeside(const char* source, const std::string& target, std::string& temporary,
                          struct stat* sourceStat, MoveStepFn step = nullptr);
// True when both files hold the same bytes.
bool SameContent(const char* a, const char* b);

}  // namespace platform::files
