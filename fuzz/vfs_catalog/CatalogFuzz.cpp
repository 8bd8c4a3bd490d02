// Feeds arbitrary bytes to the disc catalog as its data file, twice: once as
// a file to open, which must be refused unless it is a sound tree and must
// stay one through additions and deletions, and once written over the file
// of a catalog that is already open, as another running copy could, where
// every operation must stay inside the file and end.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/KnownFolders.h"
#include "vfs/VfsCatalogFile.h"

namespace fs = std::filesystem;

namespace {

const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    fs::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = fs::temp_directory_path();
    const fs::path dir = root / ("vfs-catalog-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return folder;
}

void WriteInput(const fs::path& file, const uint8_t* data, size_t size) {
  // Rewritten in place, so that a catalog holding the file open sees it.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if ((size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) || ftruncate(fd, static_cast<off_t>(size)) != 0)
    std::abort();
  close(fd);
}

// Walks every chain it can reach through the public operations, bounded by
// the node count the catalog reports, then changes the tree. A raw move
// (which overwrites its target) only on a file that is damaged anyway.
void Exercise(CVfsCatalogFile& cat, bool damaged) {
  int found = 0;
  const int count = cat.GetNodeCount();
  int index = cat.FindNode("", -1, &found);
  for (int steps = 0; index != -1 && steps <= count; ++steps) {
    const std::string path = cat.GetNodePath(index);
    cat.FindNode(path, -1, &found);
    for (int c = cat.GetFirstChild(index), n = 0; c != -1 && n <= count; c = cat.GetNextSibling(c), ++n)
      cat.GetNodePath(c);
    index = cat.GetNextSibling(index);
  }
  std::vector<std::string> names;
  cat.ListSiblings("", &names);
  std::vector<uint8_t> side;
  if (!names.empty()) cat.ReadSideFile(names.front(), &side);
  cat.AddNode("Fuzz\\Folder");
  cat.AddNode("Fuzz");
  cat.AddNode("Fuzz\\Folder");
  cat.FindFreeSideNumber();
  if (!names.empty()) cat.DeleteNodeByPath(names.front());
  cat.DeleteNode(count / 2, nullptr);
  if (damaged) cat.MoveNode(count - 1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = WorkFolder() / "CD.data";
  std::error_code ec;
  fs::remove(file, ec);
  WriteInput(file, data, size);
  {
    CVfsCatalogFile cat;
    if (cat.Open(file.string())) {
      Exercise(cat, false);
      cat.Close();
      CVfsCatalogFile again;
      if (!again.Open(file.string())) std::abort();  // our own changes left it damaged
    }
  }
  // The same bytes written under a catalog that is open.
  fs::remove(file, ec);
  CVfsCatalogFile cat;
  if (!cat.Open(file.string()) || !cat.AddNode("Disc") || !cat.AddNode("Disc\\Sub")) std::abort();
  WriteInput(file, data, size);
  Exercise(cat, true);
  cat.Close();
  for (const auto& entry : fs::directory_iterator(WorkFolder(), ec)) fs::remove(entry.path(), ec);
  return 0;
}
