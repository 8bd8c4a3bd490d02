#pragma once
// JPEG work done through TurboJPEG: sizes, thumbnails, bitmaps for display
// and lossless transforms.

#include <cstdint>
#include <string>

#include "kExifLib/Orientation.h"

namespace vmbexif {

// Width and height from a JPEG's header.
bool JpegSize(const std::string& jpeg, int& width, int& height);

// A packed 24-bit bottom-up DIB of a JPEG, in a malloc() block; null on error.
void* JpegToDib(const std::string& jpeg);

// A JPEG thumbnail of the picture that fits `maxW` x `maxH`; empty on error.
std::string MakeThumbnail(const std::string& jpeg, int maxW = 160, int maxH = 120);

// Turns (a Turn is TurboJPEG's operation number), losslessly, with the
// picture's other segments copied. A picture whose size is not a whole
// number of blocks would lose its partial edge blocks that way: it is turned
// whole instead, encoded again at `quality` (its own, as estimated from its
// tables; 90 when unknown) with its subsampling and its segments. Empty on
// error.
std::string TransformJpeg(const std::string& jpeg, kexif::Turn op, int quality);

// An embedded thumbnail turned whole: losslessly when its size allows,
// otherwise decoded, turned and encoded again (trimming edge blocks would
// cut a strip off it and change its shape). Empty on error.
std::string TurnThumbnail(const std::string& jpeg, kexif::Turn op);

}  // namespace vmbexif
