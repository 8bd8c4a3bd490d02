#pragma once
// The Duotone dialog's arithmetic without a window: the percent fields and
// the two level markers under the tint ramp, placed from the levels and
// dragged with the mouse (a marker pushes the other one along; the levels
// never become equal).

namespace k32feui {

// A typed percent: up to 0 gives 0, 100 and more give 100.
int ClampPercent(int value);

class DuotoneMarkers {
 public:
  static constexpr int kWidth = 7;

  // The ramp spans [left, right); the markers' strip reaches 7 pixels past it.
  void SetGradient(int left, int right);
  // The level1 marker's right edge and the level2 marker's left edge.
  void Place(int level1, int level2);
  int Edge1() const { return edge1_; }
  int Edge2() const { return edge2_; }

  // Starts dragging the marker under x (1 or 2; 0 when none is there).
  int BeginDrag(int x);
  // Moves the dragged marker with the cursor; true when a level changed,
  // with the new levels in level1 and level2.
  bool DragTo(int x, int& level1, int& level2);
  void EndDrag() { drag_ = 0; }
  int Dragging() const { return drag_; }

 private:
  int left_ = 0, right_ = 0;
  int edge1_ = 0, edge2_ = 0;
  int level1_ = 64, level2_ = 192;
  int drag_ = 0, grab_ = 0, rightDistance_ = 0, lowest_ = 0, highest_ = 0, lastX_ = -1;
};

}  // namespace k32feui
