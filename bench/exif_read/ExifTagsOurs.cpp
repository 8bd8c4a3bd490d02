// Reads every tag named on its command line from one file through the EXIF
// library's read-write handle (kExifLoadFile, then each tag's value) and
// prints each one found, "IFD:TAG BYTES" a line. The benchmark runs it as a
// process of its own; it is linked static (see CMakeLists.txt).
//   exif_tags_ours FILE IFD:TAG,IFD:TAG,...

#include <cstdio>
#include <cstdlib>

#include "kExifLib/kExifLib.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  EXIFHANDLE h = kExifLoadFile(argv[1]);
  if (!h) return 0;
  for (char* p = argv[2]; *p;) {
    char* end = nullptr;
    const long ifd = std::strtol(p, &end, 10);
    if (*end != ':') break;
    const long tag = std::strtol(end + 1, &end, 10);
    EXIFTAGVALUE v{};
    if (kExifGetTag(h, static_cast<int>(tag), &v, static_cast<int>(ifd)) == 0) {
      std::printf("%ld:%ld %lu\n", ifd, tag, static_cast<unsigned long>(KEXIF_TYPE_SIZE(v.type)) * v.count);
      std::free(v.data);
    }
    p = *end == ',' ? end + 1 : end;
  }
  kExifDestroy(h);
  return 0;
}
