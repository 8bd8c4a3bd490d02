/*
 * Mouse geometry for a calendar page: which item or handle lies under a point, and where an item
 * ends up after a resize, a move or a rearrangement. No state is kept; results are returned or
 * written to the rectangles passed in. Two boxes can be linked as a pair, and the partner then
 * follows the current one. PairingOf has to run before the current box changes, because
 * FollowResize and FollowMove expect the old pairing together with the new current rectangle.
 */
#include "calendar/CalEdit.h"

#include <algorithm>

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
const std::array<COLORREF, CAL_COLOR_COUNT> kCalColorTable = {
    0x8080FF, 0x0000FF, 0x404080, 0x000080, 0x000040, 0x000000,
    0x80FFFF, 0x00FFFF, 0x4080FF, 0x0080FF, 0x004080, 0x008080,
    0x80FF80, 0x00FF80, 0x00FF00, 0x008000, 0x004000, 0x408080,
    0x80FF00, 0x40FF00, 0x808000, 0x408000, 0x404000, 0x808080,
    0xFFFF80, 0xFFFF00, 0x804000, 0xFF0000, 0x800000, 0x808040,
    0xFF8000, 0xC08000, 0xFF8080, 0xC00000, 0x400000, 0xC0C0C0,
    0xC080FF, 0xC08080, 0x400080, 0x800080, 0x400040, 0x400040,
    0xFF80FF, 0xFF00FF, 0x8000FF, 0xFF0080, 0x800040, 0xFFFFFF,
};

// Strict comparisons: boxes that merely share an edge do not overlap, so flush neighbours pass the
// checks in FollowResize, FollowMove and ArrangeBoxes.
bool RectsOverlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT ToRect(const int32_t rc[4]) { return RECT{rc[0], rc[1], rc[2], rc[3]}; }
void FromRect(int32_t rc[4], const RECT& r) {
  rc[0] = r.left, rc[1] = r.top, rc[2] = r.right, rc[3] = r.bottom;
}

// The smallest rectangle under the point wins. `bound` shrinks with each hit, and on equal areas
// the later test wins because of <=. With `keep`, the current item holds on to the point even
// where a smaller one covers it.
int HitTestItem(const CALHITPAGE& page, int x, int y, bool keep, int current, const RECT* currentRect) {
  if (!RectContains(page.printable, x, y)) return CALK_NONE;
  if (keep && currentRect && current != CALK_NONE && RectContains(*currentRect, x, y)) return current;
  int64_t bound = RectArea(page.printable);
  int result = CALK_PAGE;
  auto test = [&](int kind, const RECT& r) {
    if (RectContains(r, x, y) && RectArea(r) <= bound) {
      result = kind;
      bound = RectArea(r);
    }
  };
  test(CALK_YEAR, page.year);
  test(CALK_MONTH, page.month);
  if (page.captionShown) test(CALK_CAPTION, page.caption);
  if (page.boxesShown) {
    test(CALK_PREV, page.prev);
    test(CALK_NEXT, page.next);
  }
  // On the weekday line the days are not tested, so they cannot take the hit from it.
  const bool inHeader = RectContains(page.weekday, x, y);
  test(CALK_WEEKDAY, page.weekday);
  if (!inHeader) test(CALK_DAYS, page.days);
  if (RectContains(page.picture, x, y) && RectArea(page.picture) <= bound) result = CALK_PICTURE;
  return result;
}

