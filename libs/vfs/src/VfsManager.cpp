/*
 * Joins a row of sources, one slot per type, into a single file system. A source claims a path by
 * giving attributes for it, and the zip source's claim goes before that of an earlier slot, so an
 * archive can count as a folder. Changes are offered to the sources in turn until one succeeds,
 * while some questions start at the slot that answered last. That slot number and the remembered
 * answers for the last path asked are shared under m_lastLock. Searches run through a record that
 * can pass from one source to the next, and the folder tree operations are built from these same
 * calls.
 */
#include "vfs/VfsManager.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "platform/MessageBoxCodes.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsLocalSource.h"
#include "vfs/VfsPath.h"
#include "vfs/VfsZipSource.h"

namespace {

// A slot whose own source is not installed yet: it claims nothing.
class CVfsEmptySource : public CVfsSource {
 public:
  // Carries the type of its slot, so GetSource finds this source like a real one.
  explicit CVfsEmptySource(int type) { m_type = type; }
};

// Compares the files themselves and not their spelling: "/d/A.jpg" and "/d/a.jpg" are the same
// where the file system ignores case. A file that is missing or cannot be examined gives false.
bool SameDiskFile(const std::string& a, const std::string& b) {
  if (!IsNativeVfsPath(a) || !IsNativeVfsPath(b)) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

struct FactoryTable {
  std::mutex lock;
  std::array<VfsSourceFactory, kVfsSourceCount> factories{};
};

FactoryTable& Factories() {
  // Made on first use, so a registration that runs while other static objects are being set up
  // finds the table ready.
  static FactoryTable table;
  return table;
}

}  // namespace

// Takes effect only for managers constructed afterwards, since the constructor reads the table
// once. The disk and zip sources are made by the constructor itself and cannot be registered here.
BOOL RegisterVfsSourceFactory(int type, VfsSourceFactory factory) {
  if (type < VFS_SOURCE_CAMERA || type > VFS_SOURCE_ALBUM || !factory) return FALSE;
  FactoryTable& table = Factories();
  std::lock_guard lock(table.lock);
  table.factories[static_cast<size_t>(type)] = factory;
  return TRUE;
}

// What a find HANDLE of the manager points to. m_type tells which slot m_innerHandle belongs to,
// and both change when the search passes to another source.
struct CVfsManager::FindRecord : CVfsSource {
  std::string pattern;  // the whole pattern (the base keeps the first 259 bytes)
};

CVfsManager::CVfsManager() {
  m_sources[VFS_SOURCE_DISK] = std::make_unique<CVfsLocalSource>();
  for (int t = VFS_SOURCE_CAMERA; t <= VFS_SOURCE_ALBUM; ++t) {
    VfsSourceFactory factory = nullptr;
    {
      // The lock covers only the reading of the pointer. The factory runs outside it, so it may
      // itself register a factory without a deadlock.
      FactoryTable& table = Factories();
      std::lock_guard lock(table.lock);
      factory = table.factories[static_cast<size_t>(t)];
    }
    std::unique_ptr<CVfsSource> made = factory ? factory() : nullptr;
    // A factory that gives nothing, or a source of another type, leaves an empty source in the
    // slot. This keeps slot number and type equal, which the switches over ClaimIndex depend on.
    if (made && made->GetType() == t)
      m_sources[t] = std::move(made);
    else
      m_sources[t] = std::make_unique<CVfsEmptySource>(t);
  }
  m_sources[VFS_SOURCE_ZIP] = std::make_unique<CVfsZipSource>();
  for (auto& s : m_sources)
    if (s) s->SetManager(this);
}

CVfsManager::~CVfsManager() {
  // Roots go first, while all sources still exist. The sources then go from the last slot down,
  // each told to release what it holds before it is destroyed.
  ClearAllRoots();
  for (int i = kVfsSourceSlots - 1; i >= 0; --i) {
    if (!m_sources[i]) continue;
    m_sources[i]->ReleaseAll();
    m_sources[i].reset();
  }
}

CVfsManager& CVfsManager::Instance() {
  static CVfsManager manager;
  return manager;
}

// The caller owns whatever comes back: the replaced source on success, or its own source again if
// that was null or of a type out of range. The old source has released its holdings by then, but
// it is still alive.
std::unique_ptr<CVfsSource> CVfsManager::InstallSource(std::unique_ptr<CVfsSource> source) {
  if (!source || source->GetType() < 0 || source->GetType() >= m_count) return source;
  const int type = source->GetType();
  source->SetManager(this);
  std::unique_ptr<CVfsSource> old = std::move(m_sources[type]);
  m_sources[type] = std::move(source);
  if (old) old->ReleaseAll();
  return old;
}

CVfsSource* CVfsManager::GetSource(int type) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->GetType() == type) return m_sources[i].get();
  return nullptr;
}

bool CVfsManager::IsRootHeldElsewhere(const std::string& root, const CVfsSource* asking) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i].get() != asking && m_sources[i]->FindRoot(root) >= 0) return true;
  return false;
}

