#pragma once
// The Warp with Grid dialog's mesh arithmetic without a window: how many
// grid lines an image gets, where they stand, the smooth (cubic Hermite)
// curve through a line's points, and the limit that keeps a dragged point
// strictly between its neighbours.

#include <vector>

namespace k32feui {

enum WarpGridSize { kWarpFine = 0, kWarpMedium = 1, kWarpLarge = 2 };

struct WarpLineCounts {
  int columns;  // vertical lines, 3..11
  int rows;     // horizontal lines, 3..11
};
// Line counts for a width x height image; {0, 0} for an empty image.
WarpLineCounts WarpGridLines(int width, int height, int gridSize);

// Where `count` lines stand across `extent` pixels (the first at 0, the
// last at extent) for the image's cell size.
std::vector<int> WarpLinePositions(int width, int height, int gridSize, bool vertical);

// Samples at every whole t in 0..samples-1 the Hermite curve through the
// knots (u strictly increasing). False, leaving `out` as it was, when the
// knots do not span the samples or are not strictly increasing.
bool SampleHermite(const std::vector<double>& u, const std::vector<double>& v, int samples,
                   std::vector<double>& out);

// A dragged point's coordinate kept strictly between its neighbours'.
int KeepBetween(int value, int previous, int next);

}  // namespace k32feui
