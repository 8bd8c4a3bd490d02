// Feeds arbitrary bytes to the reader of the index of cached folders, alone
// and as the index file of a cache that then adds a folder and writes the
// index again. Every record taken must be usable (a six-digit entry number,
// a path that fits its field, no two records sharing an entry or a path),
// and what the cache writes must read back.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>

#include "FuzzFolder.h"
#include "browser/ThumbnailCache.h"

using namespace thumbcache;

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

void CheckRecords(const std::vector<CACHEFOLDERREC>& records) {
  std::set<int32_t> entries;
  std::set<std::string> paths;
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    if (r.entry < 0 || r.entry > kLargestEntry || r.path.empty() || r.path.size() >= kFolderPathBytes ||
        r.size < 0 || r.slot != static_cast<int32_t>(i) || !entries.insert(r.entry).second ||
        !paths.insert(r.path).second)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CACHEHEADER header;
  std::vector<CACHEFOLDERREC> records;
  if (ParseIndex(std::span<const uint8_t>(data, size), &header, &records)) {
    CheckRecords(records);
    auto copy = records;
    const auto encoded = EncodeIndex(copy);
    std::vector<CACHEFOLDERREC> again;
    if (!ParseIndex(encoded, &header, &again) || again.size() != records.size()) std::abort();
  }

  const auto& dir = FuzzWorkFolder("browser-cache-index-fuzz");
  WriteFuzzFile(dir / "vmcache.idx", data, size);
  {
    CThumbnailCache cache;
    if (cache.Open(dir.string(), 1, FALSE)) {
      CheckRecords(cache.Records());
      cache.OpenFolder("/fuzz/folder/", FALSE);
      cache.CloseFolder();
      std::vector<CACHEFOLDERREC> written;
      if (!cache.Records().empty() &&
          !ParseIndex(ReadAll(dir / "vmcache.idx"), &header, &written))
        std::abort();
      cache.ClearAll();
    }
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
  return 0;
}
