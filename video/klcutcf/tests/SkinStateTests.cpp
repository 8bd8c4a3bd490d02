#include <gtest/gtest.h>

#include "klcutcf/BalloonLayout.h"
#include "klcutcf/SkinState.h"

using namespace klcutcf;

TEST(SkinState, ButtonAndStaticStringsAreRead) {
  ButtonState b;
  // An edit page row: strip 11101 column 64, 32 x 32 at (7, 169), mask
  // 11102 over the page background 10001.
  ASSERT_TRUE(ParseButtonState("11101;64;0;32;32;7;169;11102;10001", &b));
  EXPECT_EQ(b.faceId, 11101);
  EXPECT_EQ(b.cellX, 64);
  EXPECT_EQ(b.width, 32);
  EXPECT_EQ(b.height, 32);
  EXPECT_EQ(b.x, 7);
  EXPECT_EQ(b.y, 169);
  EXPECT_EQ(b.maskId, 11102);
  EXPECT_EQ(b.backgroundId, 10001);
  EXPECT_EQ(b.baseId, 0);
  EXPECT_TRUE(b.caption.empty());
  ASSERT_TRUE(ParseButtonState("1;0;0;80\n24;10;20;0;0;0;0;0;0;OK", &b));  // line feeds split too
  EXPECT_EQ(b.height, 24);
  EXPECT_EQ(b.caption, "OK");
  EXPECT_FALSE(ParseButtonState("", &b));

  StaticState s;
  ASSERT_TRUE(ParseStaticState("0;0;215;20;42;115;Mark In; then Out", &s));
  EXPECT_EQ(s.width, 215);
  EXPECT_EQ(s.height, 20);
  EXPECT_EQ(s.x, 42);
  EXPECT_EQ(s.y, 115);
  EXPECT_EQ(s.caption, "Mark In; then Out");  // the caption keeps its own ';'
  s.caption = "Total";
  EXPECT_EQ(FormatStaticState(s), "0;0;215;20;42;115;Total");
  ASSERT_TRUE(ParseStaticState("0;0;10;5", &s));
  EXPECT_EQ(s.height, 5);
  EXPECT_EQ(s.x, 0);
  EXPECT_TRUE(s.caption.empty());
  // Only the first 259 characters count.
  ASSERT_TRUE(ParseStaticState("0;0;1;1;0;0;" + std::string(400, 'x'), &s));
  EXPECT_EQ(s.caption.size(), 259u - 12u);
}

TEST(SkinState, ButtonCellAndEllipseHits) {
  struct Case {
    bool enabled, down, blinking, lit, hot;
    int cell;
  } cases[] = {
      {false, true, true, true, true, kCellDisabled}, {true, true, false, false, true, kCellDown},
      {true, false, true, true, false, kCellHot},     {true, false, true, false, true, kCellNormal},
      {true, false, false, false, true, kCellHot},    {true, false, false, false, false, kCellNormal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseButtonCell(c.enabled, c.down, c.blinking, c.lit, c.hot), c.cell);
  EXPECT_TRUE(InEllipse(30, 20, 15, 10));   // centre
  EXPECT_TRUE(InEllipse(30, 20, 0, 10));    // left end of the long axis
  EXPECT_TRUE(InEllipse(30, 20, 15, 0));    // top of the short axis
  EXPECT_FALSE(InEllipse(30, 20, 0, 0));    // the corner is outside
  EXPECT_FALSE(InEllipse(30, 20, 29, 19));
  EXPECT_FALSE(InEllipse(0, 20, 0, 0));
}

TEST(SkinState, BalloonSitsBelowRightAndFlipsAtTheEdges) {
  struct Case {
    int cx, cy, areaWidth;
    int x, y;
    bool pointerUp;
  } cases[] = {
      {100, 100, 800, 102, 115, true},        // below and right of the cursor
      {100, 590, 800, 102, 590 - 46, false},  // at the bottom: above it, pointer down
      {780, 100, 800, 780 - 116, 115, true},  // at the right edge: left of it
      {100, 100, 150, (150 - 116) / 2, 115, true},  // room on neither side: centred
  };
  for (const Case& c : cases) {
    // 100 x 20 of text on an area 600 high.
    const BalloonLayout b = LayOutBalloon(c.cx, c.cy, 100, 20, c.areaWidth, 600);
    EXPECT_EQ(b.width, 116) << c.cx;
    EXPECT_EQ(b.height, 46) << c.cx;
    EXPECT_EQ(b.x, c.x) << c.cx << "," << c.cy;
    EXPECT_EQ(b.y, c.y) << c.cx << "," << c.cy;
    EXPECT_EQ(b.tipY < b.baseY, c.pointerUp) << c.cx << "," << c.cy;
    EXPECT_GE(b.tipX, 0);
    EXPECT_LE(b.tipX, b.width);
  }
  // Text wider than the screen is cut to it.
  const BalloonLayout wide = LayOutBalloon(10, 10, 5000, 20, 800, 600);
  EXPECT_EQ(wide.width, 800 - 19 + 14 + 2);
}
