#pragma once
// Opening a file named from outside for reading. A name with a picture's or
// a document's extension may be a FIFO, a socket or a device (or a link to
// one): opening a FIFO blocks until a writer comes, and a device such as
// /dev/zero never ends. Readers take only regular files, checked before any
// open that could block, and the check is repeated on the open descriptor
// so that a name swapped in between is refused too.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

// Opens `path` (links followed) read-only with close-on-exec when it names a
// regular file. Returns the descriptor, or -1 and `ec`: the open's own error
// (ENOENT, EACCES, ...), EISDIR for a folder and EINVAL for anything else
// that is not a regular file. Never blocks on a FIFO and never opens a
// device by name.
int OpenRegularFile(const std::filesystem::path& path, std::error_code& ec);
int OpenRegularFile(const char* path);  // -1 and errno
// The same, with the file's size as the open descriptor has it (a reader
// that needs it then asks for it no second time).
int OpenRegularFile(const char* path, uint64_t& size);

// The same where a link in the name's last step must not be followed (the
// file's folder is trusted, its entries are not): a link is refused with
// ELOOP, as O_NOFOLLOW refuses it.
int OpenRegularFileNoFollow(const char* path);

// The same as a binary stdio stream, or nullptr and `ec` / errno.
std::FILE* OpenRegularFileStream(const std::filesystem::path& path, std::error_code& ec);
std::FILE* OpenRegularFileStream(const char* path);

// For readers whose library opens the file by name itself (and cannot be
// handed a descriptor): whether `path` names a regular file now, with the
// errors of OpenRegularFile.
bool IsRegularFileToRead(const std::filesystem::path& path, std::error_code& ec);
bool IsRegularFileToRead(const char* path);

}  // namespace platform