// Gives the slot that a path belongs to, or -1 if no source knows it. When both the disk and the
// zip source know "/d/a.zip", the disk is found first but the zip slot is returned. Only the
// existence of attributes counts here, not their value.
int CVfsManager::ClaimIndex(const std::string& path) {
  int candidate = -1;
  for (int i = 0; i < m_count; ++i) {
    if (m_sources[i] && m_sources[i]->GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
      candidate = i;
      break;
    }
  }
  if (candidate < 0) return -1;
  if (candidate < VFS_SOURCE_ZIP && m_count > VFS_SOURCE_ZIP) {
    for (int i = VFS_SOURCE_ZIP; i < m_count; ++i)
      if (m_sources[i] && m_sources[i]->GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) return i;
  }
  return candidate;
}

int CVfsManager::FindSourceIndex(const std::string& path) { return ClaimIndex(path); }

int CVfsManager::RotatingStart() {
  std::lock_guard lock(m_lastLock);
  return m_lastAnswering;
}

void CVfsManager::SetLastAnswering(int index) {
  std::lock_guard lock(m_lastLock);
  m_lastAnswering = index;
}

int CVfsManager::GetLastAnsweringIndex() { return RotatingStart(); }

// --- Roots -----------------------------------------------------------------------

BOOL CVfsManager::AddRoot(CVfsRootInfo& info) {
  if (info.type < 0 || info.type >= m_count || !m_sources[info.type]) return FALSE;
  // Unique among the roots known now. A camera source that has not looked
  // for its devices yet is not made to (the disc catalog adds its roots as
  // the window is made, before the first look starts off the window's
  // thread); a camera that arrives later is not compared either.
  std::vector<std::string> roots;
  for (int i = 0; i < m_count; ++i) {
    if (!m_sources[i]) continue;
    std::vector<std::string> known;
    m_sources[i]->GetKnownRoots(known);
    roots.insert(roots.end(), known.begin(), known.end());
  }
  std::string name(info.name);
  auto taken = [&](const std::string& n) {
    for (const std::string& r : roots)
      if (r == n) return true;
    return false;
  };
  // Counts up until the name is free: with "Card" and "Card#1" taken, "Card" becomes "Card#1" and
  // then "Card#2". Text after the last '#' that is not a number counts as 0, so a taken "Card#x"
  // becomes "Card#1".
  while (taken(name)) {
    int number = 0;
    const size_t hash = name.rfind('#');
    if (hash != std::string::npos) {
      const std::string digits = name.substr(hash + 1);
      number = std::atoi(digits.c_str());
      name.erase(hash);
    }
    name += "#" + std::to_string(number + 1);
  }
  // The caller's info is changed too, so it learns the name that the root really got.
  info.SetName(name.c_str());
  return m_sources[info.type]->AddRoot(info);
}

BOOL CVfsManager::RemoveRoot(const std::string& name) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->RemoveRoot(name)) return TRUE;
  return FALSE;
}

// Without indexes all slots are asked in order; with them, just those given and in their order.
// Numbers out of range are passed over. What out held before is lost.
void CVfsManager::GetAllRoots(std::vector<std::string>& out, const int* indexes, int count) {
  out.clear();
  auto add = [&](int i) {
    if (i < 0 || i >= m_count || !m_sources[i]) return;
    std::vector<std::string> roots;
    m_sources[i]->GetRoots(roots);
    out.insert(out.end(), roots.begin(), roots.end());
  };
  if (indexes) {
    for (int k = 0; k < count; ++k) add(indexes[k]);
  } else {
    for (int i = 0; i < m_count; ++i) add(i);
  }
}

void CVfsManager::ClearAllRoots() {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i]) m_sources[i]->ClearRoots();
}

void CVfsManager::SetNotifyCallback(VFSNOTIFYPROC proc) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i]) m_sources[i]->SetNotifyCallback(proc);
}

// --- Enumeration -----------------------------------------------------------------

HANDLE CVfsManager::FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) {
  // The first source that opens the pattern gets the search, and later ones are not asked now. Its
  // handle is wrapped in a record, because handles of different sources must not be mixed up.
  for (int i = 0; i < m_count; ++i) {
    if (!m_sources[i]) continue;
    HANDLE h = m_sources[i]->FindFirstFile(pattern, data);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) continue;
    auto record = std::make_unique<FindRecord>();
    record->m_type = i;
    record->m_innerHandle = h;
    std::strncpy(record->m_pattern, pattern.c_str(), MAX_PATH - 1);
    record->pattern = pattern;
    return record.release();
  }
  return INVALID_HANDLE_VALUE;
}

