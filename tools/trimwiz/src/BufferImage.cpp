/*
 * Converts a picture buffer to a packed DIB whose length is worked out from its own header, and
 * from there to a display image.
 */
#include "BufferImage.h"

#include <cstdlib>
#include <cstring>

#include "k32Cvt/k32Cvt.h"
#include "platform/ui/DibImage.h"

namespace trimwiz {

bool BufferToDib(HBUF32 buffer, std::vector<uint8_t>& packed) {
  packed.clear();
  HGLOBAL dib = nullptr;
  if (!buffer || !cvt32BufToDIB(buffer, &dib, nullptr) || !dib) return false;
  const auto* bytes = static_cast<const uint8_t*>(dib);
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t colours = 0;
  std::memcpy(&width, bytes + 4, 4);
  std::memcpy(&height, bytes + 8, 4);
  std::memcpy(&bits, bytes + 14, 2);
  std::memcpy(&colours, bytes + 32, 4);
  // A zero count at 8 bits or fewer means a full palette: 4 bits give 16 entries.
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, stored in 16 bytes.
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  const size_t length = 40 + size_t(colours) * 4 + stride * size_t(std::abs(height));
  packed.assign(bytes, bytes + length);
  free(dib);
  return true;
}

wxImage BufferToImage(HBUF32 buffer) {
  std::vector<uint8_t> packed;
  if (!BufferToDib(buffer, packed)) return {};
  return platform::ui::DibToImage(packed);
}

}  // namespace trimwiz
