#pragma once
// Finding and finishing a folder's side files. A folder copied from Windows
// may hold "KEYWORD.BAS": the files are looked up without letter case, and an
// existing file is replaced under the name it already has.

#include <filesystem>
#include <string>

namespace vmbdesc {

// The path of `name` in `folder`: an existing file whose name matches without
// case (an exact match first), else the folder followed by `name`.
std::filesystem::path SideFilePath(const std::string& folder, const char* name);

// Leaves the file as the system keeps its side files: writable by its owner.
// (Hidden is a matter of the name on this system; the browser skips both
// names.) Returns false when the permissions could not be changed.
bool FinishSideFile(const std::filesystem::path& file);

}  // namespace vmbdesc
