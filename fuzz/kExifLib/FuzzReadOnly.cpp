// Asks the read-only interface every question about arbitrary bytes.

#include <cstdint>
#include <cstdlib>

#include "FuzzFile.h"
#include "kExifLib/kExifLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile in(data, size, ".jpg");
  REXIFHANDLE h = kRExifBeginRead(in.Path());
  if (!h) return 0;
  EXIFTAGVALUE v{};
  for (int tag : {int{KEXIF_TAG_DATE_TIME}, int{KEXIF_TAG_MAKE}, int{KEXIF_TAG_MODEL}, int{KEXIF_TAG_IMAGE_DESCRIPTION},
                  int{KEXIF_TAG_DATE_TIME_ORIGINAL}, int{KEXIF_TAG_EXPOSURE_TIME}, int{KEXIF_TAG_USER_COMMENT},
                  int{KEXIF_TAG_COMPRESSION}})
    kRExifGetTag(h, tag, &v);
  kRExifIsThumbnailExist(h);
  EXIFBLOCK b{};
  kRExifGetThumbnailData(h, &b);
  // The block is reused, so until this call succeeds it may still hold what the thumbnail call
  // left; it is freed only on a result of 0.
  if (kRExifGetExifMarker(h, &b) == 0) std::free(b.data);
  EXIFITEMLIST* list = nullptr;
  if (kRExifGetTIFExifData(h, &list) == 0) {
    // Freed from the inside out, since each layer holds the only pointers to the next: an item's
    // data, the item, the pointer array, then the list.
    for (int i = 0; i < list->count; ++i) {
      std::free(list->items[i]->data);
      std::free(list->items[i]);
    }
    std::free(list->items);
    std::free(list);
  }
  kRExifIsAudioExist(h);
  FuzzFile out(nullptr, 0, ".wav");
  kRExifGetAudioFile(h, out.Path());
  kRExifEndRead(h);
  return 0;
}
