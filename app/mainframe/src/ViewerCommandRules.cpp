/*
 * Decides which viewer commands suit the shown file and splits the result of an open dialog into
 * paths. The rules build on each other: CanTurn adds two conditions to CanEdit.
 */
#include "mainframe/ViewerCommandRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace viewerrules {

bool CanEdit(const ShownFile& f) { return f.present && !f.readOnly && f.image && !f.shortcut && !f.multiPage; }

bool CanTurn(const ShownFile& f, bool ready, bool writableFormat) { return ready && writableFormat && CanEdit(f); }

bool CanHandOver(const ShownFile& f) { return f.present; }

bool CanSetLayoutOptions(const ShownFile& f, std::string_view extension) {
  if (!f.present || !f.image || f.shortcut) return false;
  // The extension may come with or without its dot.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string ext(extension);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext != "kfo" && ext != "tpx" && ext != "kpx" && ext != "tpl";
}

// Several texts mean a folder followed by names: "/pics", "a.jpg", "b.jpg" give "/pics/a.jpg" and
// "/pics/b.jpg". A single text is already a whole path and is returned as it is.
std::vector<std::string> OpenedPaths(const char* result, size_t size) {
  std::vector<std::string> parts;
  if (!result) return parts;
  // Texts ended by a zero, up to the empty one; a text the buffer does not
  // end is left out.
  for (size_t at = 0; at < size && result[at] != '\0';) {
    const void* end = std::memchr(result + at, '\0', size - at);
    if (!end) break;
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - (result + at));
    parts.emplace_back(result + at, length);
    at += length + 1;
  }
  if (parts.size() < 2) return parts;
  std::string folder = parts.front();
  // back() needs a character, and the loop above stores no empty text.
  if (folder.back() != '/') folder += '/';
  std::vector<std::string> paths;
  for (size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

}  // namespace viewerrules
