/*
 * Keeps a list of recent paths, newest first, stores it in the settings and shows it in a menu.
 * Add and Remove each pair one erase with one insertion, so the number of slots stays the same and
 * the used entries stay packed at the front. The first empty string therefore ends the list for
 * GetCount and UpdateMenu, which both read through GetDisplayName.
 */
#include "appcore/RecentList.h"

#include <algorithm>

#include "appcore/CompactPath.h"
#include "platform/Paths.h"
#include "settings/SettingsStore.h"

namespace appcore {
namespace {

const std::string kEmpty;

std::string DoubleAmpersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

}  // namespace

std::string CRecentList::ItemName(int i) {
  // Index 9 gives Item_9 and index 10 gives Item_a, so the suffix stays one character.
  const char suffix = i < 10 ? static_cast<char>('0' + i) : static_cast<char>('a' + (i - 10));
  return std::string("Item_") + suffix;
}

const std::string& CRecentList::operator[](int i) const {
  if (i < 0 || i >= kSize) return kEmpty;
  return m_entries[static_cast<size_t>(i)];
}

bool CRecentList::GetDisplayName(std::string& out, int i) const {
  const std::string& entry = (*this)[i];
  if (entry.empty()) return false;
  out = entry;
  CompactPath(out, kDisplayLength);
  return true;
}

int CRecentList::GetCount() const {
  int n = 0;
  std::string name;
  while (n < m_nShownCount && n < kSize && GetDisplayName(name, n)) ++n;
  return n;
}

void CRecentList::Add(const char* path) {
  if (!path || !*path) return;
  // The copy keeps the text valid through the erase even if path points into m_entries.
  const std::string entry = path;
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const std::string& e) { return !e.empty() && platform::SamePath(e, entry); });
  if (it == m_entries.end()) it = m_entries.end() - 1;  // the oldest entry drops out
  m_entries.erase(it);
  m_entries.insert(m_entries.begin(), entry);
}

void CRecentList::Remove(int i) {
  if (i < 0 || i >= kSize) return;
  m_entries.erase(m_entries.begin() + i);
  m_entries.emplace_back();
}

void CRecentList::Load(const char* section) {
  while (!m_entries[0].empty()) Remove(0);
  CSettingsStore store;
  const int last = std::min(m_nShownCount, kSize) - 1;
  // Add puts each path in front, so reading from the last slot down to 0 restores the saved order.
  for (int i = last; i >= 0; --i) {
    const std::string text = store.GetString(section, ItemName(i).c_str(), "");
    if (!text.empty()) Add(text.c_str());
  }
}

void CRecentList::Save(const char* section) const {
  CSettingsStore store;
  for (int i = 0; i < kSize; ++i)
    store.WriteString(section, ItemName(i).c_str(), m_entries[static_cast<size_t>(i)].c_str());
}

void CRecentList::UpdateMenu(RecentMenuUI& ui, int limit) {
  if (!ui.menu) return;
  std::vector<RecentMenuItem>& menu = *ui.menu;
  // Taken once, before the erase below can remove this item, so the text can come back when the
  // list is empty.
  if (!m_hasPlaceholder && ui.index < menu.size()) {
    m_placeholder = menu[ui.index].text;
    m_hasPlaceholder = true;
  }

  if (m_entries[0].empty() || limit == 0) {
    // Only the placeholder stays, disabled.
    while (menu.size() > 1) menu.erase(menu.begin());
    if (menu.empty()) menu.push_back({ui.id, "", false});
    if (m_hasPlaceholder) menu[0].text = m_placeholder;
    menu[0].id = ui.id;
    menu[0].enabled = false;
    ui.index = 0;
    ui.lastIndex = 0;
    ui.count = menu.size();
    ui.enableChanged = true;
    ui.enabled = false;
    return;
  }

  // Drop the items of every entry's command, then insert the shown ones.
  menu.erase(std::remove_if(menu.begin(), menu.end(),
                            [&](const RecentMenuItem& item) {
                              return item.id >= ui.id && item.id < ui.id + kSize;
                            }),
             menu.end());
  // The erase may have left the menu shorter than the old index.
  size_t pos = std::min(ui.index, menu.size());
  std::string name;
  int i = 0;
  for (; i < m_nShownCount && i < limit && GetDisplayName(name, i); ++i) {
    // The tenth item gets the digit 0, since (9 + 1) % 10 is 0. Ampersands in the path are doubled
    // because a single one marks the access key.
    const std::string text = "&" + std::to_string((i + 1) % 10) + " " + DoubleAmpersands(name);
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(pos), {ui.id + static_cast<UINT>(i), text, true});
    ++pos;
  }
  ui.lastIndex = pos > 0 ? pos - 1 : 0;
  ui.count = menu.size();
  ui.enableChanged = true;
  ui.enabled = true;
}

}  // namespace appcore

