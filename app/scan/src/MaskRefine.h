#pragma once
// The refinements of a polygon selection's mask: edge smoothing,
// feathering, and the bounds and pixels of combining with the selection
// held before.

#include <vector>

#include "scan/RegionExtraction.h"

namespace scan::refine {

struct Mask {
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;
};

constexpr BYTE kSelectedFrom = 128;  // a pixel at or above is selected

// Progress, edge smoothing and feathering of a freshly filled mask whose
// bounds are *rect; the mask and rect grow with the feather. False when the
// build must fail (cancelled, or a feather that leaves nothing selected).
bool Refine(const POLYGONMASKPARAMS& p, LONG mode, Mask* mask, RECT* rect, LONG* softness);

// The bounds after combining r into the selection by `mode`; false when the
// selection would not change.
bool CombineBounds(const SELECTIONINFO& info, const RECT& r, LONG mode, RECT* bounds);

// Merges `other` into `mask` at (ox, oy): 1 max, 2 subtract where other is
// set, 3 min, 4 copy, 5 copy inverted, 6 255 where set, 7 0 where clear.
void Combine(Mask* mask, const Mask& other, int ox, int oy, int operation);

// Anti-aliases the staircase edges of a hard mask.
Mask SmoothMaskEdges(const Mask& mask, BYTE inside);

// Blurs src into a new mask of the same size (box for radii 1 and 2, three
// passes above).
Mask BlurMask(const Mask& src, int radius);

}  // namespace scan::refine
