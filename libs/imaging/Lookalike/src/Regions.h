#pragma once
// Method 2's region records as numbers, shared by matching and combining.

#include <array>
#include <cstdint>

#include "Records.h"

namespace lookalike {

struct Region {
  std::array<int, kRegionBins> weights{};
  std::array<int, kRegionBins> bins{};
  int size = 0;
  std::array<int, 3> color{};
  int column = 0;
  int row = 0;
};
using RegionSet = std::array<Region, kRegions>;

RegionSet LoadRegions(const uint8_t* feature);

// Colour bin of a pixel's three bytes, 0 to 479.
inline int RegionColorBin(int a, int b, int c) {
  return ((a + c - 2 * b + 512) >> 7) + 8 * ((a - c + 256) >> 7) + 64 * (((a + b + c) / 3) >> 5);
}

}  // namespace lookalike
