// Feeds arbitrary bytes to the zip archive cache as an archive: it is listed,
// every entry name is checked, and up to a few entries are extracted. Nothing
// may ever be written outside the fuzzer's own folder, and every entry the
// cache lists must have a name that stays inside its folder.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/KnownFolders.h"
#include "vfs/ZipArchiveCache.h"
#include "vfs/ZipLib.h"

namespace fs = std::filesystem;

namespace {

const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    fs::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = fs::temp_directory_path();
    const fs::path dir = root / ("vfs-zip-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir / "out");
    return dir;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IsSafeZipEntryName(std::string_view(reinterpret_cast<const char*>(data), size));

  const fs::path archivePath = WorkFolder() / "input.zip";
  if (FILE* f = std::fopen(archivePath.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CZipArchiveCache cache;
  ZIPARCHIVE* archive = cache.OpenArchive(archivePath.string(), 1, 0);
  if (archive) {
    int extracted = 0;
    for (const ZIPENTRY& e : archive->entries) {
      if (!IsSafeZipEntryName(e.name)) std::abort();
      // Look-ups read '\\' as '/', so a name that holds one is found only
      // under that spelling.
      if (e.name.find('\\') == std::string::npos && cache.FindEntry(archive, e.name) == nullptr) std::abort();
      if (e.IsFolder() || extracted++ >= 4) continue;
      cache.ExtractEntry(archive, e.name, (WorkFolder() / "out" / "x").string(), 1);
    }
    // Grouped for a listing, every folder comes before what lies in it.
    std::vector<ZIPENTRY> grouped = archive->entries;
    CZipArchiveCache::GroupEntries(grouped);
    std::set<std::string> folders;
    for (const ZIPENTRY& e : grouped) {
      const size_t end = e.IsFolder() ? e.name.size() - 1 : e.name.size();
      const size_t slash = e.name.rfind('/', end == 0 ? 0 : end - 1);
      if (slash != std::string::npos && slash < end && !folders.count(e.name.substr(0, slash + 1))) std::abort();
      if (e.IsFolder()) folders.insert(e.name);
    }
    cache.CloseArchive(archivePath.string());
  }
  std::error_code ec;
  fs::remove_all(WorkFolder() / "out", ec);
  fs::create_directories(WorkFolder() / "out", ec);
  return 0;
}
