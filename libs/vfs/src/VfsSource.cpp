/*
 * Gives a file source its default behaviour: operations that need real storage refuse, and a
 * derived source overrides those it can serve. Move, delete and real-path requests are built here
 * on those overridable calls, so they work once CopyFile, DeleteFile and GetFileAttributes do.
 * GetRealPath lends out a counted temporary copy of a file; each successful call needs one
 * ReleaseRealPath, the last of which writes changes back. The root list and the table of copies
 * share m_mutex.
 */
#include "vfs/VfsSource.h"

#include <algorithm>
#include <cstring>

#include "platform/LastError.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

CVfsSource::CVfsSource() = default;

CVfsSource::~CVfsSource() {
  // Derived sources release their copies in their own destructors, while
  // their operations still exist; what is left here has no copy-back.
  ReleaseAll();
}

void CVfsSource::SetNotifyCallback(VFSNOTIFYPROC) {}

BOOL CVfsSource::AddRoot(const CVfsRootInfo& info) {
  std::lock_guard lock(m_mutex);
  const std::string name(info.name);
  if (std::find(m_roots.begin(), m_roots.end(), name) != m_roots.end()) return FALSE;
  m_roots.push_back(name);
  return TRUE;
}

BOOL CVfsSource::RemoveRoot(const std::string& name) {
  std::lock_guard lock(m_mutex);
  auto it = std::find(m_roots.begin(), m_roots.end(), name);
  if (it == m_roots.end()) return FALSE;
  m_roots.erase(it);
  return TRUE;
}

void CVfsSource::GetRoots(std::vector<std::string>& out) {
  std::lock_guard lock(m_mutex);
  out = m_roots;
}

int CVfsSource::FindRoot(const std::string& name) {
  std::lock_guard lock(m_mutex);
  auto it = std::find(m_roots.begin(), m_roots.end(), name);
  return it == m_roots.end() ? -1 : static_cast<int>(it - m_roots.begin());
}

void CVfsSource::ClearRoots() {
  std::lock_guard lock(m_mutex);
  m_roots.clear();
}

HANDLE CVfsSource::FindFirstFile(const std::string&, WIN32_FIND_DATAA*) { return INVALID_HANDLE_VALUE; }
BOOL CVfsSource::FindNextFile(HANDLE, WIN32_FIND_DATAA*) { return FALSE; }
BOOL CVfsSource::FindClose(HANDLE) { return FALSE; }
BOOL CVfsSource::SetCurrentDirectory(const std::string&) { return FALSE; }
DWORD CVfsSource::GetCurrentDirectory(DWORD, char*) { return 0; }
BOOL CVfsSource::CreateDirectory(const std::string&, LPVOID) { return FALSE; }
BOOL CVfsSource::RemoveDirectory(const std::string&, int) { return FALSE; }
BOOL CVfsSource::IsReadOnly(const std::string&) { return FALSE; }
BOOL CVfsSource::CanDelete(const std::string&) { return TRUE; }
// Until a derived source overrides this, each path counts as missing, which makes GetRealPath,
// ReleaseRealPath and QueryDropEffect refuse too.
DWORD CVfsSource::GetFileAttributes(const std::string&) { return INVALID_FILE_ATTRIBUTES; }

BOOL CVfsSource::MoveFile(const std::string& from, const std::string& to) {
  if (!CopyFile(from, to, FALSE)) return FALSE;
  // A read-only file could be copied but then refuse its deletion, leaving the move half done.
  if (IsNativeVfsPath(from)) SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A source that stays behind makes no move.
  return DeleteFile(from, FALSE, 0);
}

BOOL CVfsSource::CopyFile(const std::string&, const std::string&, BOOL) { return FALSE; }

// The list holds names ended by a null each, with an empty name closing it: "a\0b\0\0" gives a and
// b. A list lacking that second null would be read past its end; a null pointer gives no names.
std::vector<std::string> SplitNameList(LPCSTR list) {
  std::vector<std::string> names;
  if (!list) return names;
  while (*list) {
    names.emplace_back(list);
    list += names.back().size() + 1;
  }
  return names;
}

int CVfsSource::FileOperationMove(SHFILEOPSTRUCTA& op) {
  op.fFlags |= FOF_NOERRORUI;
  const auto from = SplitNameList(op.pFrom);
  const auto to = SplitNameList(op.pTo);
  for (size_t i = 0; i < from.size() && i < to.size(); ++i)
    if (!MoveFile(from[i], to[i])) return -1;
  return 0;
}

int CVfsSource::FileOperationDelete(SHFILEOPSTRUCTA& op) {
  op.fFlags |= FOF_NOERRORUI;
  op.fAnyOperationsAborted = FALSE;
  bool first = true;
  for (const std::string& name : SplitNameList(op.pFrom)) {
    // Only the first name is deleted with confirm set; the rest of the list goes under that one
    // answer.
    const BOOL confirm = first ? TRUE : FALSE;
    first = false;
    const DWORD attr = GetFileAttributes(name);
    BOOL ok;
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY))
      ok = m_manager ? m_manager->DeleteFolderTree(name, confirm, &op.fAnyOperationsAborted) : FALSE;
    else
      ok = DeleteFile(name, confirm, 1);
    if (!ok) return -1;
  }
  return 0;
}

