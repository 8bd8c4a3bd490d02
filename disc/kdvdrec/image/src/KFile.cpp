/*
 * Wraps the POSIX file, directory and clock calls used by the image code and turns errno into
 * HRESULT codes. Opening, file queries and searches first go through ResolvePathNoCase, which
 * finds names that differ in ASCII case; CreateA and DeleteA take the path exactly as given. The
 * wide variants convert to UTF-8 and call the narrow ones. CKFile holds one descriptor and passes
 * its outcomes to Set, while CKFindFiles holds one open directory and the text of the current
 * name, to which its returned pointers refer.
 */
#include "kdvdrec/image/KFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/TextCodec.h"
#include "platform/RegularFile.h"

namespace kdvdrec {

// Zero maps to S_OK, which Next relies on to tell the end of a directory from an error. Running
// out of descriptors (EMFILE, ENFILE) is reported like a missing file.
HRESULT MapErrno(int error) {
  switch (error) {
    case 0: return S_OK;
    case ENOENT:
    case ENOTDIR:
    case EMFILE:
    case ENFILE: return KDVD_E_FILENOTFOUND;
    case ENOMEM:
    case EFAULT: return E_OUTOFMEMORY;
    case ENOSPC:
    case EDQUOT: return KDVD_E_DISKFULL;
    default: return KDVD_E_SYSTEM;
  }
}

namespace {

// The mapped error with the operation's own code in place of the generic one.
HRESULT MapFor(int error, HRESULT own) {
  // Just the generic code gives way: while writing, ENOSPC stays KDVD_E_DISKFULL but EIO becomes
  // KDVD_E_WRITE.
  const HRESULT hr = MapErrno(error);
  return hr == KDVD_E_SYSTEM ? own : hr;
}

KFileTime FromTm(const std::tm& t, long gmtOffset) {
  KFileTime out;
  out.valid = 1;
  out.year = static_cast<std::uint16_t>(t.tm_year + 1900);
  out.month = static_cast<std::uint16_t>(t.tm_mon + 1);
  out.day = static_cast<std::uint16_t>(t.tm_mday);
  out.dayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
  out.hour = static_cast<std::uint16_t>(t.tm_hour);
  out.minute = static_cast<std::uint16_t>(t.tm_min);
  out.second = static_cast<std::uint16_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  out.utcOffsetMinutes = static_cast<std::int16_t>(gmtOffset / 60);
  out.daylight = t.tm_isdst > 0 ? 1 : 0;
  return out;
}

// A directory entry of `folder` equal to `name` but for ASCII case.
bool FindNoCase(const std::string& folder, const std::string& name, std::string* found) {
  // If several entries differ in case alone, the first one readdir delivers is taken.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (dirent* e = readdir(dir)) {
    if (platform::EqualsNoCaseAscii(e->d_name, name)) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(dir);
  return ok;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is missing still counts as present.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

KFileTime FileTimeFromUnix(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local)) return FromTm(local, local.tm_gmtoff);
  std::tm utc{};
  if (gmtime_r(&t, &utc)) return FromTm(utc, 0);
  return KFileTime{};
}

KFileTime NowTime() { return FileTimeFromUnix(static_cast<std::int64_t>(std::time(nullptr))); }

// Walks the path part by part and keeps the spelling found on disk. For /Media/video.ifo with
// /media/VIDEO.IFO on disk, "Media" is missing, "media" is found in "/", and the last part is then
// looked up in "/media/". If a part has no match the input comes back unchanged, so the caller's
// own open or stat reports the failure.
std::string ResolvePathNoCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string done;
  std::size_t pos = 0;
  if (path[0] == '/') {
    done = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    if (!part.empty()) {
      std::string candidate = done + part;
      if (!Exists(candidate)) {
        std::string found;
        if (!FindNoCase(done.empty() ? "." : done, part, &found)) return path;
        candidate = done + found;
      }
      done = candidate;
      if (slash < path.size()) done += '/';
    }
    pos = slash + 1;
  }
  return done;
}

std::string WideToPath(const std::u16string& path) { return platform::Utf16ToUtf8(path); }

// Folders report size 0; output pointers may be null and are left untouched on failure.
HRESULT GetFileInfoA(const std::string& path, std::uint64_t* size, KFileTime* time, bool* isFolder) {
  struct stat st {};
  if (path.empty()) return KDVD_E_FILENOTFOUND;
  if (stat(ResolvePathNoCase(path).c_str(), &st) != 0) return MapFor(errno, KDVD_E_FILENOTFOUND);
  if (size) *size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  if (time) *time = FileTimeFromUnix(st.st_mtim.tv_sec);
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return S_OK;
}

HRESULT GetFileInfoW(const std::u16string& path, std::uint64_t* size, KFileTime* time, bool* isFolder) {
  return GetFileInfoA(WideToPath(path), size, time, isFolder);
}

