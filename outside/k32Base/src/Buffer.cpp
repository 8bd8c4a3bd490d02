#include "Buffer.h"

#include <new>

#include "PixelOps.h"
#include "platform/LastError.h"

namespace k32base {

std::shared_ptr<Buffer> Buffer::Create(int bitsPerPixel, int width, int height, DWORD kind) {
  if (!IsSupportedDepth(bitsPerPixel) || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t stride = RowBytes(bitsPerPixel, width);
  if (stride > kMaxBytes / static_cast<size_t>(height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Pixels data(static_cast<BYTE*>(std::calloc(stride * static_cast<size_t>(height), 1)));
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::shared_ptr<Buffer> buffer(new (std::nothrow)
                                     Buffer(bitsPerPixel, width, height, stride, std::move(data)));
  if (!buffer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  buffer->kind = kind;
  return buffer;
}

void Buffer::MarkWritten() {
  oneColor = false;
  if ((kind & ~BUF32_KIND_FILEMAPPED) == BUF32_KIND_ONECOLOR) kind &= BUF32_KIND_FILEMAPPED;
}

}  // namespace k32base
