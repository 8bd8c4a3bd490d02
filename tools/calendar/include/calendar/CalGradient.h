#pragma once
// Filling a picture with a page background gradient: linear, rectangular
// (concentric rectangles) or elliptical (concentric ellipses) around the
// start point, between a first, a middle and a second colour, in RGB or in
// HSV with rising or falling hue, with repetitions, mirroring, hard bands and
// a choice whether pixels outside the span are painted. Display-free.

#include <cstdint>

#include "calendar/CalStyle.h"
#include "k32Base/k32Base.h"

// Fills rows of pixels: 3 bytes per pixel (red, green, blue) or 1 (grey,
// the colours' luminance). False when the gradient cannot be drawn (a zero
// span, projections or bands too long, colour tables beyond 64,000 bytes);
// the pixels are then left as far as the fill got.
bool FillGradientPixels(uint8_t* pixels, int width, int height, int stride, int channels,
                        const CALGRADIENT& gradient);
// The same on a 24-bit or 8-bit image buffer; 0 when it cannot be read or locked.
BOOL FillGradient(HBUF32 buffer, const CALGRADIENT* gradient);

// Sets the start and end points for direction preset 1..4 (top to bottom,
// left to right, top left to bottom right, bottom left to top right) over a
// rectangle, relative to its corner; other presets change nothing.
void SetGradientDirection(CALGRADIENT& gradient, int preset, const RECT& rect);
// The preset the points of a gradient describe (1..4), 0 when none; with a
// preset the points are set again for a width and height.
int RecogniseGradientDirection(CALGRADIENT& gradient, int width, int height);

// Colour models: hue 0..359 (0x7FFF when undefined), saturation and value 0..255.
void RgbToHsv(int r, int g, int b, int& h, int& s, int& v);
void HsvToRgb(int h, int s, int v, int& r, int& g, int& b);
// Luminance of a COLORREF: (299 R + 587 G + 114 B) / 1000.
int ColorLuminance(COLORREF color);
// Each channel lightened towards white by `percent` (0..99).
COLORREF LightenColor(COLORREF color, int percent);
