// The stamp box: kept inside the picture, sized from a handle, held to the
// text's ratio; and the preview's zoom limits.

#include <gtest/gtest.h>

#include "stamper/StampBox.h"

using namespace stamper;

TEST(StampBox, MovesStopAtTheEdgesWithoutResizing) {
  const Box bounds{0, 0, 100, 50};
  Box b{90, 10, 110, 20};
  EXPECT_TRUE(ClampBox(b, bounds, 20, 10));
  EXPECT_EQ(b, (Box{80, 10, 100, 20}));
  b = {-5, -3, 15, 7};
  EXPECT_TRUE(ClampBox(b, bounds, 20, 10));
  EXPECT_EQ(b, (Box{0, 0, 20, 10}));
  EXPECT_FALSE(ClampBox(b, bounds));
}

TEST(StampBox, HandlesKeepTheOppositeSide) {
  struct Case {
    int handle;
    Box expected;
  } cases[] = {{0, {30, 30, 50, 40}}, {1, {10, 30, 30, 40}}, {2, {10, 20, 30, 30}}, {3, {30, 20, 50, 30}},
               {4, {10, 30, 30, 40}}, {5, {10, 20, 30, 30}}, {6, {10, 20, 30, 30}}, {7, {30, 20, 50, 30}},
               {8, {10, 20, 50, 40}}};
  for (const Case& c : cases) {
    Box b{10, 20, 50, 40};
    SetBoxFromSize(b, c.handle, 20, 10);
    EXPECT_EQ(b, c.expected) << c.handle;
  }
}

TEST(StampBox, RatioHeldWhileDragging) {
  const Box bounds{0, 0, 200, 100};
  // The top handle dragged: the width follows four times the new height.
  Box top{10, 30, 90, 50};
  RestoreBoxRatio(top, bounds, 4, 4.0);
  EXPECT_EQ(top.Width(), 4 * top.Height());
  EXPECT_EQ(top.bottom, 50);
  // The right handle dragged past the bounds: cut there, the height follows.
  Box right{150, 40, 260, 60};
  RestoreBoxRatio(right, bounds, 5, 2.0);
  EXPECT_EQ(right.right, 200);
  EXPECT_EQ(right.Width(), 50);
  EXPECT_EQ(right.Height(), 25);
  // The bottom handle dragged past the bounds: the width follows the cut.
  Box bottom{10, 40, 50, 140};
  RestoreBoxRatio(bottom, bounds, 6, 0.5);
  EXPECT_EQ(bottom, (Box{10, 40, 40, 100}));
  // A corner with a tall text (ratio below 1) is led by the height.
  Box corner{10, 10, 50, 90};
  RestoreBoxRatio(corner, bounds, 2, 0.5);
  EXPECT_EQ(corner, (Box{10, 10, 50, 90}));
}

TEST(StampBox, ZoomLimits) {
  EXPECT_TRUE(ZoomAllowed(1000, 800, 2.0));
  EXPECT_FALSE(ZoomAllowed(1000, 800, 2.1));
  EXPECT_TRUE(ZoomAllowed(640, 64, 0.5));
  EXPECT_FALSE(ZoomAllowed(640, 64, 0.4));
}
