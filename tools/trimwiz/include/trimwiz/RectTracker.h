#pragma once
// The logic of the crop wizard's rectangle tracker: a rectangle with eight
// handles kept inside its bounds and never smaller than a minimum size.
// Drawing and the mouse belong to the window that shows it.

#include <array>

#include "platform/WinTypes.h"

namespace trimwiz {

// Hit codes: 0..7 the handles, 8 inside (move), -1 nowhere.
constexpr int kHitNothing = -1;
constexpr int kHitMove = 8;

class RectTracker {
 public:
  // Handles, in order: top-left, top-right, bottom-right, bottom-left, then
  // the middles of the top, right, bottom and left edges; each 8 x 8 pixels.
  static constexpr int kHandleHalf = 4;

  // Normalised, then clamped to the bounds.
  void SetRect(RECT r);
  void SetBounds(RECT bounds);
  const RECT& Rect() const { return m_rect; }
  const RECT& Bounds() const { return m_bounds; }
  void SetMinSize(int width, int height) { m_minWidth = width, m_minHeight = height; }
  const std::array<RECT, 8>& Handles() const { return m_handles; }

  int HitTest(POINT p) const;

  // Applies a movement for a hit code; the movement is cut where a bound or
  // the minimum size stops it and written back as applied.
  void Apply(int hit, int& dx, int& dy);

  // A drag from `start` (the hit code, or -1 when the point hits nothing and
  // no drag starts). Mouse positions follow through Drag; the reference point
  // moves only by what was applied, so a rectangle held at a bound stays
  // until the mouse comes back past the point where it stopped.
  int BeginDrag(POINT start);
  // true when the rectangle changed.
  bool Drag(POINT p);
  // Right button: back to the rectangle the drag started with.
  void CancelDrag();
  void EndDrag() { m_hit = kHitNothing; }
  bool Dragging() const { return m_hit != kHitNothing; }
  bool MovedSinceBegin() const;

 private:
  void MakeHandles();

  RECT m_rect{0, 0, 0, 0};
  RECT m_bounds{0, 0, 0, 0};
  int m_minWidth = 18;
  int m_minHeight = 18;
  std::array<RECT, 8> m_handles{};
  int m_hit = kHitNothing;
  POINT m_ref{0, 0};
  RECT m_start{0, 0, 0, 0};
};

}  // namespace trimwiz
