/*
 * Reads, extracts, creates and edits zip archives through libzip, answering UNZ_ codes on the
 * reading side and ZIP_ codes on the writing side. Reading goes through a buffered source over one
 * descriptor, opened for a single call or kept in an UNZIPARCHIVE handle, and then either lists
 * the entries or extracts the named ones. Writing uses the callbacks and options stored by ZpInit
 * and ZpSetOptions, so those calls must come before the ZpArchive run they are meant for.
 * ZpArchive only queues its changes in libzip; the file on disk changes when CloseArchive commits
 * them.
 */
#include "vfs/ZipLib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TemporaryName.h"

namespace {

// Guards the two globals below. ZpArchive copies both while holding it and lets go before any file
// work, so a callback may call ZpInit or ZpSetOptions without deadlock; the new values then count
// from the next run.
std::mutex g_zipLock;
ZIPCALLBACKS g_zipCallbacks;
// The copy ZpArchive takes is shallow: the string behind rootFolder must stay alive until the run
// has ended.
ZIPOPTIONS g_zipOptions;

struct ZipCloser {
  void operator()(zip_t* z) const {
    // Discarding drops queued changes without writing them, which is why ZpArchive can return
    // early after an error and leave the archive on disk untouched.
    if (z) zip_discard(z);
  }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

void Print(int (*print)(void*, const char*, unsigned long), void* user, const std::string& text) {
  if (print) print(user, text.c_str(), text.size());
}

// Trailing separators go first, so "a/b/" gives "b" and not an empty name. A name made only of
// separators gives an empty string.
std::string LastComponent(std::string_view name) {
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  const size_t at = name.find_last_of("/\\");
  return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

// How an extracted entry takes its place.
enum class Placement {
  Truncate,  // written into `target`, which is emptied first when it exists
  New,       // `target` must not exist yet
  Replace,   // written beside `target` and renamed over it once complete
};

// Writes one entry to `target`, reading it with the password when one is
// given. Answers an unzip result code; on failure no part of the entry is
// left behind (and a file that `target` named stays as it was, unless it
// was emptied by Placement::Truncate).
int WriteEntry(zip_t* za, zip_uint64_t index, const char* password, const std::string& target, time_t mtime,
               Placement how) {
  // The entry is opened before the target, so a refused password or an unsupported method is found
  // while an existing target still has its contents.
  zip_file_t* zf = password ? zip_fopen_index_encrypted(za, index, 0, password) : zip_fopen_index(za, index, 0);
  if (!zf) {
    const int ze = zip_error_code_zip(zip_get_error(za));
    if (ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD) return UNZ_BAD_PASSWORD;
    if (ze == ZIP_ER_COMPNOTSUPP || ze == ZIP_ER_ENCRNOTSUPP) return UNZ_UNSUPPORTED;
    if (ze == ZIP_ER_MEMORY) return UNZ_NO_MEMORY;
    return UNZ_BAD_ARCHIVE;
  }
  // Test runs write here: the entry is still read to its end, but the device must not be stamped,
  // renamed over or unlinked, and O_EXCL would fail because it exists.
  const bool device = target == "/dev/null";
  std::string written = target;  // the file being written
  int fd = -1;
  if (how == Placement::Replace && !device) {
    // A new name of our own beside the target, made with the process's
    // file mode mask like the target itself would be.
    fd = platform::CreateTemporaryBeside(target, written, O_WRONLY | O_NOFOLLOW, 0644);
  } else {
    // With O_NOFOLLOW a symbolic link standing at the target makes the open fail instead of
    // sending the data to the file it points to.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    // O_EXCL lets the kernel decide whether the file is new, so one that appeared after ExtractOne
    // looked still makes this fail.
    flags |= (how == Placement::New && !device) ? O_EXCL : O_TRUNC;
    fd = open(target.c_str(), flags, 0644);
  }
  // Returns without the unlink at the end: nothing was created, and under Placement::New the name
  // may belong to a file that was there before.
  if (fd < 0) {
    zip_fclose(zf);
    return UNZ_ERROR;
  }
  int result = UNZ_OK;
  // One buffer for every entry a thread writes: a copy of many small files
  // should not clear and return 64 KB for each.
  thread_local std::vector<char> buffer(1 << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
    if (n < 0) {
      const int ze = zip_error_code_zip(zip_file_get_error(zf));
      // Traditional zip encryption checks a password against very little data, so a wrong one can
      // get past the open and show only as a checksum mismatch once the entry has been read.
      // Without a password the same mismatch means damaged data.
      result = (password && ze == ZIP_ER_CRC) ? UNZ_BAD_PASSWORD : UNZ_BAD_ARCHIVE;
      break;
    }
    if (n == 0) break;
    const char* p = buffer.data();
    zip_int64_t left = n;
    // write may take less than it was given: of 65536 bytes it might accept 40000, and the next
    // turn offers the remaining 25536.
    while (left > 0) {
      const ssize_t w = write(fd, p, static_cast<size_t>(left));
      if (w < 0) {
        result = errno == ENOSPC ? UNZ_DISK_FULL : UNZ_ERROR;
        break;
      }
      p += w;
      left -= w;
    }
    // The break above leaves only the inner loop; this one stops reading the entry.
    if (result != UNZ_OK) break;
  }
  zip_fclose(zf);
  // The time is set after the last write, since a later write would move it again. An mtime of 0
  // stands for an entry without a time and leaves the file's own.
  if (result == UNZ_OK && mtime > 0 && !device) {
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    futimens(fd, times);
  }
  // Some file systems report a failed write only at close, so its answer counts too, but it does
  // not replace an earlier error. Closing also comes before the rename, so that only a finished
  // file takes the target's place.
  if (close(fd) != 0 && result == UNZ_OK) result = UNZ_DISK_FULL;
  // An extracted file that replaces one keeps that file's mode and group.
  std::error_code modeError;
  if (result == UNZ_OK && written != target && !platform::RenameKeepingMode(written, target, modeError))
    result = UNZ_ERROR;
  // Under Placement::Replace this removes the temporary file, also after a failed rename;
  // otherwise it removes the partly written target itself.
  if (result != UNZ_OK && !device) unlink(written.c_str());
  return result;
}

// Settles everything that can refuse the entry before WriteEntry touches the disk with its data:
// name, lookup, target, supported methods, password, and then the question about an existing file.
int ExtractOne(zip_t* za, const std::string& wanted, const UNZIPOPTIONS& o, const UNZIPCALLBACKS* cb) {
  if (!IsSafeZipEntryName(wanted)) return UNZ_BAD_ARCHIVE;
  // The library's own table of names (as listed: in the guessed encoding),
  // the first of equal names.
  const zip_int64_t found = zip_name_locate(za, wanted.c_str(), ZIP_FL_ENC_GUESS);
  if (found < 0) return UNZ_NOT_FOUND;
  const auto index = static_cast<zip_uint64_t>(found);
  if (!wanted.empty() && wanted.back() == '/') {
    return o.targetFile ? UNZ_BAD_OPTIONS : UNZ_OK;  // a folder writes nothing, and never a file
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0) return UNZ_BAD_ARCHIVE;
  const time_t mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;

  const std::string folder = o.targetFolder ? o.targetFolder : ".";
  std::string target;
  Placement how = Placement::Truncate;
  if (o.targetFile) {
    target = o.targetFile;
    // A named target file is not put to the replace callback: without overwrite, an existing file
    // makes the extraction fail. Only targets inside a folder lead to the question further down.
    how = o.overwrite ? Placement::Replace : Placement::New;
  } else if (o.recreateFolders) {
    target = folder + "/" + wanted;
    // Makes the missing parents one level at a time. For folder "out" and entry "a/b/c.txt" the
    // search starts at index 4 and creates "out/a", then "out/a/b". The target folder itself is
    // not created. Results are ignored because a level often exists already; a real failure shows
    // when the file is opened.
    for (size_t at = target.find('/', folder.size() + 1); at != std::string::npos; at = target.find('/', at + 1))
      mkdir(target.substr(0, at).c_str(), 0755);
  } else {
    target = folder + "/" + LastComponent(wanted);
  }
  if (o.test) target = "/dev/null";

  char password[256] = {};
  // libzip fills a stat field only when its bit is set in valid, so the bit is tested before the
  // value.
  const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
  // Methods this build cannot read are refused before anything is asked.
  if ((encrypted && !zip_encryption_method_supported(st.encryption_method, 0)) ||
      ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)))
    return UNZ_UNSUPPORTED;
  if (encrypted) {
    // No password is asked for a new file that cannot be made.
    if (how == Placement::New && !o.test && access(target.c_str(), F_OK) == 0) return UNZ_ERROR;
    if (!cb || !cb->password) return UNZ_BAD_PASSWORD;
    if (cb->password(cb->user, password, sizeof(password), "Enter password for: ", wanted.c_str()) != 0)
      return UNZ_CANCELLED;
    // Ends the string even if the callback filled the whole buffer, which leaves room for 255
    // characters.
    password[sizeof(password) - 1] = '\0';
  }
  if (!o.test && !o.overwrite && !o.targetFile && access(target.c_str(), F_OK) == 0) {
    // Only the answer 1 replaces the file. Any other answer, or no callback, keeps it and counts
    // as success.
    if (!cb || !cb->replace || cb->replace(cb->user, target.c_str()) != 1) return UNZ_OK;  // kept
  }
  const int r = WriteEntry(za, index, encrypted ? password : nullptr, target, mtime, how);
  std::memset(password, 0, sizeof(password));
  return r;
}

int ListAll(zip_t* za, const UNZIPCALLBACKS* cb) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  // An archive without entries is reported as a warning rather than as plain success; so is one
  // where an entry had to be skipped.
  int result = count == 0 ? UNZ_WARNING : UNZ_OK;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name || zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      // One entry the library cannot describe leaves the others readable.
      result = UNZ_WARNING;
      continue;
    }
    // The same check and the same name encoding as in ExtractOne, so a listed name can be handed
    // back for extraction.
    if (!IsSafeZipEntryName(name)) {
      if (cb) Print(cb->print, cb->user, std::string("skipping entry outside the archive's folder or too long: ") + name);
      result = UNZ_WARNING;
      continue;
    }
    if (!cb || !cb->listing) continue;
    struct tm tm {};
    const time_t mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    localtime_r(&mtime, &tm);
    const uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const uint64_t csize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Percentage saved, in whole numbers: 1000 bytes packed into 250 give 100 - 25 = 75. A size of
    // 0 gives 0 and avoids the division.
    const unsigned ratio = size ? static_cast<unsigned>(100 - (csize * 100) / (size ? size : 1)) : 0;
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 124 is passed as 24.
    cb->listing(cb->user, size, csize, ratio, static_cast<unsigned>(tm.tm_mon + 1),
                static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_year % 100),
                static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min), encrypted ? 'E' : ' ', name);
  }
  return result;
}

}  // namespace