BOOL CVfsManager::FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) {
  if (find == INVALID_HANDLE_VALUE || find == nullptr) return FALSE;
  auto* record = static_cast<FindRecord*>(find);
  const int index = record->m_type;
  if (index < 0 || index >= m_count || !m_sources[index]) return FALSE;
  if (m_sources[index]->FindNextFile(record->m_innerHandle, data)) return TRUE;
  // The zip source is the last stage of a search, so its end is the end of the whole. Its inner
  // handle stays open until FindClose.
  if (index == VFS_SOURCE_ZIP) return FALSE;
  // The disk source is exhausted: the zip source goes on with the archives of
  // the folder, now as folders. The disk source saw them on its way, so the
  // folder is not read a second time for them.
  std::optional<std::vector<WIN32_FIND_DATAA>> archives;
  // Must come before the inner FindClose, which frees the list along with the handle. No list
  // comes back if the pattern did not show every entry; the zip source then searches by itself.
  if (auto* disk = dynamic_cast<CVfsLocalSource*>(m_sources[index].get()))
    archives = disk->TakeArchives(record->m_innerHandle);
  m_sources[index]->FindClose(record->m_innerHandle);
  // Tells FindClose that nothing is left to close, should no other source take over.
  record->m_innerHandle = INVALID_HANDLE_VALUE;
  for (int i = VFS_SOURCE_ZIP; i < m_count; ++i) {
    if (i == index || !m_sources[i]) continue;
    auto* zip = archives ? dynamic_cast<CVfsZipSource*>(m_sources[i].get()) : nullptr;
    HANDLE h = zip ? zip->FindFirstFileOfListed(record->pattern, std::move(*archives), data)
                   : m_sources[i]->FindFirstFile(record->pattern, data);
    // The list has been moved away, so a further slot must search on its own.
    if (zip) archives.reset();
    if (h == INVALID_HANDLE_VALUE || h == nullptr) continue;
    // From here on the record belongs to the other source, and GetFindSourceIndex answers
    // accordingly. Whoever wants to know who opened the search has to ask before the first
    // FindNextFile.
    record->m_type = i;
    record->m_innerHandle = h;
    return TRUE;
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return FALSE;
}

BOOL CVfsManager::FindClose(HANDLE find) {
  if (find == INVALID_HANDLE_VALUE || find == nullptr) return FALSE;
  std::unique_ptr<FindRecord> record(static_cast<FindRecord*>(find));
  const int index = record->m_type;
  if (index < 0 || index >= m_count || !m_sources[index]) return FALSE;
  // Only the record had to be freed, which its owner does on return.
  if (record->m_innerHandle == INVALID_HANDLE_VALUE) return TRUE;  // closed when it ran out
  return m_sources[index]->FindClose(record->m_innerHandle);
}

int CVfsManager::GetFindSourceIndex(HANDLE find) {
  if (find == INVALID_HANDLE_VALUE || find == nullptr) return -1;
  // Works on each handle from FindFirstFile because the record derives from CVfsSource and keeps
  // the slot number in its type.
  return static_cast<CVfsSource*>(find)->GetType();
}

// --- Folders and attributes ------------------------------------------------------

BOOL CVfsManager::SetCurrentDirectory(const std::string& path) {
  for (int i = 0; i < m_count; ++i) {
    if (m_sources[i] && m_sources[i]->SetCurrentDirectory(path)) {
      // GetCurrentDirectory asks this slot alone, so both calls must go through the manager to
      // agree.
      m_currentIndex = i;
      return TRUE;
    }
  }
  return FALSE;
}

DWORD CVfsManager::GetCurrentDirectory(DWORD size, char* buffer) {
  const int i = m_currentIndex;
  return m_sources[i] ? m_sources[i]->GetCurrentDirectory(size, buffer) : 0;
}

BOOL CVfsManager::CreateDirectory(const std::string& path, LPVOID securityAttributes) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->CreateDirectory(path, securityAttributes)) return TRUE;
  return FALSE;
}

BOOL CVfsManager::RemoveDirectory(const std::string& path) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->RemoveDirectory(path, 0)) return TRUE;
  return FALSE;
}

// Starts with the slot that answered last, as successive questions often concern the same source.
// With six slots and a start of 4, the order would be 4, 5, 0, 1, 2, 3.
DWORD CVfsManager::GetFileAttributes(const std::string& path) {
  const int start = RotatingStart();
  int answer = -1;
  DWORD attr = INVALID_FILE_ATTRIBUTES;
  for (int k = 0; k < m_count; ++k) {
    const int i = (start + k) % m_count;
    if (!m_sources[i]) continue;
    const DWORD a = m_sources[i]->GetFileAttributes(path);
    if (a != INVALID_FILE_ATTRIBUTES) {
      answer = i;
      attr = a;
      break;
    }
  }
  if (answer < 0) return INVALID_FILE_ATTRIBUTES;
  // An answer from before the zip slot is not final: if the zip source knows the path too, its
  // attributes replace the first ones. Without this the result would depend on where the round
  // began.
  if (answer <= VFS_SOURCE_ALBUM && m_count > VFS_SOURCE_ZIP) {
    for (int i = VFS_SOURCE_ZIP; i < m_count; ++i) {
      if (!m_sources[i]) continue;
      const DWORD a = m_sources[i]->GetFileAttributes(path);
      if (a != INVALID_FILE_ATTRIBUTES) {
        attr = a;
        answer = i;
        break;
      }
    }
  }
  SetLastAnswering(answer);
  return attr;
}