// Handles run clockwise from the top left corner: 0, 2, 4, 6 are corners, 1, 3, 5, 7 edge middles.
// They sit outside the rectangle shrunk by one pixel. With left 10, right 110 and a = 6, handle 0
// spans x 5..11 and handle 4 spans 109..115.
RECT HandleRect(const RECT& rect, int i, int a) {
  const RECT r{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  const int mx = (r.left + r.right) / 2 - a / 2, my = (r.top + r.bottom) / 2 - a / 2;
  int x = 0, y = 0;
  switch (i) {
    case 0: x = r.left - a, y = r.top - a; break;
    case 1: x = mx, y = r.top - a; break;
    case 2: x = r.right, y = r.top - a; break;
    case 3: x = r.right, y = my; break;
    case 4: x = r.right, y = r.bottom; break;
    case 5: x = mx, y = r.bottom; break;
    case 6: x = r.left - a, y = r.bottom; break;
    default: x = r.left - a, y = my; break;
  }
  return RECT{x, y, x + a, y + a};
}

// Where handles of a small item overlap, the lowest number wins.
std::optional<int> HitTestHandle(const RECT& rect, int x, int y, int kind, int size) {
  if (kind == CALK_NONE || kind == CALK_PAGE || kind == CALK_WEEKDAY) return std::nullopt;
  for (int i = 0; i < 8; ++i)
    if (RectContains(HandleRect(rect, i, size), x, y)) return i;
  return std::nullopt;
}

bool KindKeepsAspect(int kind, bool pictureKeepsAspect) {
  switch (kind) {
    case CALK_YEAR: case CALK_MONTH: case CALK_WEEKDAY: case CALK_CAPTION: return true;
    case CALK_PICTURE: return pictureKeepsAspect;
    default: return false;
  }
}

// Returns nothing when the result is not allowed, so the caller can keep the old rectangle. With a
// kept aspect, handles 3 and 7 follow dx and derive the height; the others follow dy, ignore dx
// and derive the width. Example: 200 x 100 dragged by handle 4 with dy = 10 becomes 220 x 110.
std::optional<RECT> ResizeByHandle(const RECT& rect, int handle, int dx, int dy, bool keepAspect,
                                   int minimum, const RECT& printable) {
  RECT r = rect;
  const int oldW = rect.right - rect.left, oldH = rect.bottom - rect.top;
  if (oldW <= 0 || oldH <= 0) return std::nullopt;
  if (keepAspect) {
    if (handle == 3 || handle == 7) {
      if (handle == 3) r.right += dx; else r.left += dx;
      r.bottom = r.top + CalMulDiv(r.right - r.left, oldH, oldW);
    } else {
      const bool top = handle <= 2;
      if (top) r.top += dy; else r.bottom += dy;
      const int width = CalMulDiv(r.bottom - r.top, oldW, oldH);
      // The left corners keep the right edge fixed; the rest, including the edge middles 1 and 5,
      // keep the left edge.
      if (handle == 0 || handle == 6) r.left = r.right - width; else r.right = r.left + width;
    }
  } else {
    if (handle == 0 || handle == 6 || handle == 7) r.left += dx;
    if (handle == 2 || handle == 3 || handle == 4) r.right += dx;
    if (handle == 0 || handle == 1 || handle == 2) r.top += dy;
    if (handle == 4 || handle == 5 || handle == 6) r.bottom += dy;
  }
  // Dragging an edge past its opposite gives a negative size, which a positive minimum rejects
  // too.
  if (r.right - r.left < minimum || r.bottom - r.top < minimum) return std::nullopt;
  if (r.left < printable.left || r.top < printable.top || r.right > printable.right ||
      r.bottom > printable.bottom)
    return std::nullopt;
  return r;
}

namespace {
// Shifts without resizing, so the result fits only if `r` is no wider than `p`. With `p` 0..100,
// 90..120 becomes 70..100.
void PushInsideX(RECT& r, const RECT& p) {
  if (r.right > p.right) {
    const int d = r.right - p.right;
    r.left -= d, r.right -= d;
  } else if (r.left < p.left) {
    const int d = p.left - r.left;
    r.left += d, r.right += d;
  }
}
void PushInsideY(RECT& r, const RECT& p) {
  if (r.bottom > p.bottom) {
    const int d = r.bottom - p.bottom;
    r.top -= d, r.bottom -= d;
  } else if (r.top < p.top) {
    const int d = p.top - r.top;
    r.top += d, r.bottom += d;
  }
}
}  // namespace

RECT MoveInside(const RECT& rect, int dx, int dy, const RECT& printable) {
  RECT r{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  PushInsideX(r, printable);
  PushInsideY(r, printable);
  return r;
}

// Exact equality counts, and equal tops are tested before equal lefts.
CalPairing PairingOf(const RECT& a, const RECT& b) {
  if (a.top == b.top) return CALPAIR_SIDE;
  if (a.left == b.left) return CALPAIR_STACKED;
  return CALPAIR_FREE;
}

// A side partner takes over top and bottom but keeps its width; a stacked one takes over left and
// right but keeps its height. On false the partner is untouched.
bool FollowResize(CalPairing pairing, const RECT& current, RECT& partner, const RECT& printable) {
  RECT p = partner;
  if (pairing == CALPAIR_SIDE) {
    p.top = current.top, p.bottom = current.bottom;
    PushInsideX(p, printable);
  } else if (pairing == CALPAIR_STACKED) {
    p.left = current.left, p.right = current.right;
    PushInsideY(p, printable);
  } else {
    PushInsideX(p, printable);
    PushInsideY(p, printable);
  }
  if (RectsOverlap(p, current)) return false;
  partner = p;
  return true;
}

// Only the shared coordinate follows: dy for a side pair, dx for a stacked one. A free partner
// stays put, yet is still checked for overlap.
bool FollowMove(CalPairing pairing, const RECT& current, RECT& partner, int dx, int dy,
                const RECT& printable) {
  RECT p = partner;
  if (pairing == CALPAIR_SIDE) p = MoveInside(p, 0, dy, printable);
  else if (pairing == CALPAIR_STACKED) p = MoveInside(p, dx, 0, printable);
  if (RectsOverlap(p, current)) return false;
  partner = p;
  return true;
}

// Command 905 puts the boxes side by side, 906 stacks them. Returns 0 when done, -1 if they
// already stand that way, 477 or 478 if the page is too narrow or too low; both boxes change only
// on 0.
int ArrangeBoxes(int command, RECT& current, RECT& partner, const RECT& printable) {
  const CalPairing now = PairingOf(current, partner);
  if ((command == 905 && now == CALPAIR_SIDE) || (command == 906 && now == CALPAIR_STACKED)) return -1;
  const int cw = current.right - current.left, ch = current.bottom - current.top;
  const int pw = partner.right - partner.left, ph = partner.bottom - partner.top;
  if (command == 905 && cw + pw > printable.right - printable.left) return 477;
  if (command == 906 && ch + ph > printable.bottom - printable.top) return 478;
  if (command != 905 && command != 906) return 0;
  RECT p = partner;
  if (command == 905) {
    p.top = current.top, p.bottom = current.bottom;
    if (RectsOverlap(p, current)) {
      const bool right = (p.left + p.right) >= (current.left + current.right);
      if (right) {
        p.left = current.right, p.right = p.left + pw;
        if (p.right > printable.right) {
          // No room beyond the current box: the partner goes to the page edge and the current box
          // moves back. With a page of 0..100, current 50..80 and a partner 40 wide, the partner
          // gets 60..100 and current 30..60. The size check above guarantees that both fit.
          p.right = printable.right, p.left = p.right - pw;
          current.right = p.left, current.left = current.right - cw;
        }
      } else {
        p.right = current.left, p.left = p.right - pw;
        if (p.left < printable.left) {
          p.left = printable.left, p.right = p.left + pw;
          current.left = p.right, current.right = current.left + cw;
        }
      }
    }
  } else {
    p.left = current.left, p.right = current.right;
    if (RectsOverlap(p, current)) {
      const bool below = (p.top + p.bottom) >= (current.top + current.bottom);
      if (below) {
        p.top = current.bottom, p.bottom = p.top + ph;
        if (p.bottom > printable.bottom) {
          p.bottom = printable.bottom, p.top = p.bottom - ph;
          current.bottom = p.top, current.top = current.bottom - ch;
        }
      } else {
        p.bottom = current.top, p.top = p.bottom - ph;
        if (p.top < printable.top) {
          p.top = printable.top, p.bottom = p.top + ph;
          current.top = p.bottom, current.bottom = current.top + ch;
        }
      }
    }
  }
  partner = p;
  return 0;
}
