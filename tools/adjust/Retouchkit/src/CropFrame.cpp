/*
 * Keeps a crop frame that the user draws, moves and resizes with the mouse, freely or at a fixed
 * ratio of width to height. Press notes what was hit and saves the rectangle, Move changes it
 * while tracking, and Release settles it or Cancel restores it. The state goes from none through
 * drawing to framed, and a press outside a frame returns it to none. During a drag the sides may
 * cross, so readers go through Normalised. Two free functions convert rectangles between image and
 * preview coordinates.
 */
#include "Retouchkit/CropFrame.h"

#include <algorithm>
#include <cstdlib>

namespace retouch {
namespace {

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2; distances to either side are shortened
// alike.
LONG Trunc(double v) { return LONG(v); }

}  // namespace

RECT CropFrame::Normalised() const {
  return RECT{std::min(m_rect.left, m_rect.right), std::min(m_rect.top, m_rect.bottom),
              std::max(m_rect.left, m_rect.right), std::max(m_rect.top, m_rect.bottom)};
}

// Switching the ratio off keeps the last value, and an existing frame is not reshaped here.
void CropFrame::SetRatio(bool fixed, double ratio) {
  m_fixedRatio = fixed;
  if (fixed) m_ratio = ratio;
}

// The order is part of the contract: corners clockwise from top left, then the middles of the top,
// right, bottom and left sides. HitTest returns these indices, and Resize and ResizeFixed switch
// on them.
std::array<RECT, 8> CropFrame::Handles() const {
  const RECT r = Normalised();
  const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const POINT at[8] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                       {cx, r.top},     {r.right, cy},    {cx, r.bottom},      {r.left, cy}};
  std::array<RECT, 8> out{};
  for (size_t i = 0; i < 8; ++i)
    out[i] = RECT{at[i].x - kHandleHalf, at[i].y - kHandleHalf, at[i].x + kHandleHalf, at[i].y + kHandleHalf};
  return out;
}

int CropFrame::HitTest(POINT p) const {
  if (m_state != kFramed) return -1;
  const auto handles = Handles();
  // The first match wins, so on a small frame with overlapping handles a corner beats an edge, and
  // a handle beats the inside.
  for (int i = 0; i < 8; ++i) {
    const RECT& h = handles[size_t(i)];
    if (p.x >= h.left && p.x < h.right && p.y >= h.top && p.y < h.bottom) return i;
  }
  const RECT r = Normalised();
  if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return kInside;
  return -1;
}

// A point may lie on the right or bottom bound itself, as a frame's far sides are exclusive. The
// inner max keeps the upper limit from falling below the lower one, which std::clamp does not
// allow.
POINT CropFrame::Held(POINT p) const {
  return POINT{std::clamp(p.x, m_bounds.left, std::max(m_bounds.left, m_bounds.right)),
               std::clamp(p.y, m_bounds.top, std::max(m_bounds.top, m_bounds.bottom))};
}

bool CropFrame::Press(POINT p) {
  if (!enabled) return false;
  m_hit = HitTest(p);
  if (m_state == kFramed) {
    if (m_hit == -1) {
      m_state = kNone;
    } else if (m_hit == kInside) {
      // Stores the pointer's distance from the frame's centre, so the frame does not jump when
      // dragged. With left 10, width 40 and a press at 20 this is -10; moving to 30 gives a left
      // side of 30 - 20 + 10 = 20.
      m_grabX = p.x - m_rect.left - (m_rect.right - m_rect.left) / 2;
      m_grabY = p.y - m_rect.top - (m_rect.bottom - m_rect.top) / 2;
    } else {
      m_grabX = m_grabY = 0;
    }
  }
  m_press = p;
  m_pressRect = m_rect;
  m_tracking = true;
  return true;
}

// Returns true only when the rectangle changed, so a caller can tell whether a redraw is needed.
bool CropFrame::Move(POINT point) {
  if (!m_tracking) return false;
  const RECT before = m_rect;
  if (m_state == kNone) {
    // A press outside the bounds starts the frame at the nearest point within them.
    const POINT start = Held(m_press);
    m_state = kDrawing;
    m_rect = RECT{start.x, start.y, start.x, start.y};
  }
  if (m_state == kDrawing) {
    const POINT p = Held(point);
    LONG mx = p.x, my = p.y;
    const LONG ax = m_rect.left, ay = m_rect.top;
    // The starting corner stays; the moving one keeps the ratio, giving way
    // where the bounds stop the height.
    if (m_fixedRatio && m_ratio > 0 && mx != ax && my != ay) {
      const double r = m_ratio;
      const LONG side = mx > ax ? 1 : -1;
      // Normally the width sets the height. With ratio 2, a start at (10, 10) and the pointer at
      // (50, 15), the bottom becomes 10 + 40 / 2 = 30. If the bounds end at 20, the pointer's
      // height of 5 is kept instead and the right side becomes 10 + 5 * 2 = 20.
      if (my > ay) {
        const LONG wanted = ay + Trunc(std::abs(mx - ax) / r);
        if (wanted > m_bounds.bottom) mx = ax + side * Trunc((my - ay) * r);
        else my = wanted;
      } else {
        const LONG wanted = ay - Trunc(std::abs(mx - ax) / r);
        if (wanted < m_bounds.top) mx = ax + side * Trunc((ay - my) * r);
        else my = wanted;
      }
    }
    m_rect.right = mx;
    m_rect.bottom = my;
  } else if (m_state == kFramed) {
    Resize(point);
  }
  return before.left != m_rect.left || before.top != m_rect.top || before.right != m_rect.right ||
         before.bottom != m_rect.bottom;
}

