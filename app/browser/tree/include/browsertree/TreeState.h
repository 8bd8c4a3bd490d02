#pragma once
// The folder tree's state kept between runs: section "Folder" of the
// settings store, string values named "0", "1", ...: "[VMDirectory Tree]",
// the root's path, the paths from the top down to the saved item, and
// "[VMDirectory Tree End]". Values beyond the end marker that a deeper
// state left behind stay where they are; readers stop at the marker.

#include <string>
#include <vector>

namespace browsertree {

constexpr char kTreeStateSection[] = "Folder";
constexpr char kTreeStateBegin[] = "[VMDirectory Tree]";
constexpr char kTreeStateEnd[] = "[VMDirectory Tree End]";

// Writes the root's path and the chain below it.
void SaveTreeState(const std::string& rootPath, const std::vector<std::string>& chain);
// The chain below the root; false when no state is saved (value 0 missing
// or different).
bool LoadTreeState(std::vector<std::string>& chain);

}  // namespace browsertree
