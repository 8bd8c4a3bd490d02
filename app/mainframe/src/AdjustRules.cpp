/*
 * Tells whether two picture buffers hold the same picture, going from the cheapest test to the
 * dearest: the handles, then size and depth, then the pixels row by row.
 */
#include "mainframe/AdjustRules.h"

#include <cstring>
#include <vector>

namespace adjustcmd {

bool SamePicture(HBUF32 a, HBUF32 b) {
  if (!a || !b) return false;
  if (a == b) return true;
  BUFINFO ia{}, ib{};
  if (!buf32GetInfo(a, &ia) || !buf32GetInfo(b, &ib)) return false;
  if (ia.width != ib.width || ia.height != ib.height || ia.bitsPerPixel != ib.bitsPerPixel) return false;
  // Bits round up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2.
  const size_t rowBytes = (static_cast<size_t>(ia.width) * ia.bitsPerPixel + 7) / 8;
  std::vector<BYTE> ra(rowBytes), rb(rowBytes);
  for (LONG y = 0; y < ia.height; ++y) {
    if (!buf32Line(a, y, BUF32_LINE_READ, ra.data()) || !buf32Line(b, y, BUF32_LINE_READ, rb.data())) return false;
    if (std::memcmp(ra.data(), rb.data(), rowBytes) != 0) return false;
  }
  return true;
}

}  // namespace adjustcmd
