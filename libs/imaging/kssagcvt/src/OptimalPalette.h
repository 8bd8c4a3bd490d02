#pragma once
// One palette for the opaque pixels of several 24-bit pictures, and the
// mapping of pixels to its nearest entries. Pictures with no more distinct
// colours than the palette holds keep every colour exactly; others get a
// median-cut palette of the colours' population.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/WinTypes.h"

namespace gvt {

using Rgb = std::array<BYTE, 3>;

class PaletteBuilder {
 public:
  // Adds `pixels` 24-bit pixels; a pixel whose mask byte is 0 is left out
  // (mask null: every pixel counts).
  void Add(const BYTE* rgb, const BYTE* mask, size_t pixels);
  // At most `count` colours (1 to 256), sorted.
  std::vector<Rgb> Build(int count) const;

 private:
  static constexpr int kBits = 5;
  static constexpr size_t kBins = size_t{1} << (3 * kBits);
  struct Bin {
    uint64_t n = 0, r = 0, g = 0, b = 0;
  };
  std::vector<Bin> bins_ = std::vector<Bin>(kBins);
  // Exact colours while there are at most 257 of them.
  std::unordered_set<uint32_t> exact_;
  bool overflow_ = false;
};

// The nearest palette entry of each colour (squared distance, lowest index
// on ties), remembered per colour.
class PaletteMapper {
 public:
  explicit PaletteMapper(std::vector<Rgb> palette) : palette_(std::move(palette)) {}
  BYTE Map(const BYTE* rgb);

 private:
  std::vector<Rgb> palette_;
  std::unordered_map<uint32_t, BYTE> known_;
};

}  // namespace gvt