int UnzipDateOrder() { return 0; }

// Accepts only relative names whose parts stay below the extraction folder, treating both slashes
// as separators. Parts are compared whole, so "a/../b" is refused while "a..b" passes. ZpArchive
// applies the same rule to names it adds.
bool IsSafeZipEntryName(std::string_view name) {
  if (name.empty() || name.size() > kZipEntryNameMax || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  // A zero byte would cut the name short in the C calls that receive it, so the name checked and
  // the name used would differ.
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // The bound is inclusive so that the empty part after a trailing slash is visited too: for "a/"
  // the second turn starts at 2 with end == size and passes, which keeps folder names valid.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "." || part == "..") return false;
    if (part.empty() && end != name.size()) return false;  // "a//b"
    start = end + 1;
  }
  return true;
}

BOOL WriteEmptyZipFile(const std::string& path) {
  static constexpr uint8_t kEmpty[22] = {'P', 'K', 5, 6};
  std::error_code ec;
  return platform::WriteFileAtomic(path, std::span<const uint8_t>(kEmpty, sizeof(kEmpty)), ec) ? TRUE : FALSE;
}

// Keeps an archive open across several Wiz_SingleEntryUnzip calls, so it is not opened and parsed
// again for each. Deleting the handle closes the archive through ZipPtr.
struct UNZIPARCHIVE {
  ZipPtr za;
};

