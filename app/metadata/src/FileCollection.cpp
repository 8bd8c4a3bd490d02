#include "metadata/FileCollection.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace metadata {

void CollectFilesRecursive(std::vector<std::string>& list, const std::string& folder) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& e : entries) {
    std::error_code ignore;
    if (e.is_directory(ignore) && !e.is_symlink(ignore)) {
      CollectFilesRecursive(list, e.path().string());
    } else if (!e.is_directory(ignore)) {
      list.push_back(e.path().string());
    }
  }
}

}  // namespace metadata