HRESULT CKFile::CreateA(const std::string& path, bool readToo) {
  Close();
  m_fd = ::open(path.c_str(), (readToo ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return Set(m_fd < 0 ? MapFor(errno, KDVD_E_CREATE) : S_OK);
}

HRESULT CKFile::OpenA(const std::string& path, bool write) {
  Close();
  const std::string resolved = ResolvePathNoCase(path);
  // Reading takes regular files only: a FIFO would hold the open.
  m_fd = write ? ::open(resolved.c_str(), O_RDWR | O_CLOEXEC) : platform::OpenRegularFile(resolved.c_str());
  if (m_fd < 0) return Set(MapFor(errno, KDVD_E_FILENOTFOUND));
  struct stat st {};
  if (fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    return Set(KDVD_E_FILENOTFOUND);
  }
  return Set(S_OK);
}

HRESULT CKFile::OpenW(const std::u16string& path, bool write) { return OpenA(WideToPath(path), write); }

HRESULT CKFile::Write(const void* data, std::uint32_t bytes) {
  if (m_fd < 0) return Set(KDVD_E_WRITE);
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from `done`; a call broken off by a
  // signal is repeated.
  while (done < bytes) {
    const ssize_t n = ::write(m_fd, p + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Set(MapFor(errno, KDVD_E_WRITE));
    }
    if (n == 0) return Set(KDVD_E_DISKFULL);
    done += static_cast<std::uint32_t>(n);
  }
  return Set(S_OK);
}

// Keeps reading until the request is filled or the file ends, so a short count without an error
// means end of file, which CopyFile relies on. An error returns 0 even after some bytes arrived;
// the recorded result tells it from the end.
std::uint32_t CKFile::Read(void* buffer, std::uint32_t bytes) {
  if (m_fd < 0) {
    Set(KDVD_E_READ);
    return 0;
  }
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(m_fd, p + done, bytes - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Set(MapFor(errno, KDVD_E_READ));
      return 0;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  Set(S_OK);
  return done;
}

HRESULT CKFile::Seek64(std::uint64_t offset) {
  if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Set(KDVD_E_READ);
  return Set(S_OK);
}

// Gives the file's size but leaves the position at the end, so a reader must seek back.
HRESULT CKFile::SeekEnd(std::uint64_t* end) {
  const off_t at = m_fd < 0 ? -1 : ::lseek(m_fd, 0, SEEK_END);
  if (at < 0) return Set(KDVD_E_READ);
  if (end) *end = static_cast<std::uint64_t>(at);
  return Set(S_OK);
}

void CKFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

const char* CKFindFiles::FindFirstA(const std::string& folder, bool* isFolder) {
  FindClose();
  m_folder = ResolvePathNoCase(folder);
  DIR* dir = opendir(m_folder.c_str());
  if (!dir) {
    m_result = MapFor(errno, KDVD_E_FILENOTFOUND);
    return nullptr;
  }
  m_dir = dir;
  return Next(isFolder);
}

const char* CKFindFiles::FindNextA(bool* isFolder) {
  if (!m_dir) {
    m_result = S_OK;
    return nullptr;
  }
  return Next(isFolder);
}

const char16_t* CKFindFiles::FindFirstW(const std::u16string& folder, bool* isFolder) {
  const char* name = FindFirstA(WideToPath(folder), isFolder);
  if (!name) return nullptr;
  m_wideName = platform::Utf8ToUtf16(name);
  return m_wideName.c_str();
}

const char16_t* CKFindFiles::FindNextW(bool* isFolder) {
  const char* name = FindNextA(isFolder);
  if (!name) return nullptr;
  m_wideName = platform::Utf8ToUtf16(name);
  return m_wideName.c_str();
}

const char* CKFindFiles::Next(bool* isFolder) {
  // readdir returns null both at the end and on an error, and errno alone separates them, so it
  // must be zero beforehand.
  errno = 0;
  dirent* e = readdir(static_cast<DIR*>(m_dir));
  if (!e) {
    m_result = MapErrno(errno);
    return nullptr;
  }
  // No name is filtered out, so "." and ".." reach the caller too, and the pointer returned is
  // good until the next name is read.
  m_name = e->d_name;
  // An entry that cannot be examined, such as a broken link, counts as not a folder.
  if (isFolder) {
    struct stat st {};
    const std::string full = m_folder + (m_folder.empty() || m_folder.back() == '/' ? "" : "/") + m_name;
    *isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  m_result = S_OK;
  return m_name.c_str();
}

void CKFindFiles::FindClose() {
  if (m_dir) closedir(static_cast<DIR*>(m_dir));
  m_dir = nullptr;
}

bool DeleteA(const std::string& path) { return ::unlink(path.c_str()) == 0; }

HRESULT SumFileSizes(const std::string* paths, int count, std::uint64_t* total) {
  std::uint64_t sum = 0;
  // A count below 1 is taken as 1, so `paths` must point to at least one string.
  for (int i = 0; i < (count < 1 ? 1 : count); ++i) {
    std::uint64_t size = 0;
    const HRESULT hr = GetFileInfoA(paths[i], &size, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    sum += size;
  }
  if (total) *total = sum;
  return S_OK;
}

}  // namespace kdvdrec