BOOL CVfsManager::IsFolder(const std::string& path) {
  const int start = RotatingStart();
  int answer = -1;
  for (int k = 0; k < m_count; ++k) {
    const int i = (start + k) % m_count;
    if (!m_sources[i]) continue;
    const DWORD a = m_sources[i]->GetFileAttributes(path);
    // A source that knows the path as a plain file does not end the round. An archive, a file to
    // the disk, can so still be found as a folder by the zip source.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
      answer = i;
      break;
    }
  }
  if (answer < 0) return FALSE;
  BOOL result = TRUE;
  if (answer <= VFS_SOURCE_ALBUM && m_count > VFS_SOURCE_ZIP) {
    for (int i = VFS_SOURCE_ZIP; i < m_count; ++i) {
      if (!m_sources[i]) continue;
      const DWORD a = m_sources[i]->GetFileAttributes(path);
      if (a != INVALID_FILE_ATTRIBUTES) {
        // The zip source has the last word in both directions: it can also turn a folder of an
        // earlier slot into a plain FALSE.
        result = (a & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
        if (result) answer = i;
        break;
      }
    }
  }
  SetLastAnswering(answer);
  return result;
}

BOOL CVfsManager::IsReadOnly(const std::string& pathIn) {
  // With no path there is nowhere to write.
  if (pathIn.empty()) return TRUE;
  std::string path = pathIn;
  // Makes "/a/" and "/a" share one remembered answer. The root "/" is kept, as it would become
  // empty.
  if (path.size() > 1) RemoveTrailingSlash(path);
  {
    std::lock_guard lock(m_lastLock);
    if (m_readOnly.valid && m_readOnly.path == path) return static_cast<BOOL>(m_readOnly.answer);
  }
  BOOL answer;
  // For an existing disk path only the drive counts: a CD-ROM is read-only, anything else is not.
  // The read-only attribute of the file itself plays no part here, unlike in the branch for other
  // paths.
  if (IsNativeVfsPath(path) && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    const std::string root = platform::AddTrailingSeparator(platform::GetDriveRoot(path));
    answer = GetDriveTypeA(root.c_str()) == DRIVE_CDROM ? TRUE : FALSE;
  } else {
    // Stays TRUE if no source knows the path.
    answer = TRUE;
    for (int i = 0; i < m_count; ++i) {
      if (!m_sources[i]) continue;
      const DWORD a = m_sources[i]->GetFileAttributes(path);
      if (a == INVALID_FILE_ATTRIBUTES) continue;
      answer = (a & FILE_ATTRIBUTE_READONLY) ? TRUE : FALSE;
      // For a search result the attribute is not enough; the search source can still declare it
      // read-only.
      if (i == VFS_SOURCE_SEARCH && m_sources[i]->IsReadOnly(path)) answer = TRUE;
      break;
    }
  }
  // The lock guards the remembered answer but is not held while sources are asked. Two threads may
  // therefore both work out an answer, and the one stored last stays.
  std::lock_guard lock(m_lastLock);
  m_readOnly = Memory{path, true, static_cast<DWORD>(answer)};
  return answer;
}

BOOL CVfsManager::IsOnline(const std::string& path) {
  {
    std::lock_guard lock(m_lastLock);
    if (m_online.valid && m_online.path == path) return static_cast<BOOL>(m_online.answer);
  }
  // The first source that knows the path decides; a path that none knows counts as offline.
  BOOL answer = FALSE;
  for (int i = 0; i < m_count; ++i) {
    if (!m_sources[i]) continue;
    const DWORD a = m_sources[i]->GetFileAttributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) continue;
    answer = (a & FILE_ATTRIBUTE_OFFLINE) ? FALSE : TRUE;
    break;
  }
  std::lock_guard lock(m_lastLock);
  m_online = Memory{path, true, static_cast<DWORD>(answer)};
  return answer;
}

BOOL CVfsManager::CanDelete(const std::string& path) {
  {
    std::lock_guard lock(m_lastLock);
    if (m_canDelete.valid && m_canDelete.path == path) return static_cast<BOOL>(m_canDelete.answer);
  }
  const int i = ClaimIndex(path);
  // A path that nobody claims may be deleted; otherwise its own source decides.
  const BOOL answer = i < 0 ? TRUE : m_sources[i]->CanDelete(path);
  std::lock_guard lock(m_lastLock);
  m_canDelete = Memory{path, true, static_cast<DWORD>(answer)};
  return answer;
}

BOOL CVfsManager::CanPerform(const std::string& path, DWORD mask) {
  DWORD allowed = 0;
  bool known = false;
  {
    std::lock_guard lock(m_lastLock);
    if (m_canPerform.valid && m_canPerform.path == path) {
      allowed = m_canPerform.answer;
      known = true;
    }
  }
  // The full set of allowed actions is remembered, not the answer for this mask, so another mask
  // for the same path needs no new look.
  if (!known) {
    switch (ClaimIndex(path)) {
      // IsReadOnly takes m_lastLock itself, which is why the lock above is given up before this
      // point.
      case VFS_SOURCE_DISK: allowed = IsReadOnly(path) ? 0 : kVfsPerformDisk; break;
      case VFS_SOURCE_SEARCH:
      case VFS_SOURCE_ALBUM: allowed = kVfsPerformSearchAlbum; break;
      case VFS_SOURCE_ZIP: allowed = kVfsPerformZip; break;
      default: allowed = 0; break;
    }
    std::lock_guard lock(m_lastLock);
    m_canPerform = Memory{path, true, allowed};
  }
  // One allowed action out of the mask is enough for TRUE; test a single bit to be sure of that
  // action.
  return (allowed & mask) ? TRUE : FALSE;
}

