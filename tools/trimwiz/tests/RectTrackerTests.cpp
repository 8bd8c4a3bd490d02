// The rectangle tracker's logic: handles, bounds, minimum size, the sticky
// bound and cancelling.
#include <gtest/gtest.h>

#include "trimwiz/RectTracker.h"

using namespace trimwiz;

namespace {

// The fixture is a 100 by 60 rectangle with 50 pixels free on its left and right and 20 above and
// below. The distances expected in the tests below come from these margins.
RectTracker Make() {
  RectTracker t;
  t.SetBounds(RECT{0, 0, 200, 100});
  t.SetRect(RECT{50, 20, 150, 80});
  return t;
}

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

}  // namespace

// Codes 0 to 3 are the corners clockwise from the top left, 4 to 7 the edge midpoints clockwise
// from the top.
TEST(RectTracker, HitCodes) {
  RectTracker t = Make();
  struct Case {
    POINT p;
    int hit;
  } cases[] = {{{50, 20}, 0},  {{150, 20}, 1}, {{150, 80}, 2}, {{50, 80}, 3}, {{100, 20}, 4},
               {{150, 50}, 5}, {{100, 80}, 6}, {{50, 50}, 7},  {{100, 50}, kHitMove},
               {{10, 10}, kHitNothing}};
  for (const Case& c : cases) EXPECT_EQ(t.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
  // A click outside starts no drag.
  EXPECT_EQ(t.BeginDrag(POINT{5, 5}), kHitNothing);
  EXPECT_FALSE(t.Dragging());
}

TEST(RectTracker, SetRectNormalisesAndClipsToTheBounds) {
  RectTracker t = Make();
  // Both pairs of edges are swapped and lie outside: ordering gives -20, -5, 250, 150, which is
  // then cut to the bounds.
  t.SetRect(RECT{250, 150, -20, -5});
  ExpectRect(t.Rect(), 0, 0, 200, 100);
}

TEST(RectTracker, TopLeftDraggedPastTheCornerStopsAtTheMinimum) {
  RectTracker t = Make();
  ASSERT_EQ(t.BeginDrag(POINT{50, 20}), 0);
  // The pointer passes the fixed corner at 150, 80, yet the rectangle does not flip: its left
  // stops at 150 - 18 = 132 and its top at 80 - 18 = 62.
  t.Drag(POINT{190, 95});
  t.EndDrag();
  ExpectRect(t.Rect(), 132, 62, 150, 80);  // 18 x 18
}

TEST(RectTracker, MoveStopsAtABoundAndSticksUntilTheMouseComesBack) {
  RectTracker t = Make();
  ASSERT_EQ(t.BeginDrag(POINT{100, 50}), kHitMove);
  t.Drag(POINT{180, 50});  // wants +80, the bound allows +50
  ExpectRect(t.Rect(), 100, 20, 200, 80);
  t.Drag(POINT{170, 50});  // back, but not past where it stopped (150)
  ExpectRect(t.Rect(), 100, 20, 200, 80);
  t.Drag(POINT{140, 50});  // 10 past the stop point: moves 10
  ExpectRect(t.Rect(), 90, 20, 190, 80);
  t.EndDrag();
}

TEST(RectTracker, RightClickRestoresTheStartingRectangle) {
  RectTracker t = Make();
  ASSERT_EQ(t.BeginDrag(POINT{150, 80}), 2);
  EXPECT_TRUE(t.Drag(POINT{120, 60}));
  ExpectRect(t.Rect(), 50, 20, 120, 60);
  t.CancelDrag();
  EXPECT_FALSE(t.Dragging());
  ExpectRect(t.Rect(), 50, 20, 150, 80);
}

TEST(RectTracker, EdgesStopAtTheirBounds) {
  RectTracker t = Make();
  int dx = -100, dy = -100;
  // Apply writes the distance really moved back into dx and dy, so the -100 asked for returns as
  // the free margins.
  t.Apply(0, dx, dy);
  EXPECT_EQ(dx, -50);
  EXPECT_EQ(dy, -20);
  ExpectRect(t.Rect(), 0, 0, 150, 80);
  dx = 500, dy = 500;
  t.Apply(2, dx, dy);
  ExpectRect(t.Rect(), 0, 0, 200, 100);
  dx = 5, dy = 5;
  t.Apply(9, dx, dy);  // no such handle: nothing moves
  EXPECT_EQ(dx, 0);
  ExpectRect(t.Rect(), 0, 0, 200, 100);
}
