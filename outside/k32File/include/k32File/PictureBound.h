#pragma once
// How much memory reading one picture may take. A file of a few kilobytes
// may claim 30000 x 30000 pixels (2.6 GB at 24 bits) and a folder from
// anyone may hold many: every reader refuses a picture past this bound with
// ERROR_NOT_ENOUGH_MEMORY before it takes anything that size, and callers
// that make a picture of a file's claimed size check it the same way.

#include <cstdint>

namespace k32file {

// The bytes of one whole picture: its buffer, or what a reader keeps of the
// whole picture beside it (libjpeg's coefficient arrays, libtiff's RGBA
// raster). 512 MiB holds 178 megapixels at 24 bits, 89 at 48. A reduced
// read of a JPEG picture is decoded at the scale its box asks for, and only
// that must fit.
constexpr uint64_t kMostPictureBytes = uint64_t{512} << 20;

// Whether a picture of `width` x `height` at `bits` bits a pixel fits.
constexpr bool PictureFits(int64_t width, int64_t height, int bits) {
  if (width <= 0 || height <= 0 || bits <= 0 || width > (int64_t{1} << 31) || height > (int64_t{1} << 31))
    return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 7) / 8;
  return rowBytes * static_cast<uint64_t>(height) <= kMostPictureBytes;
}

}  // namespace k32file
