#pragma once
// The three tables through which thumbnails are shown as colour negatives:
// one per byte of a 24-bit pixel (blue, green, red), each non-increasing
// from a plateau of 255 down to 0.

#include <array>
#include <cstdint>
#include <span>

namespace browserui {

using InvertTable = std::array<uint8_t, 256>;

const InvertTable& InvertBlueTable();
const InvertTable& InvertGreenTable();
const InvertTable& InvertRedTable();

// Maps the pixels of RGB bytes (red, green, blue in that order) in place.
void InvertRgb(std::span<uint8_t> rgb);

}  // namespace browserui
