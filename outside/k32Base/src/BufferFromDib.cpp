/*
 * Builds a buffer from a packed DIB: the header is read into a layout, the caller's expected depth
 * and size are checked against it, and then the rows and the colour table are copied into a new
 * plain buffer.
 */
#include "BufferFromDib.h"

#include "k32common/PackedDib.h"
#include "platform/LastError.h"

namespace k32base {

std::shared_ptr<Buffer> BufferFromPackedDib(const void* dib, int bitsPerPixel, int width,
                                            int height) {
  const auto* bytes = static_cast<const BYTE*>(dib);
  k32common::DibInfo layout;
  // The memory is the caller's: its header gives its length.
  const auto packed = k32common::ReadLayout(bytes, layout);
  if (packed.empty()) return nullptr;
  const int bits = k32common::BufferBits(layout);
  // A 0 leaves that value unchecked: (0, 640, 0) accepts a DIB of whatever depth and height, as
  // long as it is 640 wide.
  if ((bitsPerPixel && bitsPerPixel != bits) || (width && width != layout.width) ||
      (height && height != layout.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto buffer = Buffer::Create(bits, layout.width, layout.height, BUF32_KIND_PLAIN);
  if (!buffer) return nullptr;
  for (int y = 0; y < layout.height; ++y) k32common::ReadRow(packed, layout, y, buffer->Row(y));
  auto colours = k32common::ReadColours(packed, layout);
  if (!colours.empty())
    buffer->colours = std::make_shared<const std::vector<COLORREF>>(std::move(colours));
  return buffer;
}

}  // namespace k32base
