#pragma once
// Finding the photos lying on a scanned page: the lid's colour is learnt
// from a band along the page's edges, every pixel is classed as lid or not,
// the outlines of what is not lid are followed and four corners are fitted
// to each. Coordinates are page pixels, x to the right, y downwards.

#include <cstdint>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

namespace scan {

// Background kinds: the lid's colour as the caller knows it.
constexpr int kBackAutomatic = 0;
constexpr int kBackLight = 1;
constexpr int kBackDark = 2;
constexpr int kBackMiddle = 3;

constexpr int kMaxPhotoRegions = 64;

// The detection's parameters, six 32-bit fields; size holds 24.
struct DETECTPARAMS {
  LONG size;
  LONG autoCount;  // 1: every photo found; 0: at most imgNumber
  LONG imgNumber;
  LONG tolerance;  // 0..10
  LONG unused;
  LONG backColor;  // kBack*
};
static_assert(sizeof(DETECTPARAMS) == 24);

struct QUADPOINT {
  LONG x;
  LONG y;
};

// Four corners in order along a photo's outline.
struct PHOTOQUAD {
  QUADPOINT corner[4];
};
static_assert(sizeof(PHOTOQUAD) == 32);

// Finds up to kMaxPhotoRegions photos on a page of 24-bit colour (red,
// green, blue), 8-bit grey or 1 bit a pixel. Fills regions[0..*count) largest
// first and the lid's colour (three bytes; grey pages: the grey value and two
// zeros). 1 = done, 0 = failed (*count unchanged). A page that shows no lid
// gives one region, the whole page.
BOOL DetectPhotoRegions(HBUF32 page, const DETECTPARAMS* params, PHOTOQUAD* regions, int* count,
                        BYTE background[3]);

}  // namespace scan
