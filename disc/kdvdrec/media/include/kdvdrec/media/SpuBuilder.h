#pragma once
// Subpicture units: run-length-coded DVD-Video overlay pictures (2 bits per
// pixel) with their display control sequences.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Com.h"

namespace kdvdrec {

struct SpuPicture {
  std::span<const std::uint8_t> pixels;  // width * height bytes, one 0-3 value per pixel, top row first
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  // The four colour indices and four contrasts as the display commands carry
  // them: (pixel 3 << 4 | pixel 2), (pixel 1 << 4 | pixel 0).
  std::array<std::uint8_t, 2> colours{};
  std::array<std::uint8_t, 2> contrasts{};
  bool forced = false;
  int durationFrames = 0;  // 0: shown until the next unit
};

class CSpuBuilder {
 public:
  static constexpr std::size_t kMaxLineBits = 1440;
  static constexpr std::size_t kMaxUnitSize = 0xFFFF;  // the unit's own 16-bit size field

  // Builds the unit. 0x800413A0 when a line's code exceeds 1440 bits or the
  // unit would not fit its 16-bit size field; E_INVALIDARG for a picture
  // whose pixel map is smaller than width * height.
  static HRESULT Build(const SpuPicture& picture, bool pal, std::vector<std::uint8_t>& unit);

  // The run-length code of one line, padded to a byte boundary.
  static HRESULT CodeLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out);
};

}  // namespace kdvdrec
