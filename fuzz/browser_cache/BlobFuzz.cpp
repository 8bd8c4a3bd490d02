// Feeds arbitrary bytes to the thumbnail blob decoder as a blob file, with
// the blob at the place the first bytes name and at the first possible
// place. A decoded thumbnail always has the size its blob states.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "browser/ThumbnailCache.h"
#include "platform/ByteOrder.h"

using namespace thumbcache;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [&](uint64_t offset, void* buffer, size_t n) {
    if (offset > size || size - offset < n) return false;
    std::memcpy(buffer, data + offset, n);
    return true;
  };
  std::vector<uint8_t> dib;
  for (uint64_t offset : {uint64_t{kBlobFileHeaderSize},
                          uint64_t{size >= 4 ? platform::LoadLE32(data) : 0u}}) {
    if (DecodeBlob(read, size, offset, &dib)) {
      if (dib.empty() || dib.size() > kMaxThumbnailBytes ||
          dib.size() != platform::LoadLE32(data + offset + 8))
        std::abort();
    } else if (!dib.empty()) {
      std::abort();
    }
  }
  return 0;
}