namespace {

// An archive read through one descriptor with a buffer of its own. The
// library's own file source seeks its stdio stream again for every entry,
// and each of those seeks is a system call; here a seek inside the buffer
// costs none, so copying out many small entries reads the archive in large
// blocks.
class ArchiveFile {
 public:
  static ArchiveFile* Open(const char* path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the fstat check then turns both away.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a regular file only
      close(fd);
      return nullptr;
    }
    auto* file = new ArchiveFile(fd, static_cast<uint64_t>(st.st_size), st.st_mtime);
    // Has to happen before the first Callback and before the destructor, since both use m_error
    // and the constructor does not set it up.
    zip_error_init(&file->m_error);
    return file;
  }

  // libzip drives the source through these commands. A failing command stores its reason in
  // m_error and returns -1, and libzip then fetches the reason with ZIP_SOURCE_ERROR.
  // ZIP_SOURCE_FREE ends the object's life.
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* f = static_cast<ArchiveFile*>(state);
    switch (cmd) {
      // Opening only rewinds. The descriptor and the buffered block live as long as the object, so
      // closing and reopening the source loses neither.
      case ZIP_SOURCE_OPEN: f->m_pos = 0; return 0;
      case ZIP_SOURCE_READ: return f->Read(static_cast<char*>(data), len);
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &f->m_error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = f->m_size;
        st->mtime = f->m_mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&f->m_error, data, len);
      case ZIP_SOURCE_FREE: delete f; return 0;
      case ZIP_SOURCE_SEEK: {
        // Rejects positions outside the file. Only m_pos moves; whether the buffered block still
        // serves is left to Read.
        const zip_int64_t at = zip_source_seek_compute_offset(f->m_pos, f->m_size, data, len, &f->m_error);
        if (at < 0) return -1;
        f->m_pos = static_cast<uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(f->m_pos);
      case ZIP_SOURCE_ACCEPT_EMPTY: return 0;  // an empty file is no archive
      case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. It names no write commands, which suits the ZIP_RDONLY open in
        // OpenForReading.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_ACCEPT_EMPTY, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&f->m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  static constexpr size_t kBlock = 64 << 10;

  ArchiveFile(int fd, uint64_t size, time_t mtime) : m_fd(fd), m_size(size), m_mtime(mtime) {}
  ~ArchiveFile() {
    close(m_fd);
    zip_error_fini(&m_error);
  }

  // Up to `len` bytes at the position: from the buffer where it holds
  // them, a large read straight into the caller's memory, else a new block.
  zip_int64_t Read(char* out, zip_uint64_t len) {
    // Also keeps the subtraction below from wrapping around.
    if (m_pos >= m_size) return 0;
    len = std::min<zip_uint64_t>(len, m_size - m_pos);
    zip_uint64_t done = 0;
    while (done < len) {
      // The block covers m_blockAt up to, but not including, m_blockAt + m_blockLength. A read of
      // 1000 bytes at 65000 from a block covering 0 to 65535 copies 536 here, loads the block at
      // 65536, and copies the other 464 on the next turn.
      if (m_pos >= m_blockAt && m_pos < m_blockAt + m_blockLength) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(len - done, m_blockAt + m_blockLength - m_pos));
        std::memcpy(out + done, m_block.get() + (m_pos - m_blockAt), n);
        done += n;
        m_pos += n;
        continue;
      }
      // A direct read leaves the buffered block and its range as they were, so the block stays
      // valid for a later seek back.
      const bool direct = len - done >= kBlock;
      if (!direct && !m_block) m_block = std::make_unique<char[]>(kBlock);
      char* into = direct ? out + done : m_block.get();
      const size_t want = direct ? static_cast<size_t>(len - done) : kBlock;
      ssize_t n;
      do {
        n = pread(m_fd, into, want, static_cast<off_t>(m_pos));
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        zip_error_set(&m_error, ZIP_ER_READ, errno);
        return -1;
      }
      if (n == 0) break;  // the file is shorter than it was
      if (direct) {
        done += static_cast<zip_uint64_t>(n);
        m_pos += static_cast<uint64_t>(n);
      } else {
        // Neither done nor m_pos moves here: the next turn of the loop finds the position inside
        // the new block and copies from it.
        m_blockAt = m_pos;
        m_blockLength = static_cast<size_t>(n);
      }
    }
    return static_cast<zip_int64_t>(done);
  }

  const int m_fd;
  const uint64_t m_size;
  const time_t m_mtime;
  uint64_t m_pos = 0;
  std::unique_ptr<char[]> m_block;
  uint64_t m_blockAt = 0;
  size_t m_blockLength = 0;
  zip_error_t m_error;
};

