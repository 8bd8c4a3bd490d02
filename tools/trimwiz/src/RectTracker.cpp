/*
 * Moves and resizes a rectangle within given bounds as the pointer drags its inside or one of
 * eight handles. BeginDrag picks what was hit and notes the pointer and the rectangle; Drag then
 * takes each new pointer position, and CancelDrag puts the noted rectangle back. Drag passes its
 * offset to Apply, which trims it to the bounds and the least size. The changes end in SetRect,
 * which rebuilds the handles, so HitTest works on current ones.
 */
#include "trimwiz/RectTracker.h"

#include <algorithm>
#include <utility>

namespace trimwiz {

void RectTracker::SetRect(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.left = std::max(r.left, m_bounds.left);
  r.top = std::max(r.top, m_bounds.top);
  r.right = std::min(r.right, m_bounds.right);
  r.bottom = std::min(r.bottom, m_bounds.bottom);
  m_rect = r;
  MakeHandles();
}

// Smaller bounds cut the rectangle at once; widening them later does not bring the lost part back.
void RectTracker::SetBounds(RECT bounds) {
  m_bounds = bounds;
  SetRect(m_rect);
}

void RectTracker::MakeHandles() {
  const RECT& r = m_rect;
  const LONG mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  // Corners run clockwise from the top left as 0 to 3, then the middles of top, right, bottom and
  // left as 4 to 7. Apply's edge tests rely on this order.
  const POINT points[8] = {{r.left, r.top},  {r.right, r.top}, {r.right, r.bottom},
                           {r.left, r.bottom}, {mx, r.top},      {r.right, my},
                           {mx, r.bottom},     {r.left, my}};
  for (int i = 0; i < 8; ++i)
    m_handles[size_t(i)] = RECT{points[i].x - kHandleHalf, points[i].y - kHandleHalf,
                                points[i].x + kHandleHalf, points[i].y + kHandleHalf};
}

int RectTracker::HitTest(POINT p) const {
  auto inside = [&](const RECT& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  // Handles are tried before the inside they overlap, or pressing one could move the whole
  // rectangle.
  for (int i = 0; i < 8; ++i)
    if (inside(m_handles[size_t(i)])) return i;
  return inside(m_rect) ? kHitMove : kHitNothing;
}

// Trims dx and dy in place to the shift allowed, because Drag advances its reference point by
// them.
void RectTracker::Apply(int hit, int& dx, int& dy) {
  RECT r = m_rect;
  if (hit < 0 || hit > kHitMove) {
    dx = dy = 0;
    return;
  }
  if (hit == kHitMove) {
    if (r.left + dx < m_bounds.left) dx = m_bounds.left - r.left;
    if (r.right + dx > m_bounds.right) dx = m_bounds.right - r.right;
    if (r.top + dy < m_bounds.top) dy = m_bounds.top - r.top;
    if (r.bottom + dy > m_bounds.bottom) dy = m_bounds.bottom - r.bottom;
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    SetRect(r);
    return;
  }
  const bool top = hit == 0 || hit == 1 || hit == 4;
  const bool bottom = hit == 2 || hit == 3 || hit == 6;
  const bool left = hit == 0 || hit == 3 || hit == 7;
  const bool right = hit == 1 || hit == 2 || hit == 5;
  if (top) {
    if (r.top + dy < m_bounds.top) {
      dy = m_bounds.top - r.top;
    } else if (r.bottom - (r.top + dy) < m_minHeight) {
      // With top 10, bottom 50, a least height of 20 and dy 35, only 5 would remain; dy becomes 20
      // and the top stops at 30.
      dy = r.bottom - m_minHeight - r.top;
    }
    r.top += dy;
  } else if (bottom) {
    if (r.bottom + dy > m_bounds.bottom) {
      dy = m_bounds.bottom - r.bottom;
    } else if (r.bottom + dy - r.top < m_minHeight) {
      dy = m_minHeight + r.top - r.bottom;
    }
    r.bottom += dy;
  } else {
    dy = 0;
  }
  if (left) {
    if (r.left + dx < m_bounds.left) {
      dx = m_bounds.left - r.left;
    } else if (r.right - (r.left + dx) < m_minWidth) {
      dx = r.right - m_minWidth - r.left;
    }
    r.left += dx;
  } else if (right) {
    if (r.right + dx > m_bounds.right) {
      dx = m_bounds.right - r.right;
    } else if (r.right + dx - r.left < m_minWidth) {
      dx = m_minWidth + r.left - r.right;
    }
    r.right += dx;
  } else {
    dx = 0;
  }
  SetRect(r);
}

int RectTracker::BeginDrag(POINT start) {
  m_hit = HitTest(start);
  if (m_hit == kHitNothing) return kHitNothing;
  m_ref = start;
  m_start = m_rect;
  return m_hit;
}

bool RectTracker::Drag(POINT p) {
  if (m_hit == kHitNothing) return false;
  const RECT before = m_rect;
  int dx = p.x - m_ref.x, dy = p.y - m_ref.y;
  Apply(m_hit, dx, dy);
  // Only the applied shift is added. If the pointer goes 30 but the edge can go 10, the edge waits
  // until the pointer has come back over the other 20.
  m_ref.x += dx;
  m_ref.y += dy;
  return before.left != m_rect.left || before.top != m_rect.top || before.right != m_rect.right ||
         before.bottom != m_rect.bottom;
}

void RectTracker::CancelDrag() {
  if (m_hit == kHitNothing) return;
  SetRect(m_start);
  m_hit = kHitNothing;
}

bool RectTracker::MovedSinceBegin() const {
  return m_start.left != m_rect.left || m_start.top != m_rect.top ||
         m_start.right != m_rect.right || m_start.bottom != m_rect.bottom;
}

}  // namespace trimwiz
