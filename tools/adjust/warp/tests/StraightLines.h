#pragma once
// Test support of the lens correction: a picture of a grid drawn so that the
// engine's radial correction by a given amount makes its lines straight, and
// a measure of how straight the horizontal lines of a picture are.

#include <cstdint>
#include <vector>

namespace warptest {

struct GridPicture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // rows top first, 3 bytes a pixel
};

// Dark lines about 2 pixels wide on white, every `step` pixels from the
// middle of the picture, as they must lie before a radial correction by
// amountX and amountY percent (about the middle) so that they come out
// straight: every pixel is drawn where the correction will move it. Empty
// when the amounts cannot be fitted.
GridPicture BentGrid(int w, int h, int step, double amountX, double amountY);

// The straightness of one dark horizontal line.
struct LineFit {
  double y = 0;          // where it crosses the middle column
  int points = 0;        // columns measured
  double deviation = 0;  // largest distance of a column from the fitted line
};

// Finds the dark horizontal lines crossing the middle column (skipping those
// within `margin` of the top and bottom) and measures each over the middle
// `span` of the width: per column the darkness-weighted centre of the line
// in a window of its own, columns where a vertical line crosses left out,
// then a least-squares straight line. Lines with fewer than 20 measured
// columns are dropped.
std::vector<LineFit> HorizontalLines(const GridPicture& picture, int margin, double span = 0.8);

}  // namespace warptest
