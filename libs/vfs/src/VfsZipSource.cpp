/*
 * Serves zip archives as if they were folders: a path such as /d/a.zip/docs/x.txt is split into an
 * archive file and an entry name inside it. FindArchive does the split and opens the archive in
 * the cache; each non-null result is one reference that must be given back with CloseArchive, and
 * a search inside an archive keeps its own until FindClose. Open archives and their entries are
 * read under m_zipMutex. The cache in turn calls back into this object for passwords and errors,
 * which go on to the registered callback.
 */
#include "vfs/VfsZipSource.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace {

// The first `limit` bytes of a text, never cutting a character in two.
std::string CutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where one starts.
  // The three bytes 61 C3 A9 with a limit of 2 give just 61.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

// One search in progress, handed to callers as a HANDLE and freed by FindClose. Mode 0 owns a
// reference to its archive and walks a private copy of the entries, so a relisted archive does not
// disturb it. Mode 1 owns either a disk search or a ready list.
struct CVfsZipSource::FindHandle {
  int mode = 0;  // 1: the archives of a disk folder; 0: entries inside an archive
  HANDLE disk = INVALID_HANDLE_VALUE;
  std::vector<WIN32_FIND_DATAA> listed;  // mode 1 without a disk handle: the archives still to report
  std::string archive;
  size_t current = 0;
  std::vector<ZIPENTRY> entries;
  std::string folder;
  std::string pattern;
};

CVfsZipSource::CVfsZipSource(CZipArchiveCache* cache)
    : m_cache(cache ? cache : &CZipArchiveCache::Instance()) {
  m_type = VFS_SOURCE_ZIP;
}

CVfsZipSource::~CVfsZipSource() {
  ReleaseAll();
  std::lock_guard lock(m_zipMutex);
  // Another source may have registered since; its registration must stay.
  if (m_cache->GetReceiver() == this) m_cache->RegisterReceiver(nullptr);
}

void CVfsZipSource::SetNotifyCallback(VFSNOTIFYPROC proc) {
  std::lock_guard lock(m_zipMutex);
  m_callback = proc;
  // The cache has a single receiver, so the source that set its callback last hears the password
  // and error calls.
  m_cache->RegisterReceiver(this);
}

// Walks up from the full path until a file named .zip is found: /d/a.zip/docs/x.txt is shortened
// twice, giving /d/a.zip and the inner name docs/x.txt. A folder with such a name is passed over.
// On success the caller owns one reference, which keeps the returned record valid after the lock
// is dropped; on null there is nothing to close.
ZIPARCHIVE* CVfsZipSource::FindArchive(const std::string& path, std::string& archivePath, std::string& inner,
                                       DWORD* archiveAttributes) {
  archivePath.clear();
  inner.clear();
  if (!IsNativeVfsPath(path)) return nullptr;
  std::string copy = path;
  while (!copy.empty()) {
    // IsZipFile's test, keeping the attributes it reads when they are asked
    // for; otherwise one stat tells a file from a folder (a dangling link
    // is no archive either way).
    if (HasExtension(copy, "zip")) {
      DWORD attr = INVALID_FILE_ATTRIBUTES;
      if (archiveAttributes) {
        attr = GetFileAttributesA(copy.c_str());
      } else if (struct stat st {}; ::stat(copy.c_str(), &st) == 0) {
        attr = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      }
      if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        archivePath = copy;
        if (archiveAttributes) *archiveAttributes = attr;
        break;
      }
    }
    const size_t at = copy.rfind(kVfsSeparator);
    if (at == std::string::npos || at == 0) return nullptr;
    copy.erase(at);
  }
  if (archivePath.empty()) return nullptr;
  ZIPARCHIVE* archive;
  {
    std::lock_guard lock(m_zipMutex);
    archive = m_cache->OpenArchive(archivePath, 1, FALSE);
  }
  if (!archive) return nullptr;
  if (path.size() > archivePath.size() + 1) inner = path.substr(archivePath.size() + 1);
  return archive;
}

bool CVfsZipSource::LiesInArchive(const std::string& path) {
  std::string archivePath, inner;
  if (!FindArchive(path, archivePath, inner)) return false;
  std::lock_guard lock(m_zipMutex);
  m_cache->CloseArchive(archivePath);
  return true;
}

