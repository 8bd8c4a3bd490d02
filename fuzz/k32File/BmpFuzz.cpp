// Headers and rows of the BMP reader from arbitrary bytes held in memory:
// plain rows, bit fields and run-length (RLE8, RLE4) streams.

#include <cstring>

#include "BmpFormat.h"
#include "k32Base/k32Palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace k32file;
  BmpLayout layout;
  if (!ParseBmp({data, size}, size, layout)) return 0;
  // Keep the pictures small enough to decode many per second.
  if (static_cast<uint64_t>(layout.width) * layout.height > (uint64_t{1} << 22)) return 0;
  const ByteSource source = [&](uint64_t offset, size_t n, uint8_t* out) {
    if (offset > size || n > size - offset) return false;
    std::memcpy(out, data + offset, n);
    return true;
  };
  IMAGEFILEINFO info{};
  ReadJob job;
  job.info = &info;
  HBUF32 buffer = nullptr;
  KFREADRESULT result{};
  if (DecodeBmp(layout, source, job, &buffer, result)) buf32Free(buffer);
  if (result.hPalette) pal32Delete(result.hPalette);
  return 0;
}
