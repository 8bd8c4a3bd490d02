// Reads every tag named on its command line from one file through the EXIF
// library's read-write handle (kExifLoadFile, then each tag's value) and
// prints how many it found. The benchmark runs it as a process of its own;
// it links that library and nothing else of ours.
//   exif_tags_ours FILE IFD:TAG,IFD:TAG,...

#include <cstdio>
#include <cstdlib>

#include "kExifLib/kExifLib.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  EXIFHANDLE h = kExifLoadFile(argv[1]);
  if (!h) {
    std::printf("0\n");
    return 0;
  }
  int found = 0;
  for (char* p = argv[2]; *p;) {
    char* end = nullptr;
    const long ifd = std::strtol(p, &end, 10);
    if (*end != ':') break;
    const long tag = std::strtol(end + 1, &end, 10);
    EXIFTAGVALUE v{};
    if (kExifGetTag(h, static_cast<int>(tag), &v, static_cast<int>(ifd)) == 0) {
      ++found;
      std::free(v.data);
    }
    p = *end == ',' ? end + 1 : end;
  }
  kExifDestroy(h);
  std::printf("%d\n", found);
  return 0;
}
