#pragma once
// Temporary files beside a target: every writer that builds a file under a
// hidden name in the target's folder and then renames it into place takes
// the name from here, so that the name always fits the file system's limit
// on a name's length, and so that what a crash leaves behind is recognised
// and cleaned when the folder is next written.
//
// A name is "." + the start of the target's name (cut to a whole character)
// + "." + eight random letters or digits + ".vmbtmp"; it never exceeds
// kTemporaryNameMax bytes, whatever the target's name.

#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// The longest temporary name, well below every file system's limit (255
// bytes on most, 143 on an encrypted home folder).
inline constexpr size_t kTemporaryNameMax = 80;

// The age after which what a crashed writer left counts as stale.
inline constexpr std::chrono::seconds kTemporaryStaleAge{600};

// A new temporary path in the folder of `target` (not created).
std::string TemporaryPathBeside(std::string_view target);

// Creates a new temporary file beside `target` with open(2)'s `flags`
// (O_CREAT | O_EXCL | O_CLOEXEC are added) and `mode`, and holds a lock on
// it while the descriptor stays open, so that no cleaning takes it from its
// writer. Cleans the folder's stale leftovers first (see below). Returns the
// descriptor and the path, or -1 with errno set.
int CreateTemporaryBeside(std::string_view target, std::string& path, int flags = O_WRONLY,
                          mode_t mode = 0600, std::chrono::seconds staleAge = kTemporaryStaleAge);

// True when `name` (a file name without folder) is one of the names our
// writers give temporary files, now or in earlier versions.
bool IsOurTemporaryName(std::string_view name);

// Removes what crashed writers left in `folder`: regular files of ours (our
// own name patterns only, owned by this user, unchanged for longer than the
// stale age, held by no writer). A file that an earlier version parked
// under a hidden name while moving it to another file system is put back
// under its own name when that name is free, never removed; so is a
// finished copy of that version (which may be the other half of such a
// move), removed only where its name is taken. Each folder is
// looked at once per stale age and process unless `always`.
void CleanStaleTemporaries(std::string_view folder, bool always = false,
                           std::chrono::seconds staleAge = kTemporaryStaleAge);

}  // namespace platform