// Tells whether an entry lies directly in the folder and matches the pattern. When collecting, the
// last '/' is tested, so for folder docs and pattern * the entry docs/a/b/ is kept while
// docs/a/b.txt is not; otherwise the first '/' is tested and docs/a/b/ fails as well. Only the
// stricter test decides what a search reports.
bool CVfsZipSource::PassesEntryTest(const std::string& entryName, const std::string& folderIn,
                                    const std::string& pattern, bool collecting) {
  std::string folder = folderIn;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (entryName.compare(0, folder.size(), folder) != 0 || entryName.size() <= folder.size()) return false;
  const std::string rest = entryName.substr(folder.size());
  if (rest == "/") return false;
  const size_t slash = collecting ? rest.rfind('/') : rest.find('/');
  if (slash != std::string::npos && slash != rest.size() - 1) return false;
  // A folder entry matches by its name, without its '/'.
  const std::string name = rest.back() == '/' ? rest.substr(0, rest.size() - 1) : rest;
  return MatchWildcard(pattern, name) != FALSE;
}

void CVfsZipSource::FillFindData(const ZIPENTRY& entry, WIN32_FIND_DATAA* data) {
  if (!data) return;
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = entry.IsFolder() ? (FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY) : FILE_ATTRIBUTE_NORMAL;
  std::string name = entry.name;
  if (entry.IsFolder()) name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::strncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(entry.year);
  st.wMonth = static_cast<WORD>(entry.month);
  st.wDay = static_cast<WORD>(entry.day);
  st.wHour = static_cast<WORD>(entry.hour);
  st.wMinute = static_cast<WORD>(entry.minute);
  st.wSecond = static_cast<WORD>(entry.second);
  // Entry times are taken as local time and find data as UTC. A date that can't be converted
  // leaves all three times zero.
  FILETIME local{}, utc{};
  if (SystemTimeToFileTime(&st, &local)) {
    if (!LocalFileTimeToFileTime(&local, &utc)) utc = local;
  }
  data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = utc;
  // The size is split into two 32-bit halves: 5368709120 bytes give high 1 and low 1073741824.
  data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
}