// Sets result on each path. Ownership moves in steps, from the file to the source and from the
// source to the archive, so each failure frees whatever holds the file at that point.
ZipPtr OpenForReading(const char* path, int& result) {
  ArchiveFile* file = ArchiveFile::Open(path);
  if (!file) {
    result = UNZ_NO_ARCHIVE;
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&ArchiveFile::Callback, file, &error);
  if (!source) {
    // No source owns the file yet, and its destructor is private, so it is freed through the same
    // command libzip would send.
    ArchiveFile::Callback(file, nullptr, 0, ZIP_SOURCE_FREE);
    zip_error_fini(&error);
    result = UNZ_NO_MEMORY;
    return nullptr;
  }
  ZipPtr za(zip_open_from_source(source, ZIP_RDONLY, &error));
  const int err = zip_error_code_zip(&error);
  zip_error_fini(&error);
  if (!za) zip_source_free(source);  // the archive takes the source only when it opens
  if (za) {
    result = UNZ_OK;
  } else if (err == ZIP_ER_NOENT || err == ZIP_ER_OPEN || err == ZIP_ER_NOZIP) {
    result = UNZ_NO_ARCHIVE;
  } else {
    result = err == ZIP_ER_MEMORY ? UNZ_NO_MEMORY : UNZ_BAD_ARCHIVE;
  }
  return za;
}

}  // namespace