void CVfsManager::GetShellAttributes(const std::string& path, DWORD& attributes) {
  const int index = ClaimIndex(path);
  // No separator means that the path names a root and not something below it; roots in the search,
  // catalog and album sources are marked read-only.
  const bool topLevel = path.find(kVfsSeparator) == std::string::npos;
  switch (index) {
    case VFS_SOURCE_DISK: {
      // What the desktop lets us do with a disk file.
      const DWORD a = GetFileAttributesA(path.c_str());
      // This case sets the bits afresh, while the others add to what the caller passed in. The
      // caller must therefore give attributes a defined value.
      attributes = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_FILESYSTEM;
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) attributes |= SFGAO_FOLDER;
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) attributes |= SFGAO_READONLY;
      break;
    }
    case VFS_SOURCE_SEARCH:
      attributes |= topLevel ? SFGAO_READONLY : (SFGAO_CANCOPY | SFGAO_CANRENAME);
      break;
    case VFS_SOURCE_CATALOG:
    case VFS_SOURCE_ALBUM:
      attributes |= topLevel ? SFGAO_READONLY : SFGAO_CANCOPY;
      break;
    case VFS_SOURCE_ZIP: attributes |= SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME; break;
    default: attributes |= SFGAO_CANCOPY; break;
  }
  // Comes after the switch because the disk case would wipe out bits added earlier. These two
  // lines only add bits: a FALSE from CanDelete does not take away what the disk case has set.
  if (CanDelete(path)) attributes |= SFGAO_CANDELETE;
  if (IsReadOnly(path)) attributes |= SFGAO_READONLY;
}

// --- Copy, move, delete ----------------------------------------------------------

BOOL CVfsManager::CopyFile(const std::string& from, const std::string& to, BOOL failIfExists) {
  // -2 stands for "not asked yet", as distinct from -1, which is ClaimIndex's answer for a path
  // that nobody knows.
  int toFolderIndex = -2;
  return CopyFileInto(from, to, failIfExists, toFolderIndex);
}

BOOL CVfsManager::CopyFileInto(const std::string& from, const std::string& to, BOOL failIfExists,
                               int& toFolderIndex, int fromIndex) {
  if (fromIndex == -2) fromIndex = ClaimIndex(from);
  // The target file need not exist yet, so its folder is asked instead. The answer goes back
  // through the reference; a caller that copies many files into one folder passes it in again and
  // saves the question.
  if (fromIndex >= 1 && toFolderIndex == -2) toFolderIndex = ClaimIndex(VfsParentFolder(to));
  if (fromIndex >= 1 && toFolderIndex >= 1) {
    // Between two virtual sources: through a local temporary file.
    const std::string temp = MakeTempFile();
    if (temp.empty()) return FALSE;
    BOOL result = FALSE;
    // The temporary file exists already, so the first copy must be allowed to replace it. The file
    // lies on the disk, so neither copy is between two virtual sources and the recursion ends
    // there.
    if (CopyFile(from, temp, FALSE)) result = CopyFile(temp, to, failIfExists);
    // The copy may have brought a read-only attribute along, which could stop the delete.
    SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(temp.c_str());
    return result;
  }
  // An entry of an archive is read by the zip source alone: the disk cannot
  // open a path through a file, so it is not asked first.
  if (fromIndex == VFS_SOURCE_ZIP && m_sources[VFS_SOURCE_ZIP])
    return m_sources[VFS_SOURCE_ZIP]->CopyFile(from, to, failIfExists);
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->CopyFile(from, to, failIfExists)) return TRUE;
  return FALSE;
}

BOOL CVfsManager::MoveFile(const std::string& from, const std::string& to) {
  // A move never replaces what is already there (a new spelling of the same
  // file on a file system that ignores case is no other file).
  if (GetFileAttributes(to) != INVALID_FILE_ATTRIBUTES && !SameDiskFile(from, to))
    return platform::FailWith(ERROR_ALREADY_EXISTS);
  const int fromIndex = ClaimIndex(from);
  // Neither source can be expected to write into the other, so the file is copied and then
  // deleted. If the copy fails, control goes on to the loop below, where each source may still try
  // the move itself.
  if (fromIndex >= 1 && ClaimIndex(VfsParentFolder(to)) >= 1) {
    // A source that stays behind makes no move: the copy is there, and the
    // caller learns that the file was not moved.
    if (CopyFile(from, to, TRUE)) return DeleteFile(from, FALSE);
  }
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->MoveFile(from, to)) return TRUE;
  return FALSE;
}

