/*
 * Copies a rendered text block into a packed DIB, pixel by pixel, in whatever depth the DIB has.
 * BurnTextBlock checks header, depth, block and palette before it touches a pixel, then settles
 * the block's place once and walks its rows from the bottom up. Palette depths send each copied
 * colour through Nearest; 24-bit rows take it directly in blue, green, red order.
 */
#include "stamper/StampBurn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "platform/ui/Dib.h"

namespace stamper {

namespace {

int RoundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5 + 1e-6) : std::floor(v + 0.5 + 1e-6)); }

// Compares squared RGB distances, which order the same as real distances without a root. On a tie
// the lower index stays, and an empty palette would give 0, so the caller refuses that case first.
unsigned Nearest(const std::vector<RGBQUAD>& palette, Rgb c) {
  unsigned best = 0;
  long bestDistance = -1;
  for (unsigned i = 0; i < palette.size(); ++i) {
    const long dr = long(palette[i].rgbRed) - c.r, dg = long(palette[i].rgbGreen) - c.g,
               db = long(palette[i].rgbBlue) - c.b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

int TextBlockWidth(int measuredWidth, int fontHeight, bool italic, int pictureWidth) {
  // A measured width of 100 at height 30 becomes 112 for italic and 103 for upright text, before
  // the cut to the picture. The absolute value lets a negative font height count the same.
  const int extra = RoundHalfAway(std::abs(fontHeight) * (italic ? 0.4 : 0.1));
  return std::clamp(measuredWidth + extra, 0, std::max(0, pictureWidth));
}

bool BurnTextBlock(std::vector<uint8_t>& dib, const TextBlock& block, int x, int y, bool transparent,
                   Rgb textColor) {
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(dib, info)) return false;
  const int bits = info.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  if (block.width <= 0 || block.height <= 0 || block.rgb.size() < size_t(block.width) * size_t(block.height) * 3)
    return false;
  const int width = info.width, height = info.height;
  const int cx = std::min(block.width, width);
  // In a picture 400 wide, a block of 100 asked for at x 350 starts at 300.
  const int x0 = std::max(0, std::min(x, width - cx));
  const std::vector<RGBQUAD> palette = bits <= 8 ? platform::ui::DibPalette(dib, info) : std::vector<RGBQUAD>();
  if (bits <= 8 && palette.empty()) return false;
  // The block's bottom row lands this many rows above the picture's bottom.
  const int bottom = std::max(0, height - y - block.height);
  for (int k = 0; k < block.height; ++k) {
    const int fromBottom = bottom + k;
    // Rows above the picture's top are dropped here. At the other end, a block of 30 at y 80 in a
    // picture 100 high has its bottom offset raised from -10 to 0 and so covers rows 70 to 99.
    if (fromBottom >= height) break;
    const int pictureRow = height - 1 - fromBottom;  // top-down
    const int textRow = block.height - 1 - k;
    std::span<uint8_t> row = platform::ui::DibRow(std::span<uint8_t>(dib), info, pictureRow);
    for (int tx = 0; tx < cx; ++tx) {
      const Rgb c = block.At(tx, textRow);
      if (transparent && !(std::abs(int(c.r) - textColor.r) < kTransparentThreshold &&
                           std::abs(int(c.g) - textColor.g) < kTransparentThreshold &&
                           std::abs(int(c.b) - textColor.b) < kTransparentThreshold))
        continue;
      const int px = x0 + tx;
      if (px < 0 || px >= width) continue;
      switch (bits) {
        case 24:
          row[size_t(px) * 3] = c.b;
          row[size_t(px) * 3 + 1] = c.g;
          row[size_t(px) * 3 + 2] = c.r;
          break;
        case 8: row[size_t(px)] = uint8_t(Nearest(palette, c)); break;
        case 4: {
          uint8_t& byte = row[size_t(px) / 2];
          const unsigned index = Nearest(palette, c) & 0x0F;
          // Two pixels share a byte, the even column in the high half; the neighbour's half is
          // kept. Column 5 is the low half of byte 2.
          byte = (px % 2 == 0) ? uint8_t((byte & 0x0F) | (index << 4)) : uint8_t((byte & 0xF0) | index);
          break;
        }
        case 1: {
          uint8_t& byte = row[size_t(px) / 8];
          // The leftmost pixel is the highest bit: column 10 is bit 0x20 of byte 1.
          const uint8_t bit = uint8_t(0x80 >> (px % 8));
          byte = (Nearest(palette, c) & 1) ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
          break;
        }
        default: break;
      }
    }
  }
  return true;
}

}  // namespace stamper
