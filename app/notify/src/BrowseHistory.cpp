/*
 * Keeps visited folders as a list with an index: Add cuts the list behind the index and appends,
 * Back and Forward only move the index.
 */
#include "notify/BrowseHistory.h"

#include <cstddef>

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

void CBrowseHistory::Remove(size_t index) {
  if (index >= m_entries.size()) return;
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
  // An entry erased before the current one shifts it down by one; when the current entry was the
  // last, the one before takes over, or -1 on an empty list.
  if (static_cast<int>(index) < m_current || m_current >= static_cast<int>(m_entries.size())) --m_current;
}
