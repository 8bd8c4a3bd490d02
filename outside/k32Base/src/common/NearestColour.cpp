/*
 * Searches the whole palette the first time a colour is asked for and answers repeats from a map.
 */
#include "k32common/NearestColour.h"

namespace k32common {

BYTE NearestColour::Find(BYTE red, BYTE green, BYTE blue) {
  const COLORREF key = RGB(red, green, blue);
  if (const auto it = seen_.find(key); it != seen_.end()) return it->second;
  long best = -1;
  BYTE index = 0;
  for (size_t i = 0; i < colours_.size() && i < 256; ++i) {
    const long dr = long(GetRValue(colours_[i])) - red;
    const long dg = long(GetGValue(colours_[i])) - green;
    const long db = long(GetBValue(colours_[i])) - blue;
    const long d = dr * dr + dg * dg + db * db;
    // Strictly less, so among equally near or duplicate entries the lowest index wins.
    if (best < 0 || d < best) {
      best = d;
      index = static_cast<BYTE>(i);
    }
  }
  seen_.emplace(key, index);
  return index;
}

}  // namespace k32common
