// A second process for the thumbnail cache's tests: fills one cache folder
// with the thumbnails of some folders, as a running copy of the program
// would, while the test or another filler works on the same cache.
//
//   vmb_cache_filler fill  CACHE COUNT READY GO FOLDER...
//     opens the cache, makes the file READY, waits for the file GO, then
//     stores COUNT thumbnails in each FOLDER's entry and ends.
//   vmb_cache_filler churn CACHE COUNT READY FOLDER...
//     opens the cache, makes READY, then stores, replaces and drops the
//     thumbnails of the folders round after round until it is killed.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CacheFillerContent.h"
#include "browser/BrowserItemArray.h"
#include "browser/ThumbnailCache.h"

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

int32_t FindOrAdd(CBrowserItemArray& items, const std::string& name) {
  for (int32_t i = 0; i < items.GetSize(); ++i) {
    if (name == items.GetItem(i)->szName) return i;
  }
  BROWSERITEM item;
  InitBrowserItem(&item);
  std::snprintf(item.szName, sizeof(item.szName), "%s", name.c_str());
  item.nKind = BI_KIND_IMAGE;
  return items.AddItem(std::move(item)) - 1;
}

void SetThumb(BROWSERITEM* item, const std::vector<uint8_t>& dib) {
  SetBrowserItemThumb(item, dib);
}

void FreeThumbs(CBrowserItemArray& items) {
  for (int32_t i = 0; i < items.GetSize(); ++i) items.GetItem(i)->thumb.Release();
}

// One visit of a folder: its records are read back, then thumbnails are
// stored (and in churn rounds some dropped, as the loader drops the
// thumbnails of changed files).
bool Visit(CThumbnailCache& cache, const std::string& folder, int count, uint32_t round, bool churn) {
  if (!cache.OpenFolder(folder, FALSE)) return false;
  CBrowserItemArray items;
  if (!cache.ReadFolderItems(items, TRUE)) items.RemoveAll();
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const std::string name = cachefiller::FileName(i);
    const int32_t index = FindOrAdd(items, name);
    if (index < 0) return false;
    BROWSERITEM* item = items.GetItem(index);
    if (churn && (cachefiller::Hash(name) + round) % 4 == 0) {
      item->nBlobOffset = -1;
      cache.DropThumbnail(item, TRUE);
      continue;
    }
    SetThumb(item, cachefiller::Thumbnail(folder, name, round));
    if (!cache.StoreThumbnail(items, index, 80, 80)) ok = false;
  }
  FreeThumbs(items);
  cache.CloseFolder();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  const std::string mode = argv[1];
  const std::string cacheFolder = argv[2];
  const int count = std::atoi(argv[3]);
  const std::string ready = argv[4];
  const bool churn = mode == "churn";
  const int first = churn ? 5 : 6;
  if (argc <= first) return 2;
  std::vector<std::string> folders(argv + first, argv + argc);

  CThumbnailCache cache;
  if (!cache.Open(cacheFolder, -1, FALSE)) return 3;
  std::ofstream(ready).put('1');
  if (!churn) {
    const std::string go = argv[5];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!Exists(go)) {
      if (std::chrono::steady_clock::now() > deadline) return 4;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (const auto& folder : folders) {
      if (!Visit(cache, folder, count, 0, false)) return 5;
    }
    cache.Close();
    return 0;
  }
  for (uint32_t round = 1;; ++round) {
    for (const auto& folder : folders) Visit(cache, folder, count, round, true);
  }
}
