#pragma once
// The rules of editing a calendar page directly: which item a point hits,
// the eight handles of a selection frame, resizing (aspect kept for texts),
// moving inside the printable rectangle, the pairing of the two
// adjacent-month boxes, their arrangement, and the menu's colour table.
// Display-free; the designer applies the results.

#include <array>
#include <optional>

#include "calendar/CalStyle.h"
#include "platform/WinTypes.h"

// Item kinds (the selection codes).
enum CalKind : int {
  CALK_NONE = 0,
  CALK_YEAR = 1,
  CALK_MONTH = 2,
  CALK_WEEKDAY = 3,
  CALK_DAYS = 4,
  CALK_CAPTION = 5,
  CALK_PICTURE = 6,
  CALK_PREV = 7,
  CALK_NEXT = 8,
  CALK_PAGE = 9,
};

constexpr int CAL_HANDLE_SIZE = 5;
constexpr int CAL_COLOR_COUNT = 48;
extern const std::array<COLORREF, CAL_COLOR_COUNT> kCalColorTable;

inline bool RectContains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
inline int64_t RectArea(const RECT& r) {
  return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}
bool RectsOverlap(const RECT& a, const RECT& b);
RECT ToRect(const int32_t rc[4]);
void FromRect(int32_t rc[4], const RECT& r);

// What the hit test looks at: the page's rectangles in pixels.
struct CALHITPAGE {
  RECT printable;
  RECT year, month, caption, prev, next, weekday, days, picture;
  bool captionShown = false;
  bool boxesShown = false;
};
// The smallest containing item (equal areas: the later in the order year,
// month, caption, previous, next, weekday, days; the picture wins only when
// not larger), 9 for the page, 0 outside the printable rectangle. With
// `keep`, a point inside `current`'s rectangle answers `current`.
int HitTestItem(const CALHITPAGE& page, int x, int y, bool keep = false, int current = CALK_NONE,
                const RECT* currentRect = nullptr);
// Handle 0..7 (clockwise from top left) of a selection frame under the point.
std::optional<int> HitTestHandle(const RECT& rect, int x, int y, int kind, int size = CAL_HANDLE_SIZE);
// The square of handle `i` around `rect`.
RECT HandleRect(const RECT& rect, int i, int size = CAL_HANDLE_SIZE);

// Whether a kind keeps its aspect while resized (the picture with the style's flag).
bool KindKeepsAspect(int kind, bool pictureKeepsAspect);
// The smallest side a kind may be resized to.
inline int KindMinimumSide(int kind) {
  return (kind == CALK_DAYS || kind == CALK_PREV || kind == CALK_NEXT) ? 20 : 5;
}
// `rect` resized by handle `handle` and the move (dx, dy); nullopt when the
// result is too small or leaves the printable rectangle.
std::optional<RECT> ResizeByHandle(const RECT& rect, int handle, int dx, int dy, bool keepAspect,
                                   int minimum, const RECT& printable);
// `rect` moved by (dx, dy) and pushed back inside the printable rectangle.
RECT MoveInside(const RECT& rect, int dx, int dy, const RECT& printable);

// How the two boxes lie to each other.
enum CalPairing : int { CALPAIR_SIDE = 0, CALPAIR_STACKED = 1, CALPAIR_FREE = 2 };
CalPairing PairingOf(const RECT& a, const RECT& b);
// The partner after the current box was resized: the matching edges follow;
// false when the boxes would overlap (both changes are undone).
bool FollowResize(CalPairing pairing, const RECT& current, RECT& partner, const RECT& printable);
// The partner after the current box moved by (dx, dy).
bool FollowMove(CalPairing pairing, const RECT& current, RECT& partner, int dx, int dy,
                const RECT& printable);
// Arranges side by side (905) or stacked (906): 0 done, 477 or 478 when the
// two do not fit, -1 when already so.
int ArrangeBoxes(int command, RECT& current, RECT& partner, const RECT& printable);
