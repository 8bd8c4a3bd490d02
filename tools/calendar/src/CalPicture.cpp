/*
 * Mixes a colour into picture pixels and finds the font height at which a text fits a box.
 * TintPicture locks a picture buffer, derives its row stride and lets TintPixels change the raw
 * bytes in place. FitFontToBox knows nothing about fonts itself: it asks the caller's measure
 * function for the extent at a height and shrinks until the text fits.
 */
#include "calendar/CalPicture.h"

#include <algorithm>

#include "calendar/CalStyle.h"

// Blends in place, with amount as the percentage of colour: amount 30, colour 200 and pixel 100
// give (6000 + 7000) / 100 = 130. A one-channel picture takes its value from the red part alone.
void TintPixels(uint8_t* pixels, int width, int height, int stride, int channels, COLORREF color,
                int amount) {
  if (!pixels || amount == 0 || (channels != 1 && channels != 3)) return;
  const int c[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
  const int keep = 100 - amount;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += channels)
      for (int i = 0; i < channels; ++i)
        p[i] = static_cast<uint8_t>(std::clamp((amount * c[i] + p[i] * keep) / 100, 0, 255));
  }
}

BOOL TintPicture(HBUF32 buffer, int imageType, COLORREF color, int amount) {
  if (CalNoTintType(imageType) || amount == 0) return TRUE;
  int w = 0, h = 0, bpp = 0;
  if (!buf32GetWHU(buffer, &w, &h, &bpp)) return FALSE;
  BYTE* data = nullptr;
  if (!buf32Lock(buffer, BUF32_LOCK_READWRITE | BUF32_LOCK_ADDRESSABLE, &data)) return FALSE;
  BYTE* first = buf32PointAddr(buffer, 0, 0);
  BYTE* second = h > 1 ? buf32PointAddr(buffer, 0, 1) : nullptr;
  // The distance between the first two rows is the stride, which also covers padded rows and rows
  // stored bottom-up, where it is negative. A single row has no neighbour, so its packed length
  // serves.
  if (first) TintPixels(first, w, h, second ? static_cast<int>(second - first) : w * bpp, bpp, color, amount);
  buf32Unlock(buffer);
  return first ? TRUE : FALSE;
}

int FitFontToBox(const CalMeasure& measure, int currentHeight, const std::string& text, int maxWidth,
                 int maxHeight) {
  if (text.empty()) return currentHeight;
  maxWidth = std::max(maxWidth, 1);
  maxHeight = std::max(maxHeight, 1);
  int height = maxHeight;
  int cx = 0, cy = 0;
  if (!measure(height, cx, cy) || cx <= 0 || cy <= 0) return std::max(currentHeight, 1);
  // A first estimate from the proportions of the text, one pixel generous.
  if (static_cast<int64_t>(cx) * maxHeight / cy > maxWidth)
    height = static_cast<int>(static_cast<int64_t>(cy) * maxWidth / cx);
  else
    height = 2 * height - cy;
  // With a 50 x 20 box and a text measuring 100 x 24 at height 20, the estimate is 24 * 50 / 100 =
  // 12, so the search starts at 13.
  height += 1;
  for (int pass = 0; pass < 64; ++pass) {
    if (height <= 2) break;
    if (!measure(height, cx, cy) || cx <= 0 || cy <= 0) break;
    if (cx < maxWidth && cy < maxHeight) break;
    // Scale down by the larger overshoot, at least one pixel.
    const double f = std::min(static_cast<double>(maxWidth) / cx, static_cast<double>(maxHeight) / cy);
    const int next = static_cast<int>(height * f);
    // A text exactly as wide as the box gives a factor of 1 and next equal to height; taking
    // height - 1 keeps the loop moving.
    height = std::min(next, height - 1);
  }
  return std::max(height, 1);
}
