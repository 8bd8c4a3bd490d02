/*
 * Gathers the recent folders that still exist and removes vanished ones from the list, keeping the
 * index in place after a removal so that no following entry is skipped.
 */
#include "browsertree/RecentFolders.h"

namespace browsertree {

std::vector<std::string> CollectRecentFolders(appcore::CRecentList& list,
                                              const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> shown;
  int removed = 0;
  for (int i = 0; i < list.GetShownCount() && removed <= list.GetSize();) {
    const std::string entry = list[i];
    if (entry.empty()) {
      ++i;
    } else if (!exists(entry)) {
      list.Remove(i);
      ++removed;
    } else {
      shown.push_back(entry);
      ++i;
    }
  }
  return shown;
}

}  // namespace browsertree
