/*
 * Steps through the matches of a search pattern while reading one entry ahead. FindFile opens the
 * search through the manager and keeps the first match in m_next; FindNextFile moves that entry to
 * m_found, which the getters read, and fetches the one after it. So a caller needs FindFile and
 * then FindNextFile before asking about an entry. The FALSE that comes with the last entry still
 * leaves that entry readable. Paths are put together from the folder worked out in FindFile and
 * the entry's name.
 */
#include "vfs/VfsFileFind.h"

#include <cstring>

#include "platform/LastError.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"

CVfsFileFind::CVfsFileFind(CVfsManager* manager) : m_manager(manager) {}

CVfsFileFind::~CVfsFileFind() { Close(); }

CVfsManager& CVfsFileFind::Manager() const { return m_manager ? *m_manager : CVfsManager::Instance(); }

void CVfsFileFind::Close() {
  m_found.reset();
  m_next.reset();
  if (m_search && m_search != INVALID_HANDLE_VALUE) CloseContext();
  m_search = nullptr;
}

void CVfsFileFind::CloseContext() { Manager().FindClose(m_search); }

BOOL CVfsFileFind::FindFile(const char* patternIn, HANDLE* handleOut) {
  Close();
  m_next = std::make_unique<WIN32_FIND_DATAA>();
  m_lastEntry = 0;
  std::string pattern = patternIn ? patternIn : "*.*";
  if (!patternIn) {
    // A bare pattern searches the manager's current folder.
    char current[4096] = {};
    const DWORD n = Manager().GetCurrentDirectory(sizeof(current), current);
    if (n > 0 && n < sizeof(current)) pattern = platform::JoinPath(current, pattern);
  }
  std::strncpy(m_next->cFileName, pattern.c_str(), MAX_PATH - 1);
  m_search = Manager().FindFirstFile(pattern, m_next.get());
  if (handleOut) *handleOut = m_search;
  if (m_search == INVALID_HANDLE_VALUE) {
    // Kept across Close, so the caller sees the error of the search and not one left by the
    // clean-up.
    const DWORD err = ::GetLastError();
    m_search = nullptr;
    Close();
    SetLastError(err);
    return FALSE;
  }
  // Disk patterns give their full path; virtual ones their own text.
  m_root = CVfsManager::GetFindSourceIndex(m_search) == 0 ? platform::MakeAbsolutePath(pattern) : pattern;
  const size_t slash = m_root.find_last_of("/\\");
  if (slash != std::string::npos) m_root.erase(slash);
  if (m_root.empty() && !pattern.empty() && pattern.front() == '/') m_root = "/";
  return TRUE;
}

BOOL CVfsFileFind::FindNextFile() {
  if (!m_search) return FALSE;
  if (!m_found) m_found = std::make_unique<WIN32_FIND_DATAA>();
  // The old m_found buffer becomes the one to fill, so no memory is allocated per entry. Stop at
  // the first FALSE: another call would swap in a buffer that no successful read has filled.
  std::swap(m_found, m_next);
  return Manager().FindNextFile(m_search, m_next.get());
}

std::string CVfsFileFind::GetFileName() const { return m_found ? std::string(m_found->cFileName) : std::string(); }

std::string CVfsFileFind::GetFilePath() const {
  std::string path = m_root;
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += m_separator;
  return path + GetFileName();
}

std::string CVfsFileFind::GetFileTitle() const {
  const std::string name(platform::PathName(GetFilePath()));
  // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CVfsFileFind::GetFileURL() const { return "file://" + GetFilePath(); }
std::string CVfsFileFind::GetRoot() const { return m_root; }

namespace {
time_t ToTime(const FILETIME& ft) {
  return static_cast<time_t>(platform::UnixNanosecondsFromFileTime(ft) / 1000000000LL);
}
}  // namespace

BOOL CVfsFileFind::GetLastWriteTime(time_t& time) const {
  if (!m_found) return FALSE;
  time = ToTime(m_found->ftLastWriteTime);
  return TRUE;
}
BOOL CVfsFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!m_found || !time) return FALSE;
  *time = m_found->ftLastWriteTime;
  return TRUE;
}
BOOL CVfsFileFind::GetLastAccessTime(time_t& time) const {
  if (!m_found) return FALSE;
  time = ToTime(m_found->ftLastAccessTime);
  return TRUE;
}
BOOL CVfsFileFind::GetLastAccessTime(FILETIME* time) const {
  if (!m_found || !time) return FALSE;
  *time = m_found->ftLastAccessTime;
  return TRUE;
}
BOOL CVfsFileFind::GetCreationTime(time_t& time) const {
  if (!m_found) return FALSE;
  time = ToTime(m_found->ftCreationTime);
  return TRUE;
}
BOOL CVfsFileFind::GetCreationTime(FILETIME* time) const {
  if (!m_found || !time) return FALSE;
  *time = m_found->ftCreationTime;
  return TRUE;
}

BOOL CVfsFileFind::MatchesMask(DWORD mask) const {
  // One common bit is enough; the mask need not match as a whole.
  return (m_found && (m_found->dwFileAttributes & mask)) ? TRUE : FALSE;
}

BOOL CVfsFileFind::IsDots() const {
  if (!m_found || !(m_found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  return (std::strcmp(m_found->cFileName, ".") == 0 || std::strcmp(m_found->cFileName, "..") == 0) ? TRUE : FALSE;
}

// Gives the low 32 bits alone: a file of 4 GiB plus 5 bytes answers 5. Use GetLength64 where such
// sizes can occur.
uint32_t CVfsFileFind::GetLength() const { return m_found ? m_found->nFileSizeLow : 0; }

uint64_t CVfsFileFind::GetLength64() const {
  return m_found ? ((static_cast<uint64_t>(m_found->nFileSizeHigh) << 32) | m_found->nFileSizeLow) : 0;
}
