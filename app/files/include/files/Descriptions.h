#pragma once
// Descriptions and ranks follow their files: the folder stores of the
// description library are updated entry by entry after a copy or move.

#include <string>

#include "platform/WinTypes.h"

namespace files {

// Gives `target` the description and rank that `source` has in its folder's
// store (adding or overwriting the target's entry, in the target folder's
// store). Nothing happens when the paths are equal or the source has no
// entry. FALSE when a store could not be written.
BOOL CarryDescriptions(const std::string& source, const std::string& target);

// Whether the folder holds a description or rank store at all (its files'
// names compared without letter case). One look at the folder.
bool FolderHasDescriptions(const std::string& folder);

// Removes the path's entry from its folder's store and saves the store.
BOOL RemoveDescription(const std::string& path);

}  // namespace files
