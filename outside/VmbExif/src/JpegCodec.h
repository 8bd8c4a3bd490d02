#pragma once
// JPEG work done through TurboJPEG: sizes, thumbnails, bitmaps for display
// and lossless transforms.

#include <cstdint>
#include <string>

namespace vmbexif {

// Width and height from a JPEG's header.
bool JpegSize(const std::string& jpeg, int& width, int& height);

// A packed 24-bit bottom-up DIB of a JPEG, in a malloc() block; null on error.
void* JpegToDib(const std::string& jpeg);

// A JPEG thumbnail of the picture that fits `maxW` x `maxH`; empty on error.
std::string MakeThumbnail(const std::string& jpeg, int maxW = 160, int maxH = 120);

// Lossless transforms (TurboJPEG's operation numbers). The picture's other
// segments are copied. A picture whose size is not a whole number of blocks
// loses its partial edge blocks. Empty on error.
enum Op { kNone = 0, kHFlip, kVFlip, kTranspose, kTransverse, kRot90, kRot180, kRot270 };
std::string TransformJpeg(const std::string& jpeg, Op op);

// The operation that does `second` after `first`.
Op Compose(Op first, Op second);
// The operation that shows a picture stored with this EXIF orientation upright.
Op OpForOrientation(int orientation);

}  // namespace vmbexif
