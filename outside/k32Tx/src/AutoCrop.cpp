#include <cstdlib>
#include <vector>

#include "k32Tx/k32Tx.h"

namespace {

// Per channel, how far a pixel may stray from the border colour and still
// count as border (JPEG noise on a plain margin).
constexpr int kTolerance = 24;

struct Picture {
  int width = 0;
  int height = 0;
  int bytes = 0;  // a pixel
  std::vector<BYTE> pixels;
  const BYTE* At(int x, int y) const {
    return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytes);
  }
};

bool Near(const BYTE* p, const BYTE* colour, int channels) {
  for (int c = 0; c < channels; ++c)
    if (std::abs(int(p[c]) - int(colour[c])) > kTolerance) return false;
  return true;
}

RECT FindContent(const Picture& pic, const BYTE* colour) {
  const int channels = pic.bytes >= 3 ? 3 : 1;
  auto rowIsBorder = [&](int y) {
    for (int x = 0; x < pic.width; ++x)
      if (!Near(pic.At(x, y), colour, channels)) return false;
    return true;
  };
  auto columnIsBorder = [&](int x, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      if (!Near(pic.At(x, y), colour, channels)) return false;
    return true;
  };
  int top = 0, bottom = pic.height;
  while (top < bottom && rowIsBorder(top)) ++top;
  if (top == bottom) return RECT{0, 0, pic.width, pic.height};  // nothing but border
  while (bottom > top && rowIsBorder(bottom - 1)) --bottom;
  int left = 0, right = pic.width;
  while (left < right && columnIsBorder(left, top, bottom)) ++left;
  while (right > left && columnIsBorder(right - 1, top, bottom)) --right;
  return RECT{left, top, right, bottom};
}

}  // namespace

extern "C" int k32TxAction(int operation, int version, const void* param, int bufferType,
                           HBUF32 source, HBUF32 sourceMask, HBUF32* dest, HBUF32* destMask,
                           HPALETTE palette, const void* arg10, void* arg11, int reserved) {
  (void)version, (void)bufferType, (void)sourceMask, (void)destMask, (void)palette, (void)reserved;
  if (operation != K32TX_OP_AUTOCROP || !param || !dest || !arg11) return 0;
  const auto& p = *static_cast<const K32TXAUTOCROP*>(param);
  if (p.flag == 0 && !arg10) return 0;
  Picture pic;
  if (!buf32GetWHU(source, &pic.width, &pic.height, &pic.bytes)) return 0;
  if (pic.width <= 0 || pic.height <= 0 || (pic.bytes != 1 && pic.bytes != 3 && pic.bytes != 4))
    return 0;
  pic.pixels.resize(size_t(pic.width) * size_t(pic.height) * size_t(pic.bytes));
  if (!buf32GetMem(source, 0, 0, pic.width, pic.height, pic.pixels.data())) return 0;
  BYTE colour[3];
  const BYTE* from = p.flag == 0 ? static_cast<const BYTE*>(arg10) : pic.At(0, 0);
  for (int c = 0; c < 3; ++c) colour[c] = from[pic.bytes == 1 && p.flag != 0 ? 0 : c];
  const RECT found = FindContent(pic, colour);
  HBUF32 out = nullptr;
  if (!buf32GetBuf(source, found.left, found.top, found.right - found.left,
                   found.bottom - found.top, &out))
    return 0;
  *dest = out;
  *static_cast<RECT*>(arg11) = found;
  return 1;
}
