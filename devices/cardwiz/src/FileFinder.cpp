/*
 * Walks the files matching a pattern, on disk or inside a CVfsSource, reading one match ahead.
 * FindFile fetches the first match into m_next; FindNextFile moves it to m_data and fetches
 * another, so it must be called before m_data is first read.
 */
#include "cardwiz/FileFinder.h"

#include <filesystem>
#include <system_error>

#include "vfs/VfsSource.h"

namespace cardwiz {

bool CFileFinder::FindFile(const std::string& pattern, CVfsSource* source) {
  Close();
  m_source = source;
  std::string full = pattern;
  if (!source) {
    std::error_code ec;
    full = std::filesystem::absolute(pattern, ec).string();
    if (ec) return false;
  }
  const size_t slash = full.rfind('/');
  m_root = slash == std::string::npos ? std::string() : full.substr(0, slash);
  m_handle = source ? source->FindFirstFile(full, &m_next) : FindFirstFileA(full.c_str(), &m_next);
  m_hasNext = m_handle != INVALID_HANDLE_VALUE;
  if (!m_hasNext) m_source = nullptr;
  return m_hasNext;
}

bool CFileFinder::FindNextFile() {
  if (!m_hasNext) return false;
  m_data = m_next;
  // A failed lookahead shows only in the next call's result, so the last match is still delivered
  // with true.
  m_hasNext = m_source ? m_source->FindNextFile(m_handle, &m_next) != FALSE
                       : FindNextFileA(m_handle, &m_next) != FALSE;
  return true;
}

void CFileFinder::Close() {
  if (m_handle != INVALID_HANDLE_VALUE) {
    if (m_source)
      m_source->FindClose(m_handle);
    else
      FindClose(m_handle);
  }
  m_handle = INVALID_HANDLE_VALUE;
  m_source = nullptr;
  m_hasNext = false;
}

bool CFileFinder::IsDots() const {
  const std::string name = m_data.cFileName;
  return IsDirectory() && (name == "." || name == "..");
}

}  // namespace cardwiz
