// Reads every tag of one file through the EXIF library's read-write handle
// (kExifLoadFile, the handle's list of its tags, then each tag's value) and
// prints each one, "IFD:TAG BYTES" a line. The benchmark runs it as a
// process of its own; it is linked static (see CMakeLists.txt). Started
// without a file it reads nothing: what the program's own start costs.
//   exif_tags_ours [FILE]

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kExifLib/kExifLib.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  EXIFHANDLE h = kExifLoadFile(argv[1]);
  if (!h) return 0;
  std::vector<EXIFTAGREF> tags(256);
  const int n = kExifListTags(h, tags.data(), static_cast<int>(tags.size()));
  if (n > static_cast<int>(tags.size())) {
    tags.resize(static_cast<size_t>(n));
    kExifListTags(h, tags.data(), n);
  }
  for (int i = 0; i < n; ++i) {
    EXIFTAGVALUE v{};
    const EXIFTAGREF t = tags[static_cast<size_t>(i)];
    if (kExifGetTag(h, t.tag, &v, t.ifd) == 0) {
      std::printf("%d:%d %lu\n", t.ifd, t.tag, static_cast<unsigned long>(KEXIF_TYPE_SIZE(v.type)) * v.count);
      std::free(v.data);
    }
  }
  kExifDestroy(h);
  return 0;
}
