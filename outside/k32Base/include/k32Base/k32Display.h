#pragma once
// Showing pixel rows on a device context. A display run collects rows of a
// given depth for an area, turns them into display colours (through the
// palette for 1- and 8-bit rows, through the screen gamma for all) and, when
// it ends, hands the area to the drawing procedure as a 24-bit packed DIB.
// The drawing procedure belongs to the window layer (see
// k32Base/k32DisplayWx.h); without one a run ends with ERROR_NOT_READY.

#include <cstddef>

#include "platform/WinTypes.h"

// Turns `count` pixels of red, green, blue bytes into the screen's colours in
// place (colour management); called before the screen gamma.
using DISP32COLORPROC = void (*)(void* context, BYTE* rgb, int count);

// Draws a packed DIB into the area of a device context.
using DISP32DRAWPROC = BOOL (*)(HDC dc, const RECT* area, const BYTE* packedDib, size_t length);

extern "C" {

// Starts a run on dc for the area (left, top, right, bottom) with rows of
// bitsPerPixel (1, 8, 16 as 5-5-5, 24, 32, 48 or 64; 24 and up are red,
// green, blue first); *display receives its handle. mode and reserved are
// accepted and not used.
BOOL disp32ShowInit(HANDLE* display, HDC dc, int bitsPerPixel, int left, int top, int right,
                    int bottom, HPALETTE palette, int mode, HANDLE reserved);
// Adds rowCount rows of the area's width, bytesPerRow apart. x and y place
// the block within the area; at (0, 0) the rows continue below those already
// shown (a first block starts at the top).
BOOL disp32ShowData(HANDLE display, const BYTE* rows, int x, int y, int rowCount,
                    int bytesPerRow);
// Draws the rows shown and ends the run (the handle is gone either way).
BOOL disp32ShowEnd(HANDLE display);

// Screen gamma for the following runs, in hundredths per channel: 180 (the
// gamma pictures are made for) shows colours unchanged, higher values
// brighten mid-tones. Values must lie in 10..1000.
BOOL disp32NewScreenGamma(int red, int green, int blue);
// A new palette: the given palette's colours through the screen gamma.
HPALETTE disp32GammaColorPalette(HPALETTE palette);

// Sets the colour procedure of the following runs (null: colours shown as
// they are). The context must outlive every run started with it.
void disp32SetColorProc(DISP32COLORPROC proc, void* context);
// Turns pixels of red, green, blue bytes into the screen's colours by the
// current colour procedure (for windows that draw pictures of their own).
void disp32MatchColors(BYTE* rgb, size_t pixels);
// Grows by one with each change of the colour procedure: what was matched
// under another number is to be matched again.
unsigned disp32ColorGeneration();

// Sets the drawing procedure (null: none); answers the previous one.
DISP32DRAWPROC disp32SetDrawProc(DISP32DRAWPROC proc);

}  // extern "C"
