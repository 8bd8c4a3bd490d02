// Palette colours for the writers of indexed pictures.

#include "PaletteUtil.h"

#include "k32Base/k32Palette.h"

namespace k32file {

// Turns a palette handle into a list of colours, asking first for the count and then for the
// entries, and builds an even black-to-white ramp.
std::vector<COLORREF> PaletteColours(HPALETTE palette) {
  if (!palette) return {};
  const int n = pal32GetEntries(palette, 0, 256, nullptr);
  if (n <= 0) return {};
  std::vector<COLORREF> colours(static_cast<size_t>(n));
  colours.resize(static_cast<size_t>(pal32GetEntries(palette, 0, n, colours.data())));
  return colours;
}

std::vector<COLORREF> GreyRamp(int count) {
  std::vector<COLORREF> colours;
  for (int i = 0; i < count; ++i) {
    // Two entries give 0 and 255, and 256 entries give v = i. The divisor needs a count of at
    // least 2.
    const BYTE v = static_cast<BYTE>(i * 255 / (count - 1));
    colours.push_back(RGB(v, v, v));
  }
  return colours;
}

}  // namespace k32file
