// Loads arbitrary bytes as a JPEG or TIFF file through the read-write
// interface and exercises what a caller does with the handle.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FuzzFile.h"
#include "kExifLib/kExifLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile in(data, size, ".jpg");
  EXIFHANDLE h = kExifLoadFile(in.Path());
  if (!h) return 0;
  EXIFTAGVALUE v{};
  for (int tag : {int{KEXIF_TAG_MAKE}, int{KEXIF_TAG_DATE_TIME}, int{KEXIF_TAG_JPEG_IF_OFFSET},
                  int{KEXIF_TAG_DATE_TIME_ORIGINAL}, int{KEXIF_TAG_EXPOSURE_TIME}, int{KEXIF_TAG_GPS_LATITUDE},
                  int{KEXIF_TAG_INTEROP_IFD}, int{KEXIF_TAG_MAKER_NOTE}})
    if (kExifGetTag(h, tag, &v, 0) == 0 && v.data) {
      // The caller owns the returned data. Clearing the pointer keeps the check for the next tag
      // from seeing freed memory.
      std::free(v.data);
      v.data = nullptr;
    }
  EXIFBLOCK b{};
  if (kExifGetThumbnailData(h, &b) == 0) std::free(b.data);
  kExifIsAudioExist(h);
  const char make[] = "Fuzz";
  // The count of 5 is the four letters of the text plus its terminating zero.
  EXIFTAGVALUE set{KEXIF_TYPE_ASCII, 5, const_cast<char*>(make)};
  kExifSetTag(h, KEXIF_TAG_MAKE, &set, 0);
  kExifSetTag(h, KEXIF_TAG_DATE_TIME_ORIGINAL, &set, 0);
  kExifDelTag(h, KEXIF_TAG_DATE_TIME, 0);
  kExifDelTag(h, KEXIF_TAG_GPS_LATITUDE_REF, 0);
  // Null data leaves the file empty: it only reserves a unique path for the save, and the
  // destructor removes whatever was saved there.
  FuzzFile out(nullptr, 0, ".out");
  kExifSaveFile(h, out.Path());
  kExifDestroy(h);
  return 0;
}
