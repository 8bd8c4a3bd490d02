#pragma once
// Buffers made over a packed DIB in the caller's memory.

#include <memory>

#include "Buffer.h"

namespace k32base {

// A buffer holding the DIB's pixels (see k32common::BufferBits for its depth).
// bitsPerPixel, width and height, when not 0, must agree with the DIB. The
// DIB's header is trusted for its own length: the memory is the caller's.
std::shared_ptr<Buffer> BufferFromPackedDib(const void* dib, int bitsPerPixel, int width,
                                            int height);

}  // namespace k32base
