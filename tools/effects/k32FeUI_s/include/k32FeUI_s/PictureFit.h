#pragma once
// Geometry of the effect dialogs' picture and direction controls, without a
// window: fitting a picture into a framed box and placing the ring of
// direction buttons.

namespace k32feui {

struct FitResult {
  int width, height;
  double scale;  // unfitted size of the limiting side over its fitted size (1 when not shrunk)
};

// Fits width x height into a box of boxWidth x boxHeight less 12 pixels each
// way, keeping the aspect ratio; never 0. A picture that fits already keeps
// its size with scale 1.
FitResult FitSizeKeepAspect(int boxWidth, int boxHeight, int width, int height);
// Shrinks only: a picture larger than the box (less 12 pixels) is fitted,
// a smaller one keeps its size.
FitResult FitPictureToBox(int boxWidth, int boxHeight, int width, int height);

// Centre of direction button i of n in a control whose half width and
// height are given: button 1 of 8 at the top, then clockwise.
struct DirPoint {
  int x, y;
};
DirPoint DirButtonCentre(int i, int n, int halfWidth, int halfHeight);
// The direction value of a click on button i (0 = top, 1 = upper right, ..., 7 = upper left).
inline int DirectionOfButton(int i) { return (i + 7) % 8; }
// The button that shows direction `value` among n.
inline int ButtonOfDirection(int value, int n) { return n > 0 ? ((value + 1) % n + n) % n : 0; }

}  // namespace k32feui
