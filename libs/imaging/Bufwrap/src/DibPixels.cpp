/*
 * Reads header fields of packed DIBs by byte offset and rewrites the pixels of one DIB into the
 * rows of another. ConvertDibPixels measures the source with DibTotalBytes, has the platform
 * decoder turn it into RGBA, then stores that in the target's byte order and stride.
 */
#include "DibPixels.h"

#include <cstdlib>
#include <span>

#include "platform/ByteOrder.h"
#include "platform/ui/Dib.h"

namespace bufwrap {

int DibWidth(const BYTE* dib) { return static_cast<int32_t>(platform::LoadLE32(dib + 4)); }
int DibHeight(const BYTE* dib) { return static_cast<int32_t>(platform::LoadLE32(dib + 8)); }
int DibBits(const BYTE* dib) { return platform::LoadLE16(dib + 14); }
DWORD DibColoursUsed(const BYTE* dib) { return platform::LoadLE32(dib + 32); }

size_t DibTableBytes(const BYTE* dib) {
  if (DibBits(dib) > 8) return 0;
  const DWORD used = DibColoursUsed(dib);
  return used ? size_t(used) * 4 : 1024;
}

size_t DibStride(int width, int bits) {
  // Rounds up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16 bytes.
  return ((size_t(width) * size_t(bits) + 31) / 32) * 4;
}

size_t DibTotalBytes(const BYTE* dib) {
  size_t length = 0;
  if (!platform::ui::PackedDibLength(dib, length)) return 0;
  return length;
}

bool ConvertDibPixels(const BYTE* source, BYTE* target) {
  const size_t sourceBytes = DibTotalBytes(source);
  if (!sourceBytes) return false;
  platform::ui::DibPixels pixels;
  if (!platform::ui::DecodePackedDib({source, sourceBytes}, pixels)) return false;
  const int bits = DibBits(target);
  const int width = DibWidth(target);
  const int height = std::abs(DibHeight(target));
  // Checked before the first write, so a refusal leaves the target untouched.
  if ((bits != 24 && bits != 32) || width != pixels.width || height != pixels.height) return false;
  const size_t bytes = size_t(bits / 8);
  const size_t stride = DibStride(width, bits);
  // At 24 and 32 bits no colour table lies between header and rows.
  BYTE* rows = target + kDibHeaderSize;
  for (int y = 0; y < height; ++y) {
    // DIB rows run bottom up; the decoded pixels top down.
    BYTE* out = rows + size_t(height - 1 - y) * stride;
    const uint8_t* in = pixels.rgba.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; ++x, out += bytes, in += 4) {
      // RGBA becomes blue, green, red; padding bytes at the row end are not written.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (bytes == 4) out[3] = in[3];
    }
  }
  return true;
}

}  // namespace bufwrap
