#pragma once
// The folders browsed, for back and forward: at most 99 entries; the entry
// at the current index is the folder shown, those after it the forward
// history.

#include <string>
#include <vector>

class CBrowseHistory {
 public:
  static constexpr size_t kMaxEntries = 99;

  // A folder browsed to. The folder already at the current place changes
  // nothing. Otherwise the forward entries go; a folder is appended (the
  // oldest entry making room); a path that is no folder enters nothing.
  void Add(const std::string& path, bool isFolder);

  bool CanGoBack() const { return m_current > 0; }
  bool CanGoForward() const { return m_current + 1 < static_cast<int>(m_entries.size()); }
  // The entry before (after) the current one, which becomes current; empty
  // when there is none.
  std::string Back();
  std::string Forward();
  // Drops an entry (a folder that is gone); the current entry stays current.
  void Remove(size_t index);

  const std::vector<std::string>& Entries() const { return m_entries; }
  int Current() const { return m_current; }

 private:
  std::vector<std::string> m_entries;
  int m_current = -1;
};
