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
  for (int tag : {271, 306, 513, 36867, 33434, 2, 40965})
    if (kExifGetTag(h, tag, &v, 0) == 0 && v.data) {
      std::free(v.data);
      v.data = nullptr;
    }
  EXIFBLOCK b{};
  if (kExifGetThumbnailData(h, &b) == 0) std::free(b.data);
  kExifIsAudioExist(h);
  const char make[] = "Fuzz";
  EXIFTAGVALUE set{2, 5, const_cast<char*>(make)};
  kExifSetTag(h, 271, &set, 0);
  kExifDelTag(h, 306, 0);
  FuzzFile out(nullptr, 0, ".out");
  kExifSaveFile(h, out.Path());
  kExifDestroy(h);
  return 0;
}