// Outside an archive, lists the zip files of a disk folder as folders; inside one, lists the
// entries of the folder that match the name pattern. A returned mode 0 handle keeps the reference
// FindArchive took.
HANDLE CVfsZipSource::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) {
  std::string root, folder, name;
  SplitVfsPath(pattern, &root, nullptr, &folder, &name);
  const std::string folderPath = root + kVfsSeparator + folder;
  std::string archivePath, inner;
  ZIPARCHIVE* archive = FindArchive(folderPath, archivePath, inner);
  if (!archive) {
    // The archives of a disk folder, reported as folders.
    const std::string zips = ArchivePatternOf(pattern);
    if (zips.empty()) return INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA found{};
    HANDLE disk = FindFirstFileA(zips.c_str(), &found);
    if (disk == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    while (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {  // a folder named like an archive
      if (!FindNextFileA(disk, &found)) {
        ::FindClose(disk);
        return INVALID_HANDLE_VALUE;
      }
    }
    auto handle = std::make_unique<FindHandle>();
    handle->mode = 1;
    handle->disk = disk;
    found.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (data) *data = found;
    return handle.release();
  }
  auto handle = std::make_unique<FindHandle>();
  handle->mode = 0;
  handle->archive = archivePath;
  handle->folder = inner;
  handle->pattern = name;
  std::lock_guard lock(m_zipMutex);
  for (const ZIPENTRY& e : archive->entries)
    if (PassesEntryTest(e.name, inner, name, true)) handle->entries.push_back(e);
  CZipArchiveCache::GroupEntries(handle->entries);
  for (size_t i = 0; i < handle->entries.size(); ++i) {
    if (PassesEntryTest(handle->entries[i].name, inner, name, false)) {
      handle->current = i;
      FillFindData(handle->entries[i], data);
      return handle.release();
    }
  }
  // No match means no handle, so nothing later could return the reference: it goes back here.
  m_cache->CloseArchive(archivePath);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

std::string CVfsZipSource::ArchivePatternOf(const std::string& pattern) {
  if (!IsNativeVfsPath(pattern)) return {};
  std::string root, folder;
  SplitVfsPath(pattern, &root, nullptr, &folder, nullptr);
  std::string zips = root + kVfsSeparator + folder + (folder.empty() ? "" : "/") + "*.zip";
  if (!MatchWildcard(pattern, zips)) return {};
  return zips;
}

// Starts the same kind of search from archives the caller has already found. Just the first is
// marked as a folder here; FindNextFile marks the others as it reaches them.
HANDLE CVfsZipSource::FindFirstFileOfListed(const std::string& pattern, std::vector<WIN32_FIND_DATAA> archives,
                                           WIN32_FIND_DATAA* data) {
  if (archives.empty() || ArchivePatternOf(pattern).empty()) return INVALID_HANDLE_VALUE;
  auto handle = std::make_unique<FindHandle>();
  handle->mode = 1;
  handle->listed = std::move(archives);
  handle->current = 0;
  WIN32_FIND_DATAA& first = handle->listed.front();
  first.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (data) *data = first;
  return handle.release();
}

BOOL CVfsZipSource::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  if (find == INVALID_HANDLE_VALUE || !find) return FALSE;
  auto* handle = static_cast<FindHandle*>(find);
  if (handle->mode == 1 && handle->disk == INVALID_HANDLE_VALUE) {
    if (++handle->current >= handle->listed.size()) {
      // Pinned at the end, so further calls keep failing without the index growing.
      handle->current = handle->listed.size();
      return platform::FailWith(ERROR_NO_MORE_FILES);
    }
    WIN32_FIND_DATAA& next = handle->listed[handle->current];
    next.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (data) *data = next;
    return TRUE;
  }
  if (handle->mode == 1) {
    WIN32_FIND_DATAA found{};
    do {
      if (!FindNextFileA(handle->disk, &found)) return FALSE;
    } while (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    found.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (data) *data = found;
    return TRUE;
  }
  std::lock_guard lock(m_zipMutex);
  for (size_t i = handle->current + 1; i < handle->entries.size(); ++i) {
    if (PassesEntryTest(handle->entries[i].name, handle->folder, handle->pattern, false)) {
      handle->current = i;
      FillFindData(handle->entries[i], data);
      return TRUE;
    }
  }
  handle->current = handle->entries.size();
  SetLastError(ERROR_NO_MORE_FILES);
  return FALSE;
}

BOOL CVfsZipSource::FindClose(HANDLE find) {
  if (find == INVALID_HANDLE_VALUE || !find) return FALSE;
  std::unique_ptr<FindHandle> handle(static_cast<FindHandle*>(find));
  if (handle->mode == 1) return handle->disk == INVALID_HANDLE_VALUE ? TRUE : ::FindClose(handle->disk);
  std::lock_guard lock(m_zipMutex);
  m_cache->CloseArchive(handle->archive);
  return TRUE;
}

BOOL CVfsZipSource::SetCurrentDirectory(const std::string& path) {
  std::string archivePath, inner;
  ZIPARCHIVE* archive = FindArchive(path, archivePath, inner);
  if (!archive) return FALSE;
  std::lock_guard lock(m_zipMutex);
  bool folder = inner.empty();
  if (!folder) {
    const ZIPENTRY* e = m_cache->FindEntry(archive, inner);
    // FindEntry also tries the name with '/' added, so a result not named exactly inner is a
    // folder: docs finds docs/.
    folder = e && (e->IsFolder() || e->name != inner);
  }
  if (folder) m_currentDirectory = path;
  m_cache->CloseArchive(archivePath);
  return folder ? TRUE : FALSE;
}

DWORD CVfsZipSource::GetCurrentDirectory(DWORD size, char* buffer) {
  if (!buffer || size == 0) return 0;
  std::lock_guard lock(m_zipMutex);
  // size counts the ending null, so a longer path is cut: with size 5, /d/a.zip gives /d/a and the
  // result 4.
  const size_t n = std::min<size_t>(m_currentDirectory.size(), size - 1);
  std::memcpy(buffer, m_currentDirectory.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Outside an archive, a native path where nothing exists becomes a new empty archive. Inside one,
// the new folder's parent must exist: a/b needs a, or the error is ERROR_PATH_NOT_FOUND.
BOOL CVfsZipSource::CreateDirectory(const std::string& path, LPVOID) {
  std::string archivePath, inner;
  ZIPARCHIVE* archive = FindArchive(path, archivePath, inner);
  if (!archive) {
    if (!IsNativeVfsPath(path) || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return FALSE;
    return CZipArchiveCache::WriteEmptyZip(path);
  }
  std::lock_guard lock(m_zipMutex);
  BOOL result = FALSE;
  const size_t slash = inner.rfind('/');
  if (inner.empty()) {
    result = FALSE;
  } else if (m_cache->FindEntry(archive, inner)) {
    SetLastError(ERROR_ALREADY_EXISTS);
  } else if (slash != std::string::npos && !m_cache->FindEntry(archive, inner.substr(0, slash))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
  } else {
    // The new folder entry takes its date from an existing folder of ours.
    std::error_code ec;
    const std::string stamp = platform::PrivateTempRoot(ec).string();
    std::string name = inner;
    AddTrailingSlash(name);
    result = stamp.empty() ? FALSE : m_cache->AddEntry(archive, name, stamp);
  }
  m_cache->CloseArchive(archivePath);
  return result;
}

BOOL CVfsZipSource::RemoveDirectory(const std::string& path, int reserved) {
  std::string p = path;
  // With the '/' only a folder entry can match, not a file of the same name; reserved serves as
  // DeleteFile's confirm flag.
  AddTrailingSlash(p);
  return DeleteFile(p, reserved, 0);
}

DWORD CVfsZipSource::GetFileAttributes(const std::string& path) {
  // Answered before FindArchive, so an archive looks like a folder without being opened or listed.
  if (IsZipFile(path)) return FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;
  std::string archivePath, inner;
  DWORD archiveAttr = INVALID_FILE_ATTRIBUTES;
  ZIPARCHIVE* archive = FindArchive(path, archivePath, inner, &archiveAttr);
  if (!archive) return INVALID_FILE_ATTRIBUTES;
  std::lock_guard lock(m_zipMutex);
  DWORD attr = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;
  if (!inner.empty()) {
    const ZIPENTRY* e = m_cache->FindEntry(archive, inner);
    if (!e) {
      attr = INVALID_FILE_ATTRIBUTES;
    } else {
      const bool file = !e->IsFolder() && e->name == inner;
      attr = file ? FILE_ATTRIBUTE_NORMAL : (FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY);
      if (archiveAttr != INVALID_FILE_ATTRIBUTES && (archiveAttr & FILE_ATTRIBUTE_READONLY))
        attr |= FILE_ATTRIBUTE_READONLY;
    }
  }
  m_cache->CloseArchive(archivePath);
  return attr;
}

BOOL CVfsZipSource::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  if (IsZipFile(from)) return FALSE;  // the disk source copies archives as files
  std::string archivePath, inner;
  if (ZIPARCHIVE* archive = FindArchive(from, archivePath, inner)) {
    std::lock_guard lock(m_zipMutex);
    BOOL result = FALSE;
    const ZIPENTRY* e = inner.empty() ? nullptr : m_cache->FindEntry(archive, inner);
    if (e && !e->IsFolder() && e->name == inner)
      result = m_cache->ExtractEntry(archive, inner, to, failIfExists ? FALSE : TRUE);
    m_cache->CloseArchive(archivePath);
    return result;
  }
  if (!IsNativeVfsPath(from)) return FALSE;
  const DWORD fromAttr = GetFileAttributesA(from.c_str());
  if (fromAttr != INVALID_FILE_ATTRIBUTES && (fromAttr & FILE_ATTRIBUTE_DIRECTORY))
    return platform::FailWith(ERROR_ACCESS_DENIED);  // files only; folders are made by CreateDirectory
  ZIPARCHIVE* target = FindArchive(to, archivePath, inner);
  if (!target) return FALSE;
  std::lock_guard lock(m_zipMutex);
  BOOL result = FALSE;
  if (inner.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else if (failIfExists && m_cache->FindEntry(target, inner)) {
    SetLastError(ERROR_FILE_EXISTS);  // an existing entry is replaced only when asked
  } else {
    // One write replaces an existing entry, so a failure leaves the archive whole.
    result = m_cache->AddEntry(target, inner, from);
  }
  m_cache->CloseArchive(archivePath);
  return result;
}

// Four routes, tried in this order: an entry to a place in an archive through a temporary file, a
// whole archive renamed on disk, a disk file into an archive, and for the rest the base class's
// copy and delete, which takes a file entry out to disk.
BOOL CVfsZipSource::MoveFile(const std::string& from, const std::string& to) {
  const std::string folderOfTo = VfsParentFolder(to);
  std::string archivePath, inner;
  ZIPARCHIVE* archive = FindArchive(from, archivePath, inner);
  if (archive) {
    bool isFolder = false;
    {
      std::lock_guard lock(m_zipMutex);
      const ZIPENTRY* e = inner.empty() ? nullptr : m_cache->FindEntry(archive, inner);
      isFolder = e && (e->IsFolder() || e->name != inner);
      // The reference goes back before any copying, and e must not be used after it; only isFolder
      // is carried on.
      m_cache->CloseArchive(archivePath);
    }
    // This class's GetFileAttributes knows only archives and what is in them, so an ordinary disk
    // folder fails this test and the move falls through to the routes below.
    if (!inner.empty() && GetFileAttributes(folderOfTo) != INVALID_FILE_ATTRIBUTES) {
      if (isFolder) return m_manager ? m_manager->MoveFolderTree(from, to) : FALSE;
      const std::string temp = m_manager ? m_manager->MakeTempFile() : std::string();
      if (temp.empty()) return FALSE;
      BOOL result = FALSE;
      // The temporary file may be overwritten, the destination may not.
      if (CopyFile(from, temp, FALSE)) result = CopyFile(temp, to, TRUE);
      SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(temp.c_str());
      // The entry goes once the copy arrived; one that stays makes no move.
      if (result) result = DeleteFile(from, FALSE, 0);
      return result;
    }
  }
  if (IsZipFile(from) && IsNativeVfsPath(to) && GetFileAttributesA(folderOfTo.c_str()) != INVALID_FILE_ATTRIBUTES)
    return MoveFileA(from.c_str(), to.c_str());
  if (!archive && IsNativeVfsPath(from) && LiesInArchive(to)) {
    // A disk file moved into an archive: once it is stored there, the disk
    // file goes, as a move should.
    if (!CopyFile(from, to, TRUE)) return FALSE;
    SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(from.c_str());
  }
  return CVfsSource::MoveFile(from, to);
}

BOOL CVfsZipSource::DeleteFile(const std::string& path, BOOL confirm, int) {
  std::string archivePath, inner;
  ZIPARCHIVE* archive = FindArchive(path, archivePath, inner);
  if (!archive) return FALSE;
  std::unique_lock lock(m_zipMutex);
  BOOL result = FALSE;
  const ZIPENTRY* e = inner.empty() ? nullptr : m_cache->FindEntry(archive, inner);
  if (e) {
    std::string name = inner;
    // The lookup accepts docs for docs/, but the entry is deleted by its exact name.
    if (e->IsFolder() && e->name != name && e->name == name + "/") name += '/';
    bool yes = true;
    if (confirm && m_manager) {
      // The question waits for the user with the archives free: the window
      // thread may read them meanwhile (a refresh, the menus' states).
      lock.unlock();
      yes = m_manager->AskMessageBox(IDS_VFS_CONFIRM_DELETE, MB_YESNO | MB_ICONQUESTION, path) == IDYES;
      lock.lock();
      // The archive may have been rewritten during the question, so the entry is looked up again
      // and the old e is left alone.
      yes = yes && m_cache->FindEntry(archive, inner) != nullptr;
    }
    if (yes) result = m_cache->DeleteEntry(archive, name);
  }
  m_cache->CloseArchive(archivePath);
  return result;
}

std::string CVfsZipSource::GetPasswordEntry() {
  std::lock_guard lock(m_zipMutex);
  return m_passwordEntry;
}

// Returning 1 tells the cache to go on with the buffer, 0 to give up. Further entries of the
// archive asked about last get the remembered password and answer, so one question serves them;
// after a bad password OnZipError forgets the archive and its password, and the next request asks
// again.
int CVfsZipSource::OnZipPassword(const std::string& archive, const std::string& entry, char* buffer, int size) {
  if (archive == m_passwordArchive && !m_passwordArchive.empty()) {
    if (buffer && size > 0) {
      const size_t n = std::min<size_t>(m_password.size(), static_cast<size_t>(size) - 1);
      std::memcpy(buffer, m_password.data(), n);
      buffer[n] = '\0';
    }
    return m_lastAnswer;
  }
  // Another archive: the user is asked (a password remembered for another
  // archive is not tried on this one).
  m_lastAnswer = 1;
  if (IsQuiet()) {
    m_lastAnswer = 0;
    return 0;
  }
  m_passwordArchive = archive;
  m_passwordEntry = CutUtf8(entry, 256);
  m_password.clear();
  // The callback answers while this call waits: AnswerZipPasswordQuestion writes into
  // m_answerBuffer, which belongs to the caller and is therefore cleared right after.
  m_answerBuffer = buffer;
  m_answerSize = size;
  const int answer = m_callback ? m_callback(VFS_SOURCE_ZIP, 0, VFS_ZIP_PASSWORD_NEEDED, this)
                                : VFS_ANSWER_PASSWORD_CANCELLED;
  m_answerBuffer = nullptr;
  m_answerSize = 0;
  if (answer == VFS_ANSWER_PASSWORD_ENTERED && buffer && size > 0) {
    m_password.assign(buffer, strnlen(buffer, static_cast<size_t>(size)));
    return 1;
  }
  // After a refusal the error that follows is kept from the user, since OnZipError stays silent
  // while quiet.
  m_quiet = 1;
  m_lastAnswer = 0;
  return 0;
}

// Unlike OnZipPassword it returns no answer: the request is left in the m_writer fields for the
// callback to read through this object.
void CVfsZipSource::OnZipWriterPassword(const std::string& archive, const std::string& entry, char* buffer, int size) {
  m_writerArchive = archive;
  m_writerEntry = entry;
  m_writerBuffer = buffer;
  m_writerSize = size;
  if (m_callback) m_callback(VFS_SOURCE_ZIP, 0, VFS_ZIP_WRITER_PASSWORD, this);
}

// Returns whether the callback was told, which decides if the cache remembers a broken archive as
// reported.
bool CVfsZipSource::OnZipError(int code) {
  m_lastError = code;
  if (code == UNZ_BAD_PASSWORD) {
    m_passwordArchive.clear();
    m_password.clear();
  }
  if (IsQuiet() || !m_callback) return false;
  m_callback(VFS_SOURCE_ZIP, 0, VFS_ZIP_ERROR, this);
  return true;
}

// Codes from 10000 on come from writing archives, where the cache adds 10000 to the library's
// result. Ranges are mapped by an offset: 5 gives 24555 and 10009 gives 24579. A code outside the
// table, such as 10008, gives 24571.
UINT ZipErrorTextId(int code) {
  if (code >= 1 && code <= 11) return static_cast<UINT>(24550 + code);
  switch (code) {
    case 50: return 24562;
    case 51: return 24563;
    case 76: return 24567;
    case 77: return 24568;
    case 78: return 24569;
    case 79: return 24570;
    case 80: return 24564;
    case 81: return 24565;
    case 82: return 24566;
    case 10018: return 24587;
    default: break;
  }
  if (code >= 10002 && code <= 10007) return static_cast<UINT>(code + 14570);
  if (code >= 10009 && code <= 10016) return static_cast<UINT>(code + 14570);
  return 24571;
}

// Works only inside the password callback, while the answer buffer is set; at other times the
// buffer is null and the result is a cancel. A buffer of 8 takes at most 7 bytes plus the null.
int AnswerZipPasswordQuestion(CVfsZipSource& source, const std::string& typed, bool ok) {
  if (!ok) return VFS_ANSWER_PASSWORD_CANCELLED;
  char* buffer = source.GetAnswerBuffer();
  const int size = source.GetAnswerSize();
  if (!buffer || size <= 0) return VFS_ANSWER_PASSWORD_CANCELLED;  // nowhere to put one
  // A password that does not fit is not given: the caller asks again.
  if (typed.size() >= static_cast<size_t>(size)) return VFS_ANSWER_PASSWORD_TOO_LONG;
  std::memcpy(buffer, typed.c_str(), typed.size() + 1);
  return VFS_ANSWER_PASSWORD_ENTERED;
}
