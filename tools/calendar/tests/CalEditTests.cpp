// Direct editing rules: hit tests, handles, resizing limits, moving inside
// the page, the paired boxes and their arrangement.

#include <gtest/gtest.h>

#include "calendar/CalEdit.h"

namespace {

CALHITPAGE Page() {
  CALHITPAGE p{};
  p.printable = {0, 0, 400, 600};
  p.picture = {20, 20, 380, 300};
  p.year = {20, 20, 120, 60};       // overlaps the picture, smaller
  p.month = {200, 310, 380, 350};
  p.caption = {20, 560, 200, 590};
  p.days = {20, 360, 380, 540};
  p.weekday = {20, 360, 380, 390};
  p.prev = {20, 545, 100, 598};
  p.next = {300, 545, 380, 598};
  return p;
}

}  // namespace

TEST(CalEdit, HitTestTakesTheSmallestItem) {
  CALHITPAGE p = Page();
  struct Case {
    int x, y, kind;
  } cases[] = {
      {-1, 5, CALK_NONE}, {30, 30, CALK_YEAR}, {200, 200, CALK_PICTURE}, {250, 320, CALK_MONTH},
      {100, 370, CALK_WEEKDAY}, {100, 450, CALK_DAYS}, {5, 5, CALK_PAGE}, {30, 570, CALK_PAGE},
      {30, 550, CALK_PAGE},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTestItem(p, c.x, c.y), c.kind) << c.x << "," << c.y;
  p.captionShown = true;
  p.boxesShown = true;
  EXPECT_EQ(HitTestItem(p, 150, 570), CALK_CAPTION);
  EXPECT_EQ(HitTestItem(p, 30, 570), CALK_PREV);  // the smaller of two
  EXPECT_EQ(HitTestItem(p, 30, 550), CALK_PREV);
  EXPECT_EQ(HitTestItem(p, 310, 550), CALK_NEXT);
  // Equal areas: the picture wins.
  p.year = p.picture;
  EXPECT_EQ(HitTestItem(p, 30, 30), CALK_PICTURE);
  // A selection by menu keeps itself under a click inside it.
  EXPECT_EQ(HitTestItem(p, 100, 450, true, CALK_PICTURE, &p.days), CALK_PICTURE);
}

TEST(CalEdit, HandlesAroundTheFrame) {
  const RECT r{100, 100, 200, 150};
  EXPECT_EQ(HitTestHandle(r, 97, 97, CALK_YEAR), 0);
  EXPECT_EQ(HitTestHandle(r, 150, 97, CALK_YEAR), 1);
  EXPECT_EQ(HitTestHandle(r, 201, 125, CALK_YEAR), 3);
  EXPECT_EQ(HitTestHandle(r, 201, 151, CALK_YEAR), 4);
  EXPECT_EQ(HitTestHandle(r, 97, 125, CALK_YEAR), 7);
  EXPECT_FALSE(HitTestHandle(r, 150, 125, CALK_YEAR));
  EXPECT_FALSE(HitTestHandle(r, 97, 97, CALK_WEEKDAY));  // the header has none
  EXPECT_FALSE(HitTestHandle(r, 97, 97, CALK_PAGE));
}

TEST(CalEdit, ResizeKeepsTheAspectOfTextsAndRefusesTooSmallOrOutside) {
  const RECT page{0, 0, 400, 600};
  const RECT year{100, 100, 200, 150};
  // Handle 3 (right middle) of a text: the height follows the width.
  auto r = ResizeByHandle(year, 3, 40, 0, KindKeepsAspect(CALK_YEAR, false), 5, page);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->right, 240);
  EXPECT_EQ(r->bottom - r->top, 70);
  // Handle 0 keeps the right edge.
  r = ResizeByHandle(year, 0, 0, -10, true, 5, page);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->right, 200);
  EXPECT_EQ(r->left, 80);
  // The day grid never keeps its aspect; corner handles move both edges.
  EXPECT_FALSE(KindKeepsAspect(CALK_DAYS, true));
  EXPECT_TRUE(KindKeepsAspect(CALK_PICTURE, true));
  r = ResizeByHandle(year, 4, 10, 20, false, 20, page);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->right, 210);
  EXPECT_EQ(r->bottom, 170);
  // Limits: 20 pixels for grids and boxes, 5 for the rest, and the page.
  EXPECT_FALSE(ResizeByHandle(year, 3, -85, 0, false, KindMinimumSide(CALK_DAYS), page));
  EXPECT_TRUE(ResizeByHandle(year, 3, -85, 0, false, KindMinimumSide(CALK_YEAR), page));
  EXPECT_FALSE(ResizeByHandle(year, 3, 300, 0, false, 5, page));
}

TEST(CalEdit, MovingStaysOnThePage) {
  const RECT page{10, 10, 410, 610};
  const RECT days{100, 300, 300, 500};
  RECT r = MoveInside(days, 500, 0, page);
  EXPECT_EQ(r.right, 410);
  EXPECT_EQ(r.right - r.left, 200);
  r = MoveInside(days, -500, -500, page);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
}

TEST(CalEdit, PairedBoxesFollowAndNeverOverlap) {
  const RECT page{0, 0, 400, 600};
  RECT prev{20, 500, 120, 580}, next{280, 500, 380, 580};
  ASSERT_EQ(PairingOf(prev, next), CALPAIR_SIDE);
  // Side by side: the partner takes the same top and bottom.
  RECT grown{20, 480, 120, 580};
  ASSERT_TRUE(FollowResize(CALPAIR_SIDE, grown, next, page));
  EXPECT_EQ(next.top, 480);
  // A move that would overlap is refused.
  RECT moved = MoveInside(prev, 200, 0, page);
  RECT partner = next;
  EXPECT_FALSE(FollowMove(CALPAIR_SIDE, moved, partner, 200, 0, page));
  moved = MoveInside(prev, 0, -30, page);
  ASSERT_TRUE(FollowMove(CALPAIR_SIDE, moved, partner, 0, -30, page));
  EXPECT_EQ(partner.top, 450);

  // Arrangement: stacked, then a pair too wide for side by side.
  RECT a{20, 100, 220, 200}, b{300, 400, 380, 480};
  EXPECT_EQ(ArrangeBoxes(906, a, b, page), 0);
  EXPECT_EQ(b.left, 20);
  EXPECT_EQ(b.right, 220);
  EXPECT_FALSE(RectsOverlap(a, b));
  EXPECT_EQ(ArrangeBoxes(906, a, b, page), -1);  // already stacked
  RECT wide1{0, 0, 250, 50}, wide2{0, 100, 250, 150};
  EXPECT_EQ(ArrangeBoxes(905, wide1, wide2, page), 477);
  RECT tall1{0, 0, 50, 350}, tall2{100, 0, 150, 350};
  EXPECT_EQ(ArrangeBoxes(906, tall1, tall2, page), 478);
  // Side by side where the partner would pass the page edge: both shift.
  RECT c{250, 100, 350, 200}, d{260, 300, 360, 400};
  EXPECT_EQ(ArrangeBoxes(905, c, d, page), 0);
  EXPECT_EQ(d.right, 400);
  EXPECT_EQ(c.right, d.left);
  EXPECT_FALSE(RectsOverlap(c, d));
  EXPECT_EQ(kCalColorTable[47], 0xFFFFFFu);
  EXPECT_EQ(kCalColorTable[0], 0x8080FFu);
}