void CropFrame::Resize(POINT point) {
  if (m_fixedRatio && m_ratio > 0) {
    ResizeFixed(point);
    return;
  }
  const POINT p = Held(point);
  RECT& r = m_rect;
  switch (m_hit) {
    case 0: r.left = p.x, r.top = p.y; break;
    case 1: r.right = p.x, r.top = p.y; break;
    case 2: r.right = p.x, r.bottom = p.y; break;
    case 3: r.left = p.x, r.bottom = p.y; break;
    case 4: r.top = p.y; break;
    case 5: r.right = p.x; break;
    case 6: r.bottom = p.y; break;
    case 7: r.left = p.x; break;
    case kInside: {
      const LONG w = r.right - r.left, h = r.bottom - r.top;
      // Moving keeps the size: with bounds 0 to 100 and width 40, a wanted left of 80 becomes 60.
      // The outer max comes last, so a frame larger than the bounds rests on their left and top.
      const LONG left = std::max(m_bounds.left, std::min(p.x - w / 2 - m_grabX, m_bounds.right - w));
      const LONG top = std::max(m_bounds.top, std::min(p.y - h / 2 - m_grabY, m_bounds.bottom - h));
      r = RECT{left, top, left + w, top + h};
      break;
    }
    default: break;
  }
}

void CropFrame::ResizeFixed(POINT point) {
  const POINT p = Held(point);
  const double ratio = m_ratio;
  const RECT& b = m_bounds;
  RECT& r = m_rect;
  if (m_hit >= 0 && m_hit <= 3) {
    // The opposite corner stays; the dragged one keeps the ratio.
    const bool left = m_hit == 0 || m_hit == 3, top = m_hit == 0 || m_hit == 1;
    const LONG cx = left ? r.right : r.left, cy = top ? r.bottom : r.top;
    LONG dx = p.x - cx, dy = p.y - cy;
    // A zero difference gives no usable quotient, so the frame shrinks onto the fixed corner.
    if (dx == 0 || dy == 0) {
      dx = dy = 0;
    } else {
      const double s = double(dx) / double(dy);
      // Each helper pulls its difference back to the bounds and tells whether it had to, so that
      // the other one is recomputed only then.
      const auto cutX = [&] {
        if (cx + dx < b.left) dx = b.left - cx;
        else if (cx + dx > b.right) dx = b.right - cx;
        else return false;
        return true;
      };
      const auto cutY = [&] {
        if (cy + dy < b.top) dy = b.top - cy;
        else if (cy + dy > b.bottom) dy = b.bottom - cy;
        else return false;
        return true;
      };
      // The side that is too long for the ratio is shortened, so the frame fits between the fixed
      // corner and the pointer. With ratio 2, differences of 100 and 20 become 40 and 20, while 30
      // and 40 become 30 and 15. The last two branches do the same where the differences have
      // opposite signs, and keep those signs.
      if (s > 0 && s > ratio) {
        dx = Trunc(dy * ratio);
        if (cutX()) dy = Trunc(dx / ratio);
      } else if (s > 0) {
        dy = Trunc(dx / ratio);
        if (cutY()) dx = Trunc(ratio * dy);
      } else if (-s > ratio) {
        dx = Trunc(ratio * -dy);
        if (cutX()) dy = Trunc(-dx / ratio);
      } else {
        dy = Trunc(-dx / ratio);
        if (cutY()) dx = Trunc(-ratio * dy);
      }
    }
    (left ? r.left : r.right) = cx + dx;
    (top ? r.top : r.bottom) = cy + dy;
    return;
  }
  // An edge keeps the frame centred across it: the two sides beside it
  // move by half of what the ratio asks, as far as the bounds allow.
  const auto room = [](LONG a, LONG c) { return std::max<LONG>(0, std::min(a, c)); };
  switch (m_hit) {
    case 4:
    case 6: {
      const bool topEdge = m_hit == 4;
      LONG dy = p.y - (topEdge ? r.top : r.bottom);
      // Example with ratio 2 and the top edge pulled up by 30: dy and m are both -30, so each side
      // should move out by 30. With room for only 10, m becomes -10 and dy is recomputed as -10:
      // the frame grows by 20 in width and 10 in height. Shrinking makes grow negative and never
      // meets the limit.
      LONG m = Trunc(dy * ratio / 2);
      const LONG grow = topEdge ? -m : m;  // how far each side moves out
      const LONG limit = room(r.left - b.left, b.right - r.right);
      if (grow > limit) {
        m = topEdge ? -limit : limit;
        dy = Trunc(2.0 * m / ratio);
      }
      if (topEdge) r.top += dy, r.left += m, r.right -= m;
      else r.bottom += dy, r.left -= m, r.right += m;
      break;
    }
    case 5:
    case 7: {
      const bool rightEdge = m_hit == 5;
      LONG dx = p.x - (rightEdge ? r.right : r.left);
      // The same with the axes exchanged: at ratio 2, pulling the right edge out by 40 moves the
      // top and bottom out by 10 each.
      LONG m = Trunc(dx / ratio / 2);
      const LONG grow = rightEdge ? m : -m;
      const LONG limit = room(r.top - b.top, b.bottom - r.bottom);
      if (grow > limit) {
        m = rightEdge ? limit : -limit;
        dx = Trunc(ratio * 2.0 * m);
      }
      if (rightEdge) r.right += dx, r.top -= m, r.bottom += m;
      else r.left += dx, r.top += m, r.bottom -= m;
      break;
    }
    case kInside: {
      // Centred on the pointer.
      const LONG w = r.right - r.left, h = r.bottom - r.top;
      const LONG left = std::max(b.left, std::min(p.x - w / 2, b.right - w));
      const LONG top = std::max(b.top, std::min(p.y - h / 2, b.bottom - h));
      r = RECT{left, top, left + w, top + h};
      break;
    }
    default: break;
  }
}

