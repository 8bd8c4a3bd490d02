#pragma once
// Cutting a photo out of a scanned page: the bounding box of the photo's
// quadrilateral, with the page's pixels inside the quadrilateral and a fill
// colour outside it. Nothing is rotated or resampled. The cut goes through a
// polygon mask (255 inside, outline included) built by BuildPolygonMask.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"
#include "scan/PhotoRegions.h"

namespace scan {

// Selection kinds.
constexpr LONG kSelectionEmpty = 0;
constexpr LONG kSelectionPolygon = 5;

// Combine modes of a new polygon with the selection held before.
constexpr LONG kCombineNew = 0;
constexpr LONG kCombineAdd = 1;
constexpr LONG kCombineSubtract = 2;
constexpr LONG kCombineIntersect = 3;

// A selection: its mask (8 bits a pixel, 255 selected) and where it lies.
// Zero it before first use; the owner frees `mask` through the buffer
// library.
struct SELECTIONINFO {
  LONG left, top, width, height;
  HBUF32 mask;
  LONG kind;
  LONG softness;  // the greatest edge softness applied so far
  RECT canvas;    // the picture the selection lies on
  RECT bounds;    // right and bottom exclusive
};

// Progress of a long build: the callback gets (data, stage, position, 0,
// data) and returns 0 to cancel. Stage 1 at the start, 4 at the end.
using SELECTIONPROGRESSPROC = int (*)(void* data, int stage, int position, int reserved, void* data2);
struct SELECTIONPROGRESS {
  DWORD reserved;
  SELECTIONPROGRESSPROC callback;
  void* data;
  LONG rangeStart;
  LONG rangeEnd;
};

struct POLYGONMASKPARAMS {
  SELECTIONINFO* info;
  LONG freePrevious;  // non-zero frees the mask the selection held
  LONG combineMode;   // kCombine*
  LONG smoothEdges;
  const QUADPOINT* points;
  LONG pointCount;
  LONG left, top, right, bottom;  // bounds in page pixels, right and bottom exclusive
  LONG startX, startY;            // a point with the greatest x
  LONG fill;                      // 1 filled polygon, 0 outline only
  SELECTIONPROGRESS* progress;
  LONG featherRadius;             // 0 none
};

// The photo inside `corners` as a new buffer of the page's bits a pixel in
// *out, the pixels outside the quadrilateral set to `colour` (one pixel in
// the page's layout: 1 to 4 bytes, or three 16-bit words). 1 = done.
BOOL ExtractRegionImage(HBUF32 page, const void* colour, const PHOTOQUAD* corners, HBUF32* out);

// Builds the polygon's mask into params.info (see the record). Non-zero on
// success; on failure the selection keeps its mask and kind.
BOOL BuildPolygonMask(const POLYGONMASKPARAMS& params);

// Copies the page through `mask` placed at (x, y) onto `colour` into a new
// buffer *out: mask 255 gives the page pixel, 0 the colour, values between a
// blend. Only the part on the page is made. 1 = done, 0 = failed (*out null).
BOOL CopyThroughMask(HBUF32 page, HBUF32 mask, const void* colour, int x, int y, HBUF32* out);

// Fills `count` pixels of `row` with the colour (1, 2, 3, 4 or 6 bytes a
// pixel). 5 bytes a pixel writes nothing; more than 6 fails.
BOOL FillPixelRow(BYTE* row, const void* colour, int bytesPerPixel, int count);

}  // namespace scan