// A null path gives UNZ_BAD_OPTIONS, and result may be null. The caller owns the handle and ends
// it with UnzCloseArchive.
UNZIPARCHIVE* UnzOpenArchive(const char* path, int* result) {
  int r = UNZ_BAD_OPTIONS;
  ZipPtr za = path ? OpenForReading(path, r) : nullptr;
  if (result) *result = r;
  if (!za) return nullptr;
  auto archive = std::make_unique<UNZIPARCHIVE>();
  archive->za = std::move(za);
  return archive.release();
}

void UnzCloseArchive(UNZIPARCHIVE* archive) { delete archive; }

int Wiz_SingleEntryUnzip(int includeCount, const char* const* include, int, const char* const*,
                         const UNZIPOPTIONS* options, const UNZIPCALLBACKS* callbacks) {
  if (!options || (!options->archive && !options->open)) return UNZ_BAD_OPTIONS;
  ZipPtr owned;
  // A handle in options wins over a path and stays open afterwards; an archive opened here is
  // closed by owned on return.
  zip_t* za = options->open ? options->open->za.get() : nullptr;
  if (!za) {
    int result = UNZ_OK;
    owned = OpenForReading(options->archive, result);
    if (!owned) return result;
    za = owned.get();
  }
  if (options->listing) return ListAll(za, callbacks);
  if (includeCount <= 0 || !include) return UNZ_BAD_OPTIONS;
  int result = UNZ_OK;
  for (int i = 0; i < includeCount; ++i) {
    const int r = ExtractOne(za, include[i] ? include[i] : "", *options, callbacks);
    // A failed entry does not stop the ones after it, and the numerically highest code is
    // returned. A null name becomes an empty one, which ExtractOne refuses.
    if (r > result) result = r;
  }
  return result;
}

