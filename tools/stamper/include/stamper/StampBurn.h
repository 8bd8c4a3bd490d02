#pragma once
// Burning a rendered stamp into a picture: the text block's pixels copied
// into the picture's packed DIB at the stamp's place, keeping the picture's
// own depth (1, 4, 8 or 24 bits a pixel; palette pictures take the nearest
// entry of their palette). With a transparent background only the pixels
// close to the text colour are copied. Display-free.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stamper {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A rendered text block: width x height pixels, RGB, top row first.
struct TextBlock {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Channels closer than this to the text colour count as text on a
// transparent background (antialiased edges are left out).
constexpr int kTransparentThreshold = 20;

// How wide the text block is drawn: the measured width plus room for the
// slant of italic letters (0.4 of the height) or the overhang of upright ones
// (0.1), cut to the picture's width.
int TextBlockWidth(int measuredWidth, int fontHeight, bool italic, int pictureWidth);

// Copies `block` into the packed DIB `dib` with its top-left corner at (x, y)
// in picture pixels (top row 0): moved left when it would pass the right
// edge, rows below the picture's last row start at the bottom row, rows or
// columns outside the picture are not written. False when the DIB is not a
// plain one of 1, 4, 8 or 24 bits a pixel, or the block is empty.
bool BurnTextBlock(std::vector<uint8_t>& dib, const TextBlock& block, int x, int y, bool transparent,
                   Rgb textColor);

}  // namespace stamper