int CVfsManager::FileOperationMove(SHFILEOPSTRUCTA& op) {
  const std::vector<std::string> names = SplitNameList(op.pFrom);
  // The first name decides for the whole list, so all names should belong to one source.
  const int index = names.empty() ? -1 : ClaimIndex(names.front());
  int result = -1;
  if (index >= 0) result = m_sources[index]->FileOperationMove(op);
  op.fAnyOperationsAborted = FALSE;
  // The caller gets no name mappings, so it has none to free.
  op.hNameMappings = nullptr;
  return result;
}

int CVfsManager::FileOperationDelete(SHFILEOPSTRUCTA& op) {
  const std::vector<std::string> names = SplitNameList(op.pFrom);
  const int index = names.empty() ? -1 : ClaimIndex(names.front());
  int result = -1;
  if (index >= 0) result = m_sources[index]->FileOperationDelete(op);
  // The disk gets a second try when nobody claims the first name or its source failed, but not
  // after an abort, which would override the user's choice. The added flag keeps the user from
  // being asked again, and it stays set in the caller's structure.
  if ((index < 0 || result == -1) && !op.fAnyOperationsAborted && !names.empty()) {
    op.fFlags |= FOF_NOCONFIRMATION;
    result = m_sources[VFS_SOURCE_DISK]->FileOperationDelete(op);
  }
  op.hNameMappings = nullptr;
  return result;
}

BOOL CVfsManager::DeleteFile(const std::string& path, BOOL confirm) {
  // The sources are asked in slot order and not through ClaimIndex, so the disk can delete an
  // archive as the file it is, although the zip source claims it.
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->DeleteFile(path, confirm, 0)) return TRUE;
  return FALSE;
}

BOOL CVfsManager::SetVolumeLabel(const std::string& root, const std::string& label) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->SetVolumeLabel(root, label)) return TRUE;
  return FALSE;
}

// --- Real paths ------------------------------------------------------------------

BOOL CVfsManager::GetRealPath(const std::string& pathIn, std::string& out, int reserved, BOOL silent,
                              BOOL byAttributes) {
  std::string path = pathIn;
  int start = RotatingStart();
  int hops = 0;  // search results leading to further results end after a few
  for (int k = 0; k < m_count; ++k) {
    const int i = (start + k) % m_count;
    if (!m_sources[i]) continue;
    if (!m_sources[i]->GetRealPath(path, -1, out, reserved, silent, byAttributes)) continue;
    if (i != VFS_SOURCE_SEARCH) {
      SetLastAnswering(i);
      return TRUE;
    }
    // A search result stands for a file of another source: go on with it.
    const std::string resultPath = out;
    // Only the path was wanted, so the result is given back at once, unmodified and to be
    // discarded.
    m_sources[i]->ReleaseRealPath(resultPath, -1, FALSE, TRUE);
    // Up to four results are followed; a fifth answer from the search source ends in FALSE, which
    // also stops results that lead round in a circle.
    if (resultPath == path || ++hops > 4) return FALSE;  // a result naming itself ends here
    path = resultPath;
    start = 0;
    // The loop's increment makes this 0, so all slots are asked again for the new path, now from
    // the first slot on.
    k = -1;
  }
  return FALSE;
}

BOOL CVfsManager::ReleaseRealPath(const std::string& path, BOOL modified, BOOL discard) {
  // GetRealPath stored the slot that gave the path out, so unless another question came between,
  // that source is the first to be asked here.
  const int start = RotatingStart();
  for (int k = 0; k < m_count; ++k) {
    const int i = (start + k) % m_count;
    if (m_sources[i] && m_sources[i]->ReleaseRealPath(path, -1, modified, discard)) {
      SetLastAnswering(i);
      return TRUE;
    }
  }
  return FALSE;
}

DWORD CVfsManager::QueryDropEffect(const std::vector<std::string>& files, const std::string& target) {
  for (int i = 0; i < m_count; ++i) {
    if (!m_sources[i]) continue;
    const DWORD effect = m_sources[i]->QueryDropEffect(files, target);
    // Zero means that a source has no opinion; the first other effect counts and later sources are
    // not asked.
    if (effect) return effect;
  }
  return DROPEFFECT_NONE;
}

BOOL CVfsManager::Drop(const std::vector<std::string>& files, const std::string& target, DWORD effect) {
  for (int i = 0; i < m_count; ++i)
    if (m_sources[i] && m_sources[i]->Drop(files, target, effect)) return TRUE;
  return FALSE;
}

BOOL CVfsManager::GetOriginalPath(const std::string& path, std::string& out) {
  for (int i = 0; i < m_count; ++i) {
    if (!m_sources[i]) continue;
    std::string answer;
    // An answer naming a file that is not there is passed over and the next source is asked. The
    // caller's string changes only on success.
    if (m_sources[i]->GetOriginalPath(path, answer) && FileExists(answer)) {
      out = answer;
      return TRUE;
    }
  }
  return FALSE;
}