BOOL ZpInit(const ZIPCALLBACKS* callbacks) {
  std::lock_guard lock(g_zipLock);
  g_zipCallbacks = callbacks ? *callbacks : ZIPCALLBACKS{};
  return TRUE;
}

BOOL ZpSetOptions(const ZIPOPTIONS* options) {
  std::lock_guard lock(g_zipLock);
  g_zipOptions = options ? *options : ZIPOPTIONS{};
  return TRUE;
}

namespace {

// Reads the error stored in the archive, so it must be called before the archive is discarded.
int ZipErrorOf(zip_t* za) {
  switch (zip_error_code_zip(zip_get_error(za))) {
    case ZIP_ER_MEMORY: return ZIP_NO_MEMORY;
    case ZIP_ER_TMPOPEN: return ZIP_TEMP_FAILED;
    case ZIP_ER_READ:
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT: return ZIP_OPEN_FAILED;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME: return ZIP_WRITE_FAILED;
    case ZIP_ER_INVAL: return ZIP_BAD_OPTIONS;
    default: return ZIP_WRITE_FAILED;
  }
}

// The caller's progress callback during the write; its answer is kept for
// the library's cancel question, which comes separately.
struct CloseProgress {
  const ZIPCALLBACKS* cb = nullptr;
  bool stop = false;
};

void OnCloseProgress(zip_t*, double done, void* state) {
  auto* p = static_cast<CloseProgress*>(state);
  // Once the callback has asked to stop it is not called again. CloseArchive registers this
  // function only when a progress callback is set.
  if (!p->stop && p->cb->progress(p->cb->user, done) != 0) p->stop = true;
}

int OnCloseCancel(zip_t*, void* state) { return static_cast<CloseProgress*>(state)->stop ? 1 : 0; }

// zip_close does the real work, including reading the added files, so those must still exist now.
// On failure the caller's ZipPtr keeps the archive and discards it.
int CloseArchive(ZipPtr& za, const std::string& archive, const ZIPCALLBACKS& cb) {
  CloseProgress progress{&cb};
  if (cb.progress) {
    // The precision of 0.001 asks for a report about every 0.1 percent, not for every block
    // written.
    zip_register_progress_callback_with_state(za.get(), 0.001, &OnCloseProgress, nullptr, &progress);
    zip_register_cancel_callback_with_state(za.get(), &OnCloseCancel, nullptr, &progress);
  }
  if (zip_close(za.get()) != 0) {
    if (cb.progress) {  // the state above ends here; the archive is discarded later
      zip_register_progress_callback_with_state(za.get(), 0, nullptr, nullptr, nullptr);
      zip_register_cancel_callback_with_state(za.get(), nullptr, nullptr, nullptr);
    }
    if (progress.stop || zip_error_code_zip(zip_get_error(za.get())) == ZIP_ER_CANCELLED) return ZIP_ABORTED;
    const int code = ZipErrorOf(za.get());
    Print(cb.print, cb.user, zip_strerror(za.get()));
    return code;  // za stays open and is discarded: the archive is as it was
  }
  // A successful zip_close has already freed the handle; without the release ZipCloser would
  // discard it a second time.
  za.release();
  // An archive left without entries is removed by the library; keep it as
  // the empty archive.
  if (access(archive.c_str(), F_OK) != 0 && !WriteEmptyZipFile(archive)) return ZIP_WRITE_FAILED;
  return ZIP_OK;
}

}  // namespace

