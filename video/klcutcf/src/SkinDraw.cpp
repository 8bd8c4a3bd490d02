/*
 * Blends rows of three-byte pixels and works out which pieces of a skin image go where on a
 * button. MergeRow does the pixel arithmetic on its own. NineSliceBlits cuts a cell into a 3 by 3
 * grid and uses TileCells to repeat the middle and edge pieces, returning a list of copies without
 * drawing anything.
 */
#include "klcutcf/SkinDraw.h"

#include <algorithm>
#include <array>

namespace klcutcf {

void MergeRow(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int n, const MergeWeights* weights) {
  if (!dst || !src || n <= 0) return;
  const int w = weights ? weights->w : 1;
  const int d = weights && weights->d > 0 ? weights->d : 1;
  for (int i = 0; i < n; ++i, dst += 3, src += 3) {
    if (weights) {
      // White is the key colour of weighted merges.
      if (src[0] == 255 && src[1] == 255 && src[2] == 255) continue;
      for (int c = 0; c < 3; ++c) {
        if (mask) {
          const int m = mask[i];
          // The mask scales the weight w / d. With w 1, d 2 and mask 128, source 200 over 100
          // gives 63800 / 510 = 125; without a mask it would be 150.
          dst[c] = static_cast<uint8_t>((src[c] * w * m + dst[c] * (d * 255 - w * m)) / (d * 255));
        } else {
          dst[c] = static_cast<uint8_t>((src[c] * w + dst[c] * (d - w)) / d);
        }
      }
    } else if (mask) {
      const int m = mask[i];
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((dst[c] * (255 - m) + src[c] * m) / 255);
    } else {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
}

std::vector<TileRect> TileCells(const TileRect& area, int tileW, int tileH) {
  std::vector<TileRect> cells;
  if (area.width <= 0 || area.height <= 0 || tileW <= 0 || tileH <= 0) return cells;
  // Cells in the last column and row are cut to fit, so a width of 10 with tiles of 4 gives 4, 4
  // and 2.
  for (int y = area.y; y < area.y + area.height; y += tileH)
    for (int x = area.x; x < area.x + area.width; x += tileW)
      cells.push_back({x, y, std::min(tileW, area.x + area.width - x), std::min(tileH, area.y + area.height - y)});
  return cells;
}

std::vector<SliceBlit> NineSliceBlits(int cellW, int cellH, int w, int h) {
  std::vector<SliceBlit> blits;
  const int pw = cellW / 3;
  const int ph = cellH / 3;
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return blits;
  // Piece (col, row) tiled over an area of the button.
  auto tile = [&](int col, int row, const TileRect& area) {
    for (const TileRect& cell : TileCells(area, pw, ph))
      blits.push_back({{col * pw, row * ph, cell.width, cell.height}, cell});
  };
  // The middle covers the whole button and comes first, so the list must be painted in order for
  // edges and corners to end up on top. On a button narrower than two pieces the edge areas go
  // negative and TileCells returns nothing for them.
  tile(1, 1, {0, 0, w, h});
  tile(1, 0, {pw, 0, w - 2 * pw, ph});
  tile(1, 2, {pw, h - ph, w - 2 * pw, ph});
  tile(0, 1, {0, ph, pw, h - 2 * ph});
  tile(2, 1, {w - pw, ph, pw, h - 2 * ph});
  for (const auto& [col, row, x, y] : {std::array<int, 4>{0, 0, 0, 0}, std::array<int, 4>{2, 0, w - pw, 0},
                                       std::array<int, 4>{0, 2, 0, h - ph}, std::array<int, 4>{2, 2, w - pw, h - ph}})
    blits.push_back({{col * pw, row * ph, pw, ph}, {x, y, pw, ph}});
  return blits;
}

}  // namespace klcutcf
