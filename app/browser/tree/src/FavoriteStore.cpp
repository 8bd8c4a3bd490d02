/*
 * Keeps an ordered list of folder shortcuts in step with a directory on disk. Reload builds
 * m_items from the list file and the directory; the constructor reads nothing, so the calls that
 * take an index need a Reload first. Add, Rename and Remove change the shortcut on disk before
 * m_items, then write the order through Save, while MoveTo changes just the order. Indexes are
 * positions in m_items and go stale after Reload, Remove or MoveTo.
 */
#include "browsertree/FavoriteStore.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "appcore/Shortcut.h"
#include "browsertree/TreeRules.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"

namespace browsertree {

// With "a\r\n\r\nb\r" the first line gives "a", the second shrinks to nothing once its CR goes and
// is skipped, and the unended last one stays "b\r".
std::vector<std::string> ParseFavoriteList(std::string_view bytes) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) {
      end = bytes.size();
    } else if (end > start && bytes[end - 1] == '\r') {
      --end;
    }
    if (end > start) names.emplace_back(bytes.substr(start, end - start));
    start = next;
  }
  return names;
}

std::string FormatFavoriteList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    out += name;
    out += "\r\n";
  }
  return out;
}

bool IsValidFavoriteName(std::string_view name) {
  if (name.find_first_not_of(' ') == std::string_view::npos) return false;
  // The length 3 is given because the view would otherwise end at the zero byte and leave it out
  // of the set.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return name != "." && name != "..";
}

CFavoriteStore::CFavoriteStore(std::string folder, IsFolderFn isFolder)
    : m_folder(platform::RemoveTrailingSeparator(folder)), m_isFolder(std::move(isFolder)) {
  if (!m_isFolder) m_isFolder = [](const std::string& p) { return CVfsManager::Instance().IsFolder(p) != FALSE; };
}

std::string CFavoriteStore::ShortcutPath(const std::string& name) const {
  return platform::JoinPath(m_folder, name + kShortcutExtension);
}

bool CFavoriteStore::ShortcutExists(const std::string& name) const {
  struct stat st {};
  // lstat looks at the link itself, so a shortcut whose target is gone still exists.
  return lstat(ShortcutPath(name).c_str(), &st) == 0;
}

int CFavoriteStore::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].name == name) return static_cast<int>(i);
  return -1;
}

void CFavoriteStore::Reload() {
  m_items.clear();
  std::error_code ec;
  std::string bytes;
  if (FILE* f = fopen(platform::JoinPath(m_folder, kFavoriteListFile).c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  for (std::string& name : ParseFavoriteList(bytes)) {
    // The first of two equal names keeps its place. The target stays empty here and is filled in
    // by the directory pass below.
    if (IsValidFavoriteName(name) && IndexOf(name) < 0 && ShortcutExists(name)) m_items.push_back({std::move(name), {}, false});
  }
  // The shortcuts, named up to their first ".lnk".
  std::vector<std::string> shortcuts;
  if (DIR* dir = opendir(m_folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string file = e->d_name;
      const size_t ext = file.find(kShortcutExtension);
      if (ext == std::string::npos || ext == 0) continue;
      struct stat st {};
      const std::string full = platform::JoinPath(m_folder, file);
      // Judged without following the link: a symbolic link to a folder stays in, a real directory
      // is left out.
      if (lstat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      shortcuts.push_back(file);
    }
    closedir(dir);
  }
  // readdir gives no set order. Sorting also puts "a.lnk" before "a.lnk.bak", which both yield the
  // name "a", so the target of the former is tried first.
  std::sort(shortcuts.begin(), shortcuts.end());
  for (const std::string& file : shortcuts) {
    const std::string name = file.substr(0, file.find(kShortcutExtension));
    char target[MAX_PATH] = {};
    const bool read = appcore::GetShortcutTarget(platform::JoinPath(m_folder, file).c_str(), target) != 0;
    int index = IndexOf(name);
    if (index < 0) {
      m_items.push_back({name, {}, false});
      index = static_cast<int>(m_items.size()) - 1;
    }
    Favorite& fav = m_items[index];
    if (fav.target.empty() && read) fav.target = target;
    fav.available = !fav.target.empty() && m_isFolder(fav.target);
  }
}

bool CFavoriteStore::Save() const {
  std::vector<std::string> names;
  for (const Favorite& f : m_items) names.push_back(f.name);
  std::error_code ec;
  return platform::WriteFileAtomic(platform::JoinPath(m_folder, kFavoriteListFile), FormatFavoriteList(names), ec);
}

// Asks the disk again instead of relying on `available`, which dates from the last Reload.
UINT CFavoriteStore::CheckUsable(int index) const {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return kFavNoShortcutText;
  const Favorite& fav = m_items[index];
  if (!ShortcutExists(fav.name)) return kFavNoShortcutText;
  if (fav.target.empty() || !m_isFolder(fav.target)) return kFavNotFolderText;
  return 0;
}

UINT CFavoriteStore::Add(const std::string& name, const std::string& target) {
  if (!IsValidFavoriteName(name)) return kBadNameText;
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
  const std::string link = ShortcutPath(name);
  struct stat st {};
  // symlink does not replace an existing name, so the old entry has to go first; unlink takes away
  // the link and leaves its target alone.
  if (lstat(link.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || unlink(link.c_str()) != 0) return kFavAddFailedText;
  }
  if (symlink(target.c_str(), link.c_str()) != 0) return kFavAddFailedText;
  // Reload brings the new name into m_items, so Save has to come after it.
  Reload();
  Save();
  return 0;
}

UINT CFavoriteStore::Rename(int index, const std::string& newName) {
  if (!IsValidFavoriteName(newName)) return kBadNameText;
  if (index < 0 || index >= static_cast<int>(m_items.size())) return kFavRenameFailedText;
  if (newName == m_items[index].name) return 0;
  const std::string from = ShortcutPath(m_items[index].name);
  const std::string to = ShortcutPath(newName);
  if (!MoveFileExA(from.c_str(), to.c_str(), 0)) return kFavRenameFailedText;
  m_items[index].name = newName;
  Save();
  return 0;
}

UINT CFavoriteStore::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return 0;
  const std::string link = ShortcutPath(m_items[index].name);
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0 && unlink(link.c_str()) != 0) return kFavDeleteFailedText;
  // Dropped once the shortcut is gone; a name erased while its file stayed would return at the
  // next Reload.
  m_items.erase(m_items.begin() + index);
  Save();
  return 0;
}

bool CFavoriteStore::MoveTo(int from, int to, bool after) {
  const int n = static_cast<int>(m_items.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
  Favorite moved = std::move(m_items[from]);
  m_items.erase(m_items.begin() + from);
  // Erasing shifts the later items down by one. With A B C D, from 0 and to 2, `at` is 1 and gives
  // B A C D; with `after` it is 2 and gives B C A D.
  int at = to > from ? to - 1 : to;
  if (after) ++at;
  m_items.insert(m_items.begin() + at, std::move(moved));
  Save();
  return true;
}

}  // namespace browsertree
