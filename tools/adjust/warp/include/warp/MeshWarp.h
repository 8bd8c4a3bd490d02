#pragma once
// The two-pass mesh warp: moves the pixels of a 24-bit image along two
// forward target maps (for every input pixel, the output column and row where
// it lands) in two separable passes, rows first, then the columns of the
// intermediate image along row targets rebuilt for it. Each line is
// resampled by averaging the input over every output pixel's footprint.

#include <cstdint>
#include <vector>

#include "k32Base/k32Base.h"
#include "kpibase/KpiProtocol.h"

class CWarpContext;

// Scratch memory of the mesh warp, grown as larger images come and kept
// between the calls of one context until ReleaseWarpScratch.
struct CWarpScratch {
  std::vector<uint8_t> inter;      // intermediate image, 3 bytes a pixel
  std::vector<double> acc;         // sums, then the intermediate image's row targets
  std::vector<int32_t> count;      // contributions per intermediate pixel
  std::vector<double> xs, ys, qs;  // known points, their values, query positions
  std::vector<double> inv;         // inverse positions of one output line
};

// Results of MeshWarpTwoPass.
constexpr int MESH_OK = 0;
constexpr int MESH_BAD_TYPE = 2;      // pixel type not supported
constexpr int MESH_NO_TARGETS = 3;    // no output buffer, or a column with too few row targets
constexpr int MESH_NO_MEMORY = 4;
constexpr int MESH_BACKWARDS = 5;     // a line's targets run backwards (order check on)
constexpr int MESH_CANCELLED = 6;

// Warps input into the already allocated output. pixelType 2 (24-bit colour)
// is the only type warped; both buffers must hold 3 bytes a pixel. mx and my
// hold one target column and one target row per input pixel (row-major).
// Progress runs from fraction f0 to f1 of the record's range.
int MeshWarpTwoPass(CWarpContext& context, HBUF32 input, HBUF32 output, int32_t pixelType,
                    const double* mx, const double* my, int32_t checkOrder,
                    const DSAIK32PCB* pcb, double f0, double f1);

// Resamples n input pixels (3 bytes each) whose output positions are t into m
// output pixels. 0, 1 when the scratch cannot grow, or 5 when checkOrder is
// set and the targets step backwards inside [0, m).
int ResampleLine24(CWarpScratch& scratch, const double* t, const uint8_t* in, int n, uint8_t* out,
                   int m, int32_t checkOrder);

// Piecewise-linear interpolation (extrapolation beyond the ends) of the k
// known points (xs ascending) at m ascending positions qs. 0 when k = 0 (out
// untouched), else 1.
int InterpolateLinear(const double* xs, const double* ys, int k, const double* qs, double* out,
                      int m);

// Frees every piece of the scratch.
void ReleaseWarpScratch(CWarpScratch& scratch);
