#pragma once
// Replacing a file so that a crash, a full disk or a failed write never leaves
// half a file: the new content goes to a temporary file in the target's own
// folder, is flushed to disk, and only then renamed over the target.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>

#include "platform/TemporaryName.h"

namespace platform {

// What a file written to take the place of `target` is given, the one rule
// of every writer that replaces a file: the mode of the file it replaces,
// and its group where the user may give that group (set-id bits go when the
// owner or the group cannot be kept); with no file there yet, `fresh` less
// the user's umask. `fd` is the new file, still open.
bool GiveTargetMode(int fd, const std::filesystem::path& target, std::error_code& ec, mode_t fresh = 0666);
// The same for a finished file named `file`.
bool GiveTargetMode(const std::filesystem::path& file, const std::filesystem::path& target, std::error_code& ec,
                    mode_t fresh = 0666);

// The file that a writer replacing `path` must replace: `path` itself, or,
// when `path` is a symbolic link, the file its chain of links ends at (a
// relative link read from its own folder), so that a save through a link
// changes the file the link names and leaves the link a link. A link that
// leads to nothing fails with ENOENT, one that leads round in a circle (or
// through more links than the kernel follows) with ELOOP. A path that is no
// link, or names nothing yet, is its own answer.
bool ResolveReplacedFile(const std::filesystem::path& path, std::filesystem::path& out, std::error_code& ec);

// Renames the finished file `from` over `target` (the file its links lead
// to, see ResolveReplacedFile), first giving it the mode (and group) that
// GiveTargetMode gives. When that file is on another file system than
// `from`, `from` is copied beside it and renamed there, then removed. On
// failure `from` is left where it is and the target is untouched.
bool RenameKeepingMode(const std::filesystem::path& from, const std::filesystem::path& target, std::error_code& ec);

// The user's file creation mask, read without changing it.
mode_t CurrentUmask();

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();  // abandons an uncommitted file
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Starts writing a new content for `target`, or for the file its links
  // lead to (ResolveReplacedFile: the new file is made beside that one and
  // takes its place). The target is untouched until Commit(). Fails when the
  // folder cannot take a new file, or the link leads nowhere.
  bool Open(const std::filesystem::path& target, std::error_code& ec);

  // Appends bytes; a failure sticks and makes Commit() fail.
  bool Write(const void* data, size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }

  // Flushes, gives the new file the target's mode and group (see
  // GiveTargetMode) and renames it over the target.
  bool Commit(std::error_code& ec);

  // Whether Commit() flushes the new content and the rename to disk (the
  // default). A file that can be made again may go without: every reader
  // and a process killed at any moment still see the old file or the new
  // one whole, though a power cut may lose the newest version.
  void SetFlush(bool flush) { flush_ = flush; }

  // Whether Commit() must leave a target that exists by then alone (it
  // fails with EEXIST and the target keeps its content) instead of
  // replacing it; for copies that must never overwrite a file that
  // appeared while they were being written.
  void SetNoReplace(bool noReplace) { noReplace_ = noReplace; }

  // The age after which what crashed writers left beside the target counts
  // as stale and goes when Open makes the new file (ten minutes).
  void SetStaleAge(std::chrono::seconds age) { staleAge_ = age; }

  // Removes the temporary file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& TempPath() const { return temp_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  bool flush_ = true;
  bool noReplace_ = false;
  std::chrono::seconds staleAge_ = kTemporaryStaleAge;
  int savedErrno_ = 0;
  std::filesystem::path target_;
  std::filesystem::path temp_;
};

// Writes the whole content atomically. Returns false (and ec) on any failure,
// in which case the previous file is whole.
bool WriteFileAtomic(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                     std::error_code& ec);
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::error_code& ec);

// Reads a whole file. Refuses files larger than `maxBytes` (EFBIG).
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::error_code& ec,
                   uint64_t maxBytes = uint64_t{1} << 31);

// Keeps a file that could not be read beside it, as
// "<name>.damaged-<date>-<time>" (a hard link of a regular file; a real copy
// of the bytes for a link, whose target the save would rewrite), before its
// writer replaces it: what the reader did not understand may still be saved
// by hand. True when the copy is made or no file is left to keep.
bool KeepDamagedCopy(const std::filesystem::path& path);

}  // namespace platform
