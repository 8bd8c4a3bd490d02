#pragma once
// Working images and steps shared by the photo-region detection's files.

#include <cstdint>
#include <vector>

#include "scan/PhotoRegions.h"

namespace scan::detect {

// A packed image of one or three 8-bit channels, rows top first.
struct Plane {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<uint8_t> pixels;
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * channels; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * channels; }
};

// Median of each 3 x 3 window, per channel, in place; the page's edge pixels
// repeat beyond it.
void MedianFilter3(Plane& plane);

// Minimum (erode) or maximum (dilate) of each 3 x 3 window of a one-channel
// mask, the edge repeated beyond it.
void MorphMask3(Plane& mask, bool dilate);

// A quadrilateral with its area, as the outline stage makes it.
struct RegionRecord {
  QUADPOINT corner[4];
  double area = 0;
};

// The outline stage: from the background mask (1 = lid, 0 = photo) of a page
// of w x h, the photos' quadrilaterals sorted largest first in page
// coordinates, snapped to the page edges. *box receives the box that holds
// them (page coordinates) for the caller's no-region case.
bool TraceMaskRegions(const Plane& backgroundMask, int tolerance, std::vector<RegionRecord>* regions,
                      PHOTOQUAD* box);

}  // namespace scan::detect
