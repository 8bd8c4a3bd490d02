/*
 * Does stateless arithmetic in which one result feeds the next. LayoutThumb's rectangle bounds the
 * frame of NavigatorFrame, and that frame goes into PlaceNavigator or, once moved, into
 * ScrollForFrame, which reverses the scaling. Zero sizes are caught before they can become
 * divisors.
 */
#include "NavigatorGeometry.h"

#include <algorithm>
#include <cmath>

namespace inview {

SIZE NavigatorSize(int screenWidth) {
  const LONG w = screenWidth / 4;
  return SIZE{w, w * 8 / 13};
}

NavigatorThumb LayoutThumb(int pw, int ph, int cw, int ch) {
  NavigatorThumb t;
  if (pw <= 0 || ph <= 0 || cw <= 0 || ch <= 0) return t;
  int dw, dh;
  if (pw > cw || ph > ch) {
    // Rounding the ratios up makes both sides fit: 1000x600 in 300x200 takes max(4, 3) = 4, so
    // 250x150.
    t.factor = std::max((pw + cw - 1) / cw, (ph + ch - 1) / ch);
    t.mode = t.factor > 1 ? 2 : 0;
    dw = (pw + t.factor - 1) / t.factor;
    dh = (ph + t.factor - 1) / t.factor;
  } else {
    // Rounding down keeps the enlargement inside: 100x50 in 250x200 takes min(2, 4) = 2.
    t.factor = std::max(std::min(cw / pw, ch / ph), 1);
    t.mode = t.factor > 1 ? 1 : 0;
    dw = pw * t.factor;
    dh = ph * t.factor;
  }
  const LONG left = std::max((cw - dw) / 2, 0);
  const LONG top = std::max((ch - dh) / 2, 0);
  t.rect = RECT{left, top, left + dw, top + dh};
  return t;
}

RECT NavigatorFrame(const RECT& thumb, SIZE displayed, POINT scroll, SIZE visible) {
  const double tw = thumb.right - thumb.left;
  const double th = thumb.bottom - thumb.top;
  auto edge = [](double t, double s, double d) { return d > 0 ? static_cast<LONG>(t * s / d) : 0; };
  // The far edge rounds and stops at the thumbnail's end: with 250 for 1000 displayed, scroll 500
  // and 300 visible, the edges are 125 and 200.
  auto far = [](double t, double s, double v, double d) {
    return d > 0 ? std::min(static_cast<LONG>(t * (s + v) / d + 0.5), static_cast<LONG>(t))
                 : static_cast<LONG>(t);
  };
  RECT r{edge(tw, scroll.x, displayed.cx), edge(th, scroll.y, displayed.cy),
         far(tw, scroll.x, visible.cx, displayed.cx), far(th, scroll.y, visible.cy, displayed.cy)};
  r.left += thumb.left;
  r.right += thumb.left;
  r.top += thumb.top;
  r.bottom += thumb.top;
  return r;
}

NavigatorPlacement PlaceNavigator(POINT at, const RECT& frame, SIZE window, SIZE border,
                                  const RECT& screen) {
  const LONG cx = frame.left + (frame.right - frame.left + 1) / 2;
  const LONG cy = frame.top + (frame.bottom - frame.top + 1) / 2;
  NavigatorPlacement p;
  POINT want{at.x - cx - border.cx, at.y - cy - border.cy};
  POINT place = want;
  // Right and bottom come first, so a window larger than the screen still shows its top left
  // corner.
  place.x = std::min(place.x, screen.right - window.cx);
  place.y = std::min(place.y, screen.bottom - window.cy);
  place.x = std::max(place.x, screen.left);
  place.y = std::max(place.y, screen.top);
  p.topLeft = place;
  p.moved = place.x != want.x || place.y != want.y;
  p.cursor = p.moved ? POINT{place.x + cx + border.cx, place.y + cy + border.cy} : at;
  return p;
}

POINT ScrollForFrame(const RECT& frame, const RECT& thumb, SIZE displayed, SIZE client) {
  auto axis = [](LONG fl, LONG tl, LONG tw, LONG fw, LONG d, LONG c) -> LONG {
    const LONG room = tw - fw;
    // A frame as large as the thumbnail leaves no room to divide by.
    if (room <= 0 || d <= c) return 0;
    // Offset 125 in a room of 250 - 75 = 175 gives 125 / 175 * 700 = 500.
    return static_cast<LONG>(static_cast<double>(fl - tl) / room * (d - c) + 0.5);
  };
  return POINT{axis(frame.left, thumb.left, thumb.right - thumb.left, frame.right - frame.left,
                    displayed.cx, client.cx),
               axis(frame.top, thumb.top, thumb.bottom - thumb.top, frame.bottom - frame.top,
                    displayed.cy, client.cy)};
}

}  // namespace inview
