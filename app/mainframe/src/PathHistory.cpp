/*
 * Keeps a list of paths, newest first, and stores it as a count plus numbered entries. Load
 * replaces the list and Add changes it in memory only, so Save has to follow for a change to last.
 */
#include "mainframe/PathHistory.h"

#include <algorithm>
#include <string>

#include "settings/SettingsStore.h"

namespace {
std::string EntryName(size_t i) { return "HistoryContent" + std::to_string(i); }
}  // namespace

void CPathHistory::Load() {
  CSettingsStore store;
  m_entries.clear();
  int count = store.GetInt(kSection, "SearchContent", 0);
  if (count < 0) count = 0;
  // A count beyond the limit was not written by us; only the limit is read.
  if (count > static_cast<int>(kMaxEntries)) count = static_cast<int>(kMaxEntries);
  for (int i = 0; i < count; ++i) {
    m_entries.push_back(store.GetString(kSection, EntryName(static_cast<size_t>(i)).c_str(), ""));
  }
}

void CPathHistory::Save() const {
  CSettingsStore store;
  store.WriteInt(kSection, "SearchContent", static_cast<int>(m_entries.size()));
  // After the list has shrunk, higher numbered entries may remain in the store; Load ignores them
  // because it stops at the count.
  for (size_t i = 0; i < m_entries.size(); ++i) {
    store.WriteString(kSection, EntryName(i).c_str(), m_entries[i].c_str());
  }
}

void CPathHistory::Add(const std::string& path) {
  auto it = std::find(m_entries.begin(), m_entries.end(), path);
  // A known path moves to the front instead of appearing twice: adding b to a, b, c gives b, a, c.
  if (it != m_entries.end()) m_entries.erase(it);
  m_entries.insert(m_entries.begin(), path);
  if (m_entries.size() > kMaxEntries) m_entries.resize(kMaxEntries);
}

// Trims spaces only, not tabs, and ensures a final '/': " /tmp " becomes "/tmp/". Blank text gives
// an empty string.
std::string CPathHistory::NormaliseTyped(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  std::string out(text.substr(first, last - first + 1));
  if (out.back() != '/') out += '/';
  return out;
}
