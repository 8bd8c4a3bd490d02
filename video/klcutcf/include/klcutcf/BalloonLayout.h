#pragma once
// Where the trim dialog's balloon tool tip goes and which way its pointer
// leans, without a window: the balloon sits below and right of the cursor,
// flips above it at the screen's bottom and left of it at the right edge
// (centred when that leaves the screen), and its pointer reaches back to
// the cursor.
namespace klcutcf {

struct BalloonLayout {
  // Window position and size (screen coordinates).
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The body (rounded rectangle) inside the window.
  int bodyLeft = 0;
  int bodyTop = 0;
  int bodyRight = 0;
  int bodyBottom = 0;
  // The pointer: its tip and the two corners on the body's edge.
  int tipX = 0;
  int tipY = 0;
  int baseX1 = 0;
  int baseX2 = 0;
  int baseY = 0;
};

// `textWidth` x `textHeight` is the measured text; the work area is
// areaWidth x areaHeight from (0, 0).
BalloonLayout LayOutBalloon(int cursorX, int cursorY, int textWidth, int textHeight, int areaWidth, int areaHeight);

}  // namespace klcutcf
