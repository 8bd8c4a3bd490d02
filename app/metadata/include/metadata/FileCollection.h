#pragma once
// Every file below a folder, for commands that work on a whole tree.

#include <string>
#include <vector>

namespace metadata {

// Appends the full path of every file (never a folder) in `folder` and in
// all folders below it; a sub-folder's files come where the sub-folder is
// met, depth first, entries in name order. A folder that cannot be read
// adds nothing. Links to folders are not followed, so a loop cannot hold it.
void CollectFilesRecursive(std::vector<std::string>& list, const std::string& folder);

}  // namespace metadata
