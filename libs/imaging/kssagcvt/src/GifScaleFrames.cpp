// Scaling every frame of an animation and its position to a new screen size.

#include <algorithm>

#include "GifReencode.h"
#include "k32Base/k32Image.h"
#include "kssagcvt/kssagcvt.h"

namespace gvt {
namespace {

// The product is formed before the division and the cast then drops the fraction, so positions and
// sizes never round up: 199 at 50 percent gives 99.5 and becomes 99.
int Scaled(int value, long double percent) {
  return static_cast<int>(static_cast<long double>(value) * percent / 100);
}

}  // namespace

bool ScaleGifFrames(GifSource& source, int width, int height, int method) {
  // A screen of no size cannot be scaled from, and a GIF holds sides of at
  // most 65,535 pixels.
  constexpr int kLargestSide = 65535;
  if (source.screen.nWidth <= 0 || source.screen.nHeight <= 0 || width <= 0 || height <= 0 ||
      width > kLargestSide || height > kLargestSide) {
    GifFail(kGifErrArguments, 123, 2);
    return false;
  }
  // Both factors must be taken before the screen takes its new size below, because they are
  // relative to the old one.
  const long double px = static_cast<long double>(width) * 100 / source.screen.nWidth;
  const long double py = static_cast<long double>(height) * 100 / source.screen.nHeight;
  source.screen.nWidth = width;
  source.screen.nHeight = height;
  for (GifFrame& f : source.frames) {
    // A side never falls below one pixel: 1 at 50 percent truncates to 0 and is raised to 1.
    int size[2] = {std::max(1, Scaled(f.width, px)), std::max(1, Scaled(f.height, py))};
    HBUF32 picture = nullptr;
    if (!buf32Alloc(&picture, 24, size[0], size[1], BUF32_KIND_STRIPS, nullptr)) {
      GifFail(kGifErrMemory, 123, 3);
      return false;
    }
    OwnedBuffer owned(picture);
    void* result = picture;
    // The slot already holds a buffer, so the resampler copies its result into it and `owned`
    // remains the owner.
    if (!gvtBufferResampleEx(size, f.picture.get(), &result, nullptr, nullptr, method))
      return false;
    f.picture = std::move(owned);
    if (f.mask) {
      HBUF32 mask = nullptr;
      if (!buf32Alloc(&mask, 8, size[0], size[1], BUF32_KIND_STRIPS, nullptr)) {
        GifFail(kGifErrMemory, 123, 4);
        return false;
      }
      OwnedBuffer ownedMask(mask);
      // The call can change the handle; a changed one means the scaled mask is not in the buffer
      // that `ownedMask` would hand to the frame.
      if (!k32BufferResample(size, f.mask.get(), &mask, nullptr) || mask != ownedMask.get()) {
        GifFail(kGifErrMemory, 123, 5);
        return false;
      }
      f.mask = std::move(ownedMask);
    }
    f.width = size[0];
    f.height = size[1];
    f.left = Scaled(f.left, px);
    f.top = Scaled(f.top, py);
  }
  return true;
}

}  // namespace gvt
