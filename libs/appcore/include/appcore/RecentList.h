#pragma once
// CRecentList: a most-recently-used list of paths (the recent slideshow
// packages and the recent folders), kept in the settings store as string
// values "Item_0" .. "Item_9", "Item_a" .. "Item_j" of one section, newest
// first, and shown as numbered items of a menu.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace appcore {

// Sections of the two lists.
constexpr char kRecentKesSection[] = "Recent KES";
constexpr char kRecentPathSection[] = "Recent Path";

// One item of the popup menu that holds a list.
struct RecentMenuItem {
  UINT id = 0;
  std::string text;
  bool enabled = true;
};

// The part of a command UI that the menu form of a list works on: the popup
// (null when the command UI is no menu's), the position and id of the first
// list item, and what the update reports back.
struct RecentMenuUI {
  std::vector<RecentMenuItem>* menu = nullptr;
  size_t index = 0;       // position of the command's item in the popup
  UINT id = 0;            // command of the first list entry
  size_t lastIndex = 0;   // set by UpdateMenu: position of the last inserted item
  size_t count = 0;       // set by UpdateMenu: items of the popup afterwards
  bool enableChanged = false;
  bool enabled = true;
};

class CRecentList {
 public:
  static constexpr int kSize = 20;
  static constexpr size_t kDisplayLength = 30;

  CRecentList() = default;
  virtual ~CRecentList() = default;

  int GetShownCount() const { return m_nShownCount; }
  void SetShownCount(int count) { m_nShownCount = count; }

  int GetSize() const { return kSize; }
  // Entry `i` ("" when empty or out of range).
  const std::string& operator[](int i) const;
  // The number of leading entries, up to the shown count, that have a
  // display name.
  int GetCount() const;
  // The entry as shown: the path compacted to the display length.
  bool GetDisplayName(std::string& out, int i) const;

  // Puts `path` first; an entry already present (the same path) moves.
  virtual void Add(const char* path);
  virtual void Remove(int i);

  // Reads entries shown count - 1 .. 0 of `section`; the list ends up in
  // stored order with empty entries dropped.
  void Load(const char* section);
  // Writes all 20 entries, empty ones as empty texts.
  void Save(const char* section) const;

  // The menu form: numbered items "&<n> <name>" (n = position + 1 modulo 10,
  // '&' in names doubled) at the command's place, at most the shown count
  // and `limit` items; with no entries (or limit 0) a single disabled
  // placeholder with the item's original text.
  void UpdateMenu(RecentMenuUI& ui, int limit);

  // Value name of entry `i` (0..19).
  static std::string ItemName(int i);

 private:
  std::vector<std::string> m_entries = std::vector<std::string>(kSize);
  int m_nShownCount = 8;
  std::string m_placeholder;
  bool m_hasPlaceholder = false;
};

}  // namespace appcore
