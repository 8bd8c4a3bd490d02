#pragma once
// Colour neighbours for lossy LZW encoding: for every palette index, the
// other indices whose colour lies within the level's luma and chroma bounds,
// sorted by squared YUV distance. When a string cannot be extended by a
// pixel, the encoder may extend it by the nearest such neighbour instead.
// The transparent index is never traded, in either direction.

#include <cstdint>
#include <span>
#include <vector>

#include "GifTypes.h"

namespace gif {

class NeighbourTable {
 public:
  struct Pair {
    uint16_t index;
    int32_t distance;
  };

  // Clears everything and sets the thresholds of a lossy level (at 0 only
  // colours with the same truncated Y, U and V would be listed; the writer
  // encodes level 0 without a table, exactly).
  void Reset(int level);

  // Computes Y, U, V of a new palette (global or local).
  void SetColours(std::span<const Rgb> colours);
  // Rebuilds the lists of the first n colours. `strict` uses bounds that
  // exclude the thresholds themselves; `transparent` is -1 for none.
  void Build(int n, int transparent, bool strict);

  // The pixel to use instead of p: the nearest listed neighbour within the
  // distance limit for which `usable` is true, else p itself.
  template <class Usable>
  uint8_t Trade(uint8_t p, Usable&& usable) const {
    if (p >= listed_) return p;
    for (const Pair& pair : lists_[p]) {
      if (pair.distance > maxDistance_) break;
      if (usable(static_cast<uint8_t>(pair.index))) return static_cast<uint8_t>(pair.index);
    }
    return p;
  }

  const std::vector<Pair>& List(int i) const { return lists_[static_cast<size_t>(i)]; }
  int Listed() const { return listed_; }

 private:
  struct Yuv {
    int y = 0, u = 0, v = 0;
  };
  int ty_ = 0, tu_ = 0, tv_ = 0;
  int32_t maxDistance_ = 0;
  Yuv yuv_[256]{};
  std::vector<Pair> lists_[256];
  int listed_ = 0;
};

}  // namespace gif
