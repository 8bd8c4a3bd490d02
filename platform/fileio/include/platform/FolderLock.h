#pragma once
// A lock between the user's processes on one kind of side file that a folder
// keeps about its pictures (descriptions and ranks, for one). A writer that
// reads such a file, changes it and writes it back holds the lock across the
// three steps, so that two processes never both write from the same old
// content. The lock file lives in the runtime folder and is named after the
// kind and the folder's device and inode: every spelling of a folder (through
// a link, with or without a trailing separator) takes the same lock, and
// nothing is written into the folder itself, which may be read-only.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/FileLock.h"

namespace platform {

// Takes `lock` exclusively for the side files of kind `kind` (a short name of
// letters, digits and '-') in `folder`, waiting at most `timeoutMs`. False
// with `ec` set when the folder is missing, the runtime folder cannot be
// used, or the wait timed out (std::errc::timed_out).
bool LockFolderSideFiles(FileLock& lock, const std::filesystem::path& folder, std::string_view kind,
                         std::error_code& ec, int timeoutMs = 10000);

}  // namespace platform
