#pragma once
// The action of a plug-in that filters the host's picture as plain pixels
// (24-bit colour, and 8-bit grey where the plug-in takes it). The shared
// part checks the picture and copies its pixels out; with a dialog or
// preview flag the plug-in's dialog runs on the copy, and when the host
// asked for a result the plug-in's filter runs on it and the pixels go into
// the host's result picture (made here when the host gave none). The
// plug-in keeps its own option copy; the host's block changes only when its
// dialog ends with OK.

#include <cstdint>
#include <functional>
#include <vector>

// The picture's pixels: rows top-down, `bytes` a pixel, no padding.
struct KpiPixels {
  std::vector<uint8_t> data;
  int width = 0;
  int height = 0;
  int bytes = 0;
};

struct KpiPixelFilter {
  int imageTypeMask;  // the host's picture types the item takes
  bool takesGrey;     // 8-bit grey beside 24-bit colour
  int minimumSide;    // a smaller picture is refused with an error record
  // Errors are recorded under this module at these places (group 1).
  int errorModule;
  int placeTooSmall;
  int placeNoResult;  // the result picture could not be made
  // Reads the host's option block into the plug-in's own copy.
  std::function<void(const KpiPixels&)> prepare;
  // Runs the dialog on the copy and, on OK, writes the options back into
  // the host's block; false when it was cancelled.
  std::function<bool(KpiPixels&)> dialog;
  // Filters the copy; false when there is no result.
  std::function<bool(KpiPixels&)> apply;
};

// The action for the host's flags over the source picture `src`; the result
// goes to *ppDest. Answers 1 or 0 as the protocol's action does.
int KpiRunPixelFilter(const KpiPixelFilter& filter, int flags, int imageType, void* src, void** ppDest);
