#pragma once
// The navigator's sums: its size on a screen, the thumbnail of the picture
// in it, the frame around the part that the view shows, where it opens so
// that the frame lies under the mouse (kept on the screen), and the view's
// scroll position for a frame moved by the mouse.

#include "platform/WinTypes.h"

namespace inview {

SIZE NavigatorSize(int screenWidth);

struct NavigatorThumb {
  int mode = 0;     // 0 actual size, 1 enlarged, 2 reduced
  int factor = 1;
  RECT rect{};      // where the thumbnail lies in the navigator's client area
};
NavigatorThumb LayoutThumb(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);

// The frame (navigator client coordinates) for the view's displayed size,
// scroll position and visible size.
RECT NavigatorFrame(const RECT& thumb, SIZE displayed, POINT scroll, SIZE visible);

struct NavigatorPlacement {
  POINT topLeft{};  // the window's top left on the screen
  bool moved = false;  // it had to be moved to stay on the screen
  POINT cursor{};   // where the mouse goes (the frame's centre when moved)
};
// `at`: the mouse on the screen; `frame`: the frame in client coordinates;
// `window`: the navigator's size; `border`: its border width.
NavigatorPlacement PlaceNavigator(POINT at, const RECT& frame, SIZE window, SIZE border,
                                  const RECT& screen);

// The view's scroll position for the frame's place in the thumbnail.
POINT ScrollForFrame(const RECT& frame, const RECT& thumb, SIZE displayed, SIZE client);

}  // namespace inview
