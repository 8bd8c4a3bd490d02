#pragma once
// The area-averaging resampler: per axis, area averaging where the picture
// shrinks by more than 2 and linear interpolation with 16-bit fractions
// otherwise, computed tile by tile over the destination's cells.

#include <vector>

#include "k32Base/k32Base.h"
#include "kssagcvt/kssagcvt.h"

namespace gvt {

// The weights of one axis.
struct AxisTables {
  bool area = false;
  // Area: output i averages column first[i] - 1 (weight wFirst), first..last
  // (weight 1) and last + 1 (weight wLast), over the total weight W.
  std::vector<int> first, last;
  std::vector<double> wFirst, wLast, total;
  // Interpolation: position and 16-bit fraction.
  std::vector<int> pos, frac;

  AxisTables(int source, int target);
};

// Resamples `source` into `target` (both 8 or 24 bits a pixel, the target at
// least 2 x 2). false on failure, with the reason in the error record.
bool ResampleArea(HBUF32 source, HBUF32 target, const DSAIK32PCB* progress);

// The entry of gvtAction: result (and result mask) slots are filled or
// checked; rect receives the target rectangle.
bool AreaEntry(const int* size, HBUF32 source, HBUF32 mask, HBUF32* result, HBUF32* resultMask,
               RECT* rect, const DSAIK32PCB* progress);

}  // namespace gvt