void CropFrame::Release(POINT p) {
  if (!m_tracking) return;
  m_tracking = false;
  if (m_state == kDrawing) {
    RECT r = Normalised();
    r.left = std::max(r.left, m_bounds.left);
    r.top = std::max(r.top, m_bounds.top);
    r.right = std::min(r.right, m_bounds.right);
    r.bottom = std::min(r.bottom, m_bounds.bottom);
    m_rect = r;
    // A frame without width or height cuts nothing: it is no frame.
    if (r.right <= r.left || r.bottom <= r.top) {
      m_state = kNone;
      return;
    }
    m_state = kFramed;
    // Whole pixels rarely meet the ratio exactly, so later resizing follows the frame as drawn: at
    // 1.5 a width of 100 gets a height of 66, and the ratio becomes about 1.515.
    if (m_fixedRatio) m_ratio = double(r.right - r.left) / double(r.bottom - r.top);
  } else if (m_state == kFramed) {
    Resize(p);
    // Sides that crossed are put in order, so that in the next drag handle 0 is again the top
    // left.
    m_rect = Normalised();
  }
}

// A frame still being drawn is dropped; one being moved or resized returns to its place at the
// press.
void CropFrame::Cancel() {
  if (!m_tracking) return;
  m_tracking = false;
  if (m_state == kDrawing) m_state = kNone;
  m_rect = m_pressRect;
}

// The scales are image pixels per preview pixel and must not be zero. Positions are cut, sizes
// rounded to the nearest: at scale 4, a left of 10 gives 2 and a width of 10 gives (10 + 2) / 4 =
// 3.
RECT ImageToPreview(const RECT& r, float sx, float sy) {
  const LONG left = Trunc(r.left / sx), top = Trunc(r.top / sy);
  return RECT{left, top, left + Trunc((r.right - r.left + sx / 2) / sx),
              top + Trunc((r.bottom - r.top + sy / 2) / sy)};
}

RECT PreviewToImage(const RECT& r, float sx, float sy, int W, int H) {
  RECT out;
  out.left = Trunc(r.left * sx);
  out.top = Trunc(r.top * sy);
  out.right = out.left + Trunc((r.right - r.left) * sx + sx / 2);
  out.bottom = out.top + Trunc((r.bottom - r.top) * sy + sy / 2);
  // The far sides were computed from the unclamped position, so moving left or top here does not
  // shift them. Left stops at W - 1 and right at W: in an image 100 wide, a right side of 101
  // becomes 100.
  out.left = std::clamp<LONG>(out.left, 0, std::max(0, W - 1));
  out.top = std::clamp<LONG>(out.top, 0, std::max(0, H - 1));
  out.right = std::min<LONG>(out.right, W);
  out.bottom = std::min<LONG>(out.bottom, H);
  return out;
}

}  // namespace retouch
