#pragma once
// The recent folders page's list: the shown entries of the recent paths,
// with the entries whose folders are gone taken out of the list.

#include <functional>
#include <string>
#include <vector>

#include "appcore/RecentList.h"

namespace browsertree {

// The entries to show, in order. An empty entry is skipped; an entry for
// which `exists` is false is removed from `list`, and the entry that moves
// into its place is looked at next.
std::vector<std::string> CollectRecentFolders(appcore::CRecentList& list,
                                              const std::function<bool(const std::string&)>& exists);

}  // namespace browsertree