BOOL CVfsSource::DeleteFile(const std::string&, BOOL, int) { return FALSE; }
BOOL CVfsSource::SetVolumeLabel(const std::string&, const std::string&) { return FALSE; }

// The order matters: the folder can only be removed once the copy in it is gone. The folder name
// must match the one GetRealPath builds, the temporary file's name plus ".dir".
void RemoveVfsTempCopy(const std::string& localCopy, const std::string& tempFile) {
  if (!localCopy.empty()) {
    SetFileAttributesA(localCopy.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(localCopy.c_str());
  }
  if (!tempFile.empty()) {
    RemoveDirectoryA((tempFile + ".dir").c_str());
    SetFileAttributesA(tempFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(tempFile.c_str());
  }
}

BOOL CVfsSource::GetRealPath(const std::string& path, int, std::string& out, int, BOOL silent, BOOL) {
  std::lock_guard lock(m_mutex);
  m_quiet = silent;
  // The destructor ends the quiet state on every return below, so a silent request can't hush the
  // next one.
  struct ClearQuiet {
    int& quiet;
    ~ClearQuiet() { quiet = 0; }
  } clearQuiet{m_quiet};

  if (path.empty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  // A path already lent out gets the same local copy again, so its holders see each other's
  // changes.
  for (Materialised& m : m_materialised) {
    if (m.path == path) {
      out = m.localCopy;
      ++m.refs;
      return TRUE;
    }
  }
  if (!m_manager) return FALSE;
  const std::string tempFile = m_manager->MakeTempFile();
  if (tempFile.empty()) return FALSE;
  // The copy keeps the file's own name inside a folder of its own: for x.txt and a temporary file
  // /t/1 it is /t/1.dir/x.txt.
  const std::string folder = tempFile + ".dir";
  std::string name;
  SplitVfsPath(path, nullptr, nullptr, nullptr, &name);
  const std::string localCopy = folder + kVfsSeparator + name;
  // A failed step takes away what was made for it: the temporary root is
  // not necessarily emptied when the program ends.
  if (name.empty() || !CreateDirectoryA(folder.c_str(), nullptr) || !CopyFile(path, localCopy, FALSE)) {
    // Clean-up makes system calls that may overwrite the error, so it is saved for the caller.
    const DWORD err = ::GetLastError();
    RemoveVfsTempCopy(localCopy, tempFile);
    SetLastError(err);
    return FALSE;
  }
  m_materialised.push_back(Materialised{path, tempFile, localCopy, 1, 0});
  out = localCopy;
  return TRUE;
}

BOOL CVfsSource::ReleaseRealPath(const std::string& path, int, BOOL modified, BOOL discard) {
  std::lock_guard lock(m_mutex);
  if (path.empty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  auto it = std::find_if(m_materialised.begin(), m_materialised.end(),
                         [&](const Materialised& m) { return m.path == path; });
  if (it == m_materialised.end()) return FALSE;
  // The mark sticks until the last release. With two holders, the first releasing with modified
  // set only lowers refs to 1; the second then writes the copy back even if it passes FALSE.
  if (modified) it->modified = 1;
  if (it->refs > 1) {
    --it->refs;
    return TRUE;
  }
  if (it->modified && !CopyFile(it->localCopy, path, FALSE)) return FALSE;  // kept for another try
  // Without discard the files stay on disk but are forgotten here, so a later GetRealPath makes a
  // new copy.
  if (discard) RemoveVfsTempCopy(it->localCopy, it->tempFile);
  m_materialised.erase(it);
  return TRUE;
}

void CVfsSource::ReleaseAll() {
  std::vector<std::pair<std::string, unsigned>> entries;
  {
    // ReleaseRealPath erases from m_materialised, so the loop below walks a snapshot of it, newest
    // first.
    std::lock_guard lock(m_mutex);
    for (const Materialised& m : m_materialised) entries.emplace_back(m.path, m.modified);
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    ReleaseRealPath(it->first, -1, it->second ? TRUE : FALSE, TRUE);
}

size_t CVfsSource::GetMaterialisedCount() {
  std::lock_guard lock(m_mutex);
  return m_materialised.size();
}

DWORD CVfsSource::QueryDropEffect(const std::vector<std::string>&, const std::string& target) {
  return GetFileAttributes(target) != INVALID_FILE_ATTRIBUTES
             ? (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)
             : DROPEFFECT_NONE;
}

BOOL CVfsSource::Drop(const std::vector<std::string>&, const std::string&, DWORD) { return FALSE; }

HGLOBAL CVfsSource::GetThumbnail(const std::string&, int*, int*, DWORD*, int* stop) {
  if (stop) *stop = 0;
  return nullptr;
}

BOOL CVfsSource::GetOriginalPath(const std::string&, std::string&) { return FALSE; }
BOOL CVfsSource::StoreThumbnail(const std::string&, HGLOBAL, DWORD) { return FALSE; }
BOOL CVfsSource::DropThumbnail(const std::string&) { return FALSE; }
