/*
 * Lists the files beneath a folder, depth first and in path order. Results are appended to the
 * caller's list, and the set of visited folders lasts for one call.
 */
#include "metadata/FileCollection.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace metadata {
namespace {

using Visited = std::set<std::pair<dev_t, ino_t>>;

void Collect(std::vector<std::string>& list, const std::string& folder, Visited& visited) {
  // A folder met twice (a bind mount of a folder inside itself) is walked
  // once.
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // A read error ends the loop, and the entries gathered so far are still used.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& e : entries) {
    std::error_code ignore;
    // A link to a folder is neither followed nor listed, while a link to a file is listed like a
    // file.
    if (e.is_directory(ignore) && !e.is_symlink(ignore)) {
      Collect(list, e.path().string(), visited);
    } else if (!e.is_directory(ignore)) {
      list.push_back(e.path().string());
    }
  }
}

}  // namespace

void CollectFilesRecursive(std::vector<std::string>& list, const std::string& folder) {
  Visited visited;
  Collect(list, folder, visited);
}

}  // namespace metadata
