#include <cstdlib>
#include <vector>

#include "k32Tx/k32Tx.h"

namespace {

// Per channel, how far a pixel may stray from the border colour and still
// count as border (JPEG noise on a plain margin).
constexpr int kTolerance = 24;

bool Near(const BYTE* p, const BYTE* colour, int channels) {
  for (int c = 0; c < channels; ++c)
    if (std::abs(int(p[c]) - int(colour[c])) > kTolerance) return false;
  return true;
}

// The content of a picture of 1, 3 or 4 bytes a pixel, read row by row: the
// first and last rows that hold anything but border, and across the rows
// between them the leftmost and rightmost such pixel.
bool FindContent(HBUF32 source, int width, int height, int bytes, int flag, const BYTE* given,
                 RECT& found) {
  std::vector<BYTE> row(size_t(width) * size_t(bytes));
  BYTE colour[3] = {0, 0, 0};
  const int channels = bytes >= 3 ? 3 : 1;
  if (flag == 0) {
    for (int c = 0; c < 3; ++c) colour[c] = given[c];
  } else {
    if (!buf32Line(source, 0, BUF32_LINE_READ, row.data())) return false;
    for (int c = 0; c < channels; ++c) colour[c] = row[size_t(c)];
  }
  int top = -1, bottom = -1, left = width, right = 0;
  for (int y = 0; y < height; ++y) {
    if (!buf32Line(source, y, BUF32_LINE_READ, row.data())) return false;
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
      if (!Near(row.data() + size_t(x) * size_t(bytes), colour, channels)) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y + 1;
    if (first < left) left = first;
    if (last + 1 > right) right = last + 1;
  }
  // A picture that is all border keeps its whole extent.
  found = top < 0 ? RECT{0, 0, width, height} : RECT{left, top, right, bottom};
  return true;
}

}  // namespace

extern "C" int k32TxAction(int operation, int version, const void* param, int bufferType,
                           HBUF32 source, HBUF32 sourceMask, HBUF32* dest, HBUF32* destMask,
                           HPALETTE palette, const void* arg10, void* arg11, int reserved) {
  (void)version, (void)bufferType, (void)sourceMask, (void)destMask, (void)palette, (void)reserved;
  if (operation != K32TX_OP_AUTOCROP || !param || !dest || !arg11) return 0;
  const auto& p = *static_cast<const K32TXAUTOCROP*>(param);
  if (p.flag == 0 && !arg10) return 0;
  int width = 0, height = 0, bytes = 0;
  if (!buf32GetWHU(source, &width, &height, &bytes) || width <= 0 || height <= 0) return 0;
  RECT found{0, 0, width, height};
  // Other depths have no border colour to compare with: the whole picture.
  if ((bytes == 1 || bytes == 3 || bytes == 4) &&
      !FindContent(source, width, height, bytes, p.flag, static_cast<const BYTE*>(arg10), found))
    return 0;
  HBUF32 out = nullptr;
  if (!buf32GetBuf(source, found.left, found.top, found.right - found.left,
                   found.bottom - found.top, &out))
    return 0;
  *dest = out;
  *static_cast<RECT*>(arg11) = found;
  return 1;
}
