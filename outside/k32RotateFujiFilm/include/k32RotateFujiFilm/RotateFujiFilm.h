#pragma once
// SuperCCD sensors deliver their pictures turned by 45 degrees: a square
// (sides equal within one pixel) with the photo standing in it as a diamond
// with black corners. These turn such a picture upright, replacing the
// buffer: the diamond is measured on the first row (L leading black pixels,
// J the column of the last pixel that is not black), the picture is
// gathered along its diagonals into R = 2 (width - L) - 4 rows of J pixels
// and spread onto an upright grid of 2J x R pixels whose pixels alternate
// between copied and interpolated ones.
//
// A buffer that is not square within one pixel, of another depth than the
// function's own (48 bits for 16, 24 bits for 8), or whose first row gives
// no diamond is left as it was. The result means nothing.

#include "k32Base/k32Base.h"

extern "C" {
int RotateFujiFilm16(HBUF32* buffer);
int RotateFujiFilm8(HBUF32* buffer);
}
