#pragma once
// The arithmetic of the stamp's box in the preview: kept inside the shown
// picture, sized from one of its handles, and held to the text's
// width-to-height ratio while a handle is dragged; the preview's zoom
// limits. Display-free.

namespace stamper {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Box&) const = default;
};

// Handle numbers: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left,
// 4 top, 5 right, 6 bottom, 7 left, 8 inside (a move).
constexpr int kHandleInside = 8;

// Keeps `box` inside `bounds`; with keepWidth (keepHeight) > 0 an edge
// pushed back also moves the other edge so that the size stays. True when
// anything changed.
bool ClampBox(Box& box, const Box& bounds, int keepWidth = 0, int keepHeight = 0);

// Sizes `box` to width x height, keeping the corner or edge across from
// `handle`; handles above 7 leave it alone.
void SetBoxFromSize(Box& box, int handle, int width, int height);

// After handle `handle` (not 8) was dragged: the box back to `ratio`
// (width / height), led by the height for the top and bottom handles (and
// for corners when the ratio is below 1), else by the width, then kept
// inside `bounds` with the other side following the ratio.
void RestoreBoxRatio(Box& box, const Box& bounds, int handle, double ratio);

// Half away from zero, with a hair added so that x.5 computed as x.4999...
// still rounds up.
int RoundStamp(double value);

// The preview's zoom: a step is refused when the shown picture would get a
// side longer than 2048 or shorter than 32 pixels.
constexpr int kZoomMaxSide = 2048;
constexpr int kZoomMinSide = 32;
// One step of the preview's zoom in and zoom out.
constexpr double kZoomInStep = 1.5;
constexpr double kZoomOutStep = 0.67;
bool ZoomAllowed(int pictureWidth, int pictureHeight, double zoom);

}  // namespace stamper
