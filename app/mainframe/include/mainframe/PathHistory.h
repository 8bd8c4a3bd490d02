#pragma once
// The path bar's history of typed folders: newest first, at most 20
// entries, kept in the settings store under "BarSetting" ("SearchContent"
// the count, "HistoryContent%d" the entries).

#include <string>
#include <string_view>
#include <vector>

class CPathHistory {
 public:
  static constexpr size_t kMaxEntries = 20;
  static constexpr char kSection[] = "BarSetting";

  void Load();
  void Save() const;

  // Puts `path` at the top: an entry equal to it (exactly) moves there;
  // a new one is inserted and the oldest beyond the limit dropped.
  void Add(const std::string& path);

  // The text typed into the bar made ready for browsing: blanks trimmed at
  // both ends, a '/' appended when it does not end with one. Empty for an
  // empty or blank text. The whole text is kept, however long.
  static std::string NormaliseTyped(std::string_view text);

  const std::vector<std::string>& Entries() const { return m_entries; }
  void SetEntries(std::vector<std::string> e) { m_entries = std::move(e); }

 private:
  std::vector<std::string> m_entries;
};
