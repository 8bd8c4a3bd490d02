// Prints the date taken (DateTimeOriginal) of each file named on the command
// line, one line each ("-" when there is none), through the EXIF library's
// read-only interface. The benchmark runs it as a process of its own; it is
// linked static with that library and nothing else of ours. Started
// without a file it reads nothing: what the program's own start costs.

#include <cstdio>
#include <cstring>

#include "kExifLib/kExifLib.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    REXIFHANDLE h = kRExifBeginRead(argv[i]);
    EXIFTAGVALUE v{};
    if (h && kRExifGetTag(h, KEXIF_TAG_DATE_TIME_ORIGINAL, &v) == 0 && v.count > 0)
      std::printf("%s\n", static_cast<const char*>(v.data));
    else
      std::printf("-\n");
    kRExifEndRead(h);
  }
  return 0;
}
