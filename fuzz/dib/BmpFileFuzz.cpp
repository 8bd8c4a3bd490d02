// Feeds arbitrary bytes to the .bmp reader as a whole file (plain and
// run-length rows, core and long headers). A file it accepts
// gives a packed DIB that the DIB reader accepts and that writes back into a
// file giving the same DIB.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/ui/Dib.h"

using namespace platform::ui;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Run-length files declare large pictures in a few bytes; keep them small
  // enough to decode many per second.
  BmpFileInfo parsed;
  if (ParseBmpFile(std::span(data, size), size, parsed) &&
      uint64_t(parsed.dib.width) * uint64_t(parsed.dib.height) > (uint64_t{1} << 22))
    return 0;
  std::vector<uint8_t> packed;
  if (!PackedDibFromFile(std::span(data, size), packed)) return 0;
  DibInfo info;
  if (!ParseDibHeader(packed, info)) std::abort();
  if (info.totalSize != packed.size()) std::abort();
  DibPixels pixels;
  if (!DecodePackedDib(packed, pixels)) std::abort();
  std::vector<uint8_t> file, again;
  if (!FileFromPackedDib(packed, file)) std::abort();
  if (!PackedDibFromFile(file, again) || again != packed) std::abort();
  return 0;
}
