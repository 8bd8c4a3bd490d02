#pragma once
// Turning a 24-bit picture into the pixels a view shows: a part of the
// picture at a whole-number zoom (reduced by averaging, enlarged by
// repeating pixels) or the whole picture fitted to a size, and the screen
// gamma applied to the result.

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace inview {

struct PictureBits {
  const uint8_t* data = nullptr;  // rows top first, width x 3 bytes each
  int width = 0;
  int height = 0;
};

// The displayed pixels `area` (in displayed coordinates: the picture times
// the factor for mode 1, divided by it, rounding up, for mode 2) as RGB rows
// of the area's width. Empty when the area lies outside the picture.
std::vector<uint8_t> RenderZoomed(const PictureBits& pic, int mode, int factor, const RECT& area);

// The whole picture at `width` x `height`: box averages when reducing,
// bilinear when enlarging. Only the target rows [firstRow, lastRow) are
// made (lastRow -1: to the bottom).
std::vector<uint8_t> RenderFitted(const PictureBits& pic, int width, int height, int firstRow = 0,
                                  int lastRow = -1);

// The displayed pixels `area` at a whole-number zoom (as RenderZoomed) taken
// from a preview that holds every `step`-th pixel of the picture, nearest
// pixel; rows at or below `rows` picture rows are left out (the result
// then has fewer rows). `rowsOut` receives how many rows were made.
std::vector<uint8_t> RenderFromPreview(const PictureBits& preview, int step, int pictureWidth,
                                       int pictureRows, int mode, int factor, const RECT& area,
                                       int* rowsOut);

// RenderFitted with the rows shared among the processor's cores when they
// are many (the full-quality picture of a large file, or the rows that a
// reading left to fit); few rows are made on the calling thread.
std::vector<uint8_t> RenderFittedParallel(const PictureBits& pic, int width, int height, int firstRow = 0,
                                          int lastRow = -1);

// Applies the screen gamma (hundredths; 180 leaves the colours as they are).
// Also matches the colours to the monitor (k32Base's colour procedure).
void ApplyScreenGamma(std::vector<uint8_t>& rgb, int gamma);

}  // namespace inview
