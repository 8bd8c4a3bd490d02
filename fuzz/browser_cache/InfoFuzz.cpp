// Feeds arbitrary bytes to the cache as a folder's information file, beside
// a sound blob file: the items are read, every thumbnail they name is read,
// and one thumbnail is stored. Damage may drop items or blobs, never crash.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzFolder.h"
#include "browser/ThumbnailCache.h"

using namespace thumbcache;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = FuzzWorkFolder("browser-cache-info-fuzz");
  static const std::vector<uint8_t> blobFile = [] {
    std::vector<uint8_t> file = {'V', 'M', 'C', 0, 96, 0, 0, 0, 96, 0, 0, 0};
    std::vector<uint8_t> dib(3000);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> blob;
    CompressBlob(dib, &blob);
    file.insert(file.end(), blob.begin(), blob.end());
    file.insert(file.end(), blob.begin(), blob.end());
    return file;
  }();
  WriteFuzzFile(dir / "vm.inf", data, size);
  WriteFuzzFile(dir / "vm.cah", blobFile.data(), blobFile.size());

  CThumbnailCache cache;
  cache.Open("", -1, TRUE);
  if (cache.OpenFolder(dir.string(), TRUE)) {
    CBrowserItemArray items;
    if (cache.ReadFolderItems(items, TRUE)) {
      std::vector<uint8_t> dib;
      for (int32_t i = 0; i < items.GetSize() && i < 64; ++i) {
        const BROWSERITEM* item = items.GetItem(i);
        if (item->thumb.Held()) std::abort();  // thumbnails never come from the records
        if (item->nBlobOffset != -1) cache.ReadThumbnail(item->nBlobOffset, &dib);
      }
      if (items.GetSize() > 0) {
        BROWSERITEM* item = items.GetItem(0);
        SetBrowserItemThumb(item, std::vector<uint8_t>(100, 0x33));
        cache.StoreThumbnail(items, 0, 96, 96);
      }
    }
    cache.CloseFolder();
  }
  return 0;
}
