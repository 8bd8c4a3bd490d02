#pragma once
// Tinting a picture towards the page's background colour, and fitting a
// font height to a box by measuring. Display-free.

#include <cstdint>
#include <functional>
#include <string>

#include "k32Base/k32Base.h"

// Every channel value v becomes (amount × C + v × (100 − amount)) / 100 with
// C the colour's red, green and blue (one channel: red). Amount 0 and
// channel counts other than 1 and 3 change nothing.
void TintPixels(uint8_t* pixels, int width, int height, int stride, int channels, COLORREF color,
                int amount);
// On an image buffer; nothing for image types 4, 8 and 64. 0 when the
// buffer cannot be read or locked.
BOOL TintPicture(HBUF32 buffer, int imageType, COLORREF color, int amount);

// Measures a text in a font of character height `height` (pixels): its
// width and height; false when the font cannot be made.
using CalMeasure = std::function<bool(int height, int& cx, int& cy)>;
// The largest character height (a positive number of pixels, at least 1)
// at which the text fits the box: one estimate from a first measure, then
// measured steps down; at most 64 measures.
int FitFontToBox(const CalMeasure& measure, int currentHeight, const std::string& text, int maxWidth,
                 int maxHeight);
