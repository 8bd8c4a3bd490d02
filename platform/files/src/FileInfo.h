#pragma once
// What the file functions share: one stat of a path (with its birth time
// where the file system keeps one), the attributes derived from it, and the
// system's error for a path that is not there.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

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

bool IsReadOnly(const FileInfo& info);
DWORD AttributesOf(const FileInfo& info, std::string_view name);
void FillFindData(const FileInfo& info, std::string_view name, WIN32_FIND_DATAA* data);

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
// disk. Returns 0 and the temporary path, or errno (nothing left behind).
int CopyToTemporaryBeside(const char* source, const std::string& target, std::string& temporary);
// True when both files hold the same bytes.
bool SameContent(const char* a, const char* b);

}  // namespace platform::files
