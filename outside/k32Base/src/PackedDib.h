#pragma once
// Stand-in until the packed DIB reader is shared with the conversion library.
#include <memory>
#include "Buffer.h"
namespace k32base {
std::shared_ptr<Buffer> BufferFromPackedDib(const void* dib, int bitsPerPixel, int width, int height);
}