int ZpArchive(int count, const char* archive, const char* const* names) {
  ZIPCALLBACKS cb;
  ZIPOPTIONS o;
  {
    std::lock_guard lock(g_zipLock);
    cb = g_zipCallbacks;
    o = g_zipOptions;
  }
  if (!archive || count <= 0 || !names) return ZIP_BAD_OPTIONS;
  if (o.encrypt || o.recurse || o.moveFiles) return ZIP_BAD_OPTIONS;
  int err = 0;
  // Only adding may start a new archive; deleting from a missing one fails here.
  ZipPtr za(zip_open(archive, o.deleteEntries ? 0 : ZIP_CREATE, &err));
  if (!za) return err == ZIP_ER_NOENT || err == ZIP_ER_OPEN ? ZIP_OPEN_FAILED : ZIP_BAD_ARCHIVE;

  if (o.deleteEntries) {
    int deleted = 0;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (int k = 0; k < count; ++k) {
      if (!names[k]) continue;
      for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // zip_delete only marks an entry, so the indexes and n stay valid during the loop, and a
        // marked entry yields no name and is not counted twice. Entries with equal names all go,
        // but a folder's name removes just its own entry, not what lies below it.
        if (name && std::strcmp(name, names[k]) == 0 && zip_delete(za.get(), static_cast<zip_uint64_t>(i)) == 0)
          ++deleted;
      }
    }
    if (deleted == 0) return ZIP_NOTHING_TO_DO;
    return CloseArchive(za, archive, cb);
  }

  for (int k = 0; k < count; ++k) {
    if (!names[k]) return ZIP_BAD_OPTIONS;
    std::string source = names[k];
    std::string entry;
    // A source may be followed by "-in" and the name it gets in the archive. With names {"/tmp/x",
    // "-in", "docs/a.txt"} the entry becomes "docs/a.txt" and k moves to 2, so the loop ends after
    // one file.
    if (k + 2 < count && names[k + 1] && std::strcmp(names[k + 1], "-in") == 0 && names[k + 2]) {
      entry = names[k + 2];
      k += 2;
    }
    if (source.empty()) return ZIP_BAD_OPTIONS;
    if (source.front() != '/' && o.rootFolder) source = std::string(o.rootFolder) + "/" + source;
    struct stat st {};
    // Checked now because the contents are read only at zip_close, where an unreadable file would
    // fail the whole run late.
    if (stat(source.c_str(), &st) != 0 || access(source.c_str(), R_OK) != 0) {
      Print(cb.print, cb.user, "cannot read " + source);
      return ZIP_OPEN_FAILED;
    }
    const bool folder = S_ISDIR(st.st_mode);
    if (entry.empty()) entry = LastComponent(source);
    for (char& c : entry)
      if (c == '\\') c = '/';
    if (folder && entry.back() != '/') entry += '/';
    // Judged by the source's own name, not by the one given after "-in". A skipped file is no
    // error.
    if (!o.systemAndHidden && LastComponent(source).starts_with(".")) continue;
    // Comes after the backslashes are turned and the folder slash is added, so the name checked is
    // the one stored.
    if (!IsSafeZipEntryName(entry)) return ZIP_BAD_NAME;

    zip_int64_t index;
    if (folder) {
      // A folder entry that is already there is reused, since adding it again would fail; only its
      // time and mode are refreshed.
      index = zip_name_locate(za.get(), entry.c_str(), 0);
      if (index < 0) index = zip_dir_add(za.get(), entry.substr(0, entry.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* src = zip_source_file(za.get(), source.c_str(), 0, -1);
      if (!src) return ZipErrorOf(za.get());
      index = zip_file_add(za.get(), entry.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
      if (index < 0) {
        // The archive takes over the source only when the add succeeds, so after a failure it is
        // still ours to free.
        zip_source_free(src);
        return ZipErrorOf(za.get());
      }
      // Level 0 stores and 1 to 9 deflate; a level outside that range leaves libzip's default.
      if (o.level >= 0 && o.level <= 9)
        zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index), o.level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(o.level));
    }
    if (index < 0) return ZipErrorOf(za.get());
    const auto idx = static_cast<zip_uint64_t>(index);
    zip_file_set_mtime(za.get(), idx, st.st_mtime, 0);
    // For Unix entries the mode sits in the upper 16 bits of the attributes: a regular file with
    // 0644 is 0x81A4 and is stored as 0x81A40000. Files keep only their permission bits, and
    // folders get a fixed 0755.
    const zip_uint32_t mode = folder ? (S_IFDIR | 0755) : (S_IFREG | (st.st_mode & 0777));
    zip_file_set_external_attributes(za.get(), idx, 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  return CloseArchive(za, archive, cb);
}