HGLOBAL CVfsManager::GetThumbnail(const std::string& path, int* width, int* height, DWORD* size) {
  const int start = RotatingStart();
  for (int k = 0; k < m_count; ++k) {
    const int i = (start + k) % m_count;
    if (!m_sources[i]) continue;
    int stop = 0;
    HGLOBAL thumb = m_sources[i]->GetThumbnail(path, width, height, size, &stop);
    if (thumb) {
      SetLastAnswering(i);
      return thumb;
    }
    // A source can end the round without a thumbnail, and the remaining ones are then not asked.
    if (stop) break;
  }
  return nullptr;
}

BOOL CVfsManager::GetFileStatus(const std::string& path, CVfsFileStatus& status, uint64_t* size64) {
  WIN32_FIND_DATAA data{};
  // The path itself serves as the pattern, so one search brings times, attributes and size
  // together, for virtual files as well.
  HANDLE h = FindFirstFile(path, &data);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  auto toTime = [](const FILETIME& ft) {
    return static_cast<time_t>(platform::UnixNanosecondsFromFileTime(ft) / 1000000000LL);
  };
  status.m_ctime = toTime(data.ftCreationTime);
  status.m_mtime = toTime(data.ftLastWriteTime);
  status.m_atime = toTime(data.ftLastAccessTime);
  // Only the bits within 0x37 are taken over, and they are added to those present, so the caller
  // must hand in a status with a defined m_attribute.
  status.m_attribute |= static_cast<BYTE>(data.dwFileAttributes & 0x37);
  status.m_size = data.nFileSizeLow;
  // Files of 4 GiB and more need this value, since m_size was set from the low 32 bits alone.
  if (size64) *size64 = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.m_szFullName = path;
  FindClose(h);
  return TRUE;
}

// --- Temporary root ----------------------------------------------------------------

void CVfsManager::SetTempRoot(const std::string& folder) {
  m_tempRoot = folder;
  AddTrailingSlash(m_tempRoot);
}

std::string CVfsManager::GetTempRoot() {
  // A folder that was set goes before the default one and is returned without a look at whether it
  // exists.
  if (!m_tempRoot.empty()) return m_tempRoot;
  // Inside the user's private temporary folder, never loose in a shared one.
  std::error_code ec;
  const std::filesystem::path priv = platform::PrivateTempRoot(ec);
  if (priv.empty()) return {};
  const std::filesystem::path vfs = priv / "VFS";
  if (!std::filesystem::is_directory(vfs, ec)) {
    std::filesystem::create_directory(vfs, ec);
    // Only the owner may enter. The rights are set just after the folder is made; one that is
    // already there keeps those it has.
    std::filesystem::permissions(vfs, std::filesystem::perms::owner_all, ec);
  }
  std::string root = vfs.string();
  AddTrailingSlash(root);
  return root;
}

DWORD CVfsManager::GetTempPath(DWORD size, char* buffer) {
  const std::string root = GetTempRoot();
  // The closing null needs room too: a root of 10 characters takes a size of 11. The return value
  // leaves the null out, and 0 means failure.
  if (root.empty() || !buffer || root.size() + 1 > size) return 0;
  std::memcpy(buffer, root.c_str(), root.size() + 1);
  return static_cast<DWORD>(root.size());
}

std::string CVfsManager::MakeTempFile() {
  std::string root = GetTempRoot();
  if (root.empty()) return {};
  RemoveTrailingSlash(root);
  char name[MAX_PATH] = {};
  // With 0 as the number the function also creates the file, which reserves the name. Whoever
  // calls MakeTempFile has to delete that file.
  if (GetTempFileNameA(root.c_str(), "vmb_vfs", 0, name) == 0) return {};
  return name;
}

// --- Folder trees ------------------------------------------------------------------

BOOL CVfsManager::CopyFolderTree(const std::string& from, const std::string& to, std::vector<std::string>* created) {
  // Only a folder is copied, into a folder made for it (or one that is there
  // already: a copy merges); every step that fails fails the copy.
  if (!IsFolder(from)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  if (!CreateDirectory(to) && !IsFolder(to)) return FALSE;
  // Whose the folder is, asked once: the files of a folder inside an archive
  // are the archive's too.
  const int fromIndex = ClaimIndex(from);
  // For an archive the index is handed on, so CopyFileInto need not look up the owner of each
  // file. In other cases -2 makes it ask for each one.
  const int filesIndex = fromIndex == VFS_SOURCE_ZIP ? VFS_SOURCE_ZIP : -2;
  VfsFolderEntries entries(*this, from + "/*");
  // A disk folder lists at least its dots: nothing at all means it could not
  // be read. A virtual folder lists nothing when it is empty.
  if (!entries.Found()) return fromIndex == VFS_SOURCE_DISK ? FALSE : TRUE;
  BOOL result = TRUE;
  // An archive is listed twice, as the disk's file and as the zip source's
  // folder; the first, the file itself, is the one copied.
  std::set<std::string> seen;
  int toIndex = -2;  // whose the target folder is: asked once, for the first file
  for (const WIN32_FIND_DATAA& data : entries) {
    if (!seen.insert(data.cFileName).second) continue;
    const std::string src = from + "/" + data.cFileName;
    const std::string dst = to + "/" + data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A folder is noted with a slash at its end and before its contents. MoveFolderTree relies
      // on both when it goes through the list in order. Entries are noted before they are copied,
      // so after a failure the last one may not exist.
      if (created) created->push_back(dst + "/");
      if (!CopyFolderTree(src, dst, created)) {
        result = FALSE;
        break;
      }
    } else {
      if (created) created->push_back(dst);
      // The target must not exist: folders merge, but a file already there makes the whole copy
      // fail.
      if (!CopyFileInto(src, dst, TRUE, toIndex, filesIndex)) {
        result = FALSE;
        break;
      }
    }
  }
  return result;
}

