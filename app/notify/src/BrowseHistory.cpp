#include "notify/BrowseHistory.h"

void CBrowseHistory::Add(const std::string& path, bool isFolder) {
  // Paths compare exactly: two names that differ in letter case are two
  // folders here.
  if (m_current != -1 && m_entries[m_current] == path) return;
  m_entries.resize(static_cast<size_t>(m_current + 1));
  if (!isFolder) return;
  if (m_entries.size() >= kMaxEntries) {
    m_entries.erase(m_entries.begin());
    --m_current;
  }
  m_entries.push_back(path);
  ++m_current;
}

std::string CBrowseHistory::Back() {
  if (!CanGoBack()) return {};
  return m_entries[--m_current];
}

std::string CBrowseHistory::Forward() {
  if (!CanGoForward()) return {};
  return m_entries[++m_current];
}