BOOL CVfsManager::MoveFolderTree(const std::string& from, const std::string& to) {
  // A move never merges into or replaces what is already there.
  if (GetFileAttributes(to) != INVALID_FILE_ATTRIBUTES) return platform::FailWith(ERROR_ALREADY_EXISTS);
  if (!IsFolder(from)) return platform::FailWith(ERROR_PATH_NOT_FOUND);
  const std::string temp = MakeTempFile();
  if (temp.empty()) return FALSE;
  // The temporary file stays in place while the tree is built beside it, so its unique name gives
  // the folder one as well.
  const std::string staging = temp + ".dir";
  std::vector<std::string> list;
  // The tree goes through a disk folder, so both ends may be virtual. The source is only read up
  // to this point.
  BOOL result = CopyFolderTree(from, staging, &list);
  if (result) {
    result = CreateDirectory(to);
    for (const std::string& entry : list) {
      if (!result) break;
      // Takes off the staging folder and its slash: with staging "/t/v1.dir", the entry
      // "/t/v1.dir/a/" gives "a/", and the folder "a" is made under the target.
      const std::string rel = entry.substr(staging.size() + 1);
      if (!rel.empty() && rel.back() == '/') {
        result = CreateDirectory(to + "/" + rel.substr(0, rel.size() - 1));
      } else {
        result = CopyFile(entry, to + "/" + rel, TRUE);
      }
    }
    // The source goes only once every file has arrived; a source that
    // cannot be removed makes the move fail (the copy stays).
    if (result) result = DeleteFolderTree(from, FALSE, nullptr);
  }
  // Runs after success and failure alike, and its own outcome does not change the result. A target
  // that was filled only in part is left as it is.
  DeleteFolderTree(staging, FALSE, nullptr);
  SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFile(temp, FALSE);
  return result;
}

BOOL CVfsManager::DeleteFolderTree(const std::string& path, BOOL confirm, BOOL* aborted) {
  if (ClaimIndex(path) == VFS_SOURCE_CATALOG) {
    auto* catalog = dynamic_cast<IVfsDiscCatalog*>(m_sources[VFS_SOURCE_CATALOG].get());
    std::string rest;
    SplitVfsPath(path, nullptr, &rest);
    // The catalog's root has no rest and is refused; only something below it can be deleted, as a
    // disc.
    if (!catalog || rest.empty()) return FALSE;
    return catalog->DeleteDisc(rest);
  }
  return RecursiveDelete(path, confirm, aborted);
}

BOOL CVfsManager::RecursiveDelete(const std::string& path, BOOL confirm, BOOL* aborted) {
  if (!IsFolder(path)) return FALSE;
  // Asked once for the whole tree, since the calls for subfolders pass FALSE. Any answer but yes
  // sets aborted, which lets the caller tell a refusal from an error.
  if (confirm && AskMessageBox(IDS_VFS_CONFIRM_DELETE, MB_YESNO | MB_ICONQUESTION, path) != IDYES) {
    if (aborted) *aborted = TRUE;
    return FALSE;
  }
  BOOL ok = TRUE;
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(*this, path + "/*")) {
    const std::string child = path + "/" + data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // An archive listed again as a folder was already deleted as a file.
      if (GetFileAttributes(child) == INVALID_FILE_ATTRIBUTES) continue;
      ok = RecursiveDelete(child, FALSE, aborted);
    } else {
      // A read-only disk file could otherwise stop the delete halfway through the tree.
      if (IsNativeVfsPath(child)) SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      ok = DeleteFile(child, FALSE);
    }
    if (!ok) break;
  }
  // The folder is removed only after all its entries are gone. After a failure it stays with what
  // is left in it; entries already deleted are not brought back.
  if (!ok) return FALSE;
  return RemoveDirectory(path);
}

// --- Questions ---------------------------------------------------------------------

void CVfsManager::SetMessageBoxProc(MessageBoxProc proc) { m_messageBox = std::move(proc); }

int CVfsManager::AskMessageBox(UINT textId, UINT style, const std::string& argument) {
  // Without a message box procedure a plain notice counts as read and a question as answered with
  // no, so a delete that asks for confirmation deletes nothing.
  if (!m_messageBox) return (style & MB_TYPEMASK) == MB_OK ? IDOK : IDNO;
  return m_messageBox(textId, style, argument);
}
