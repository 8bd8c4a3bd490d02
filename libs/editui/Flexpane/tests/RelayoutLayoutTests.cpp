// Where each layout style puts a control as its owner grows and shrinks.

#include <gtest/gtest.h>

#include "Flexpane/RelayoutLayout.h"

namespace {

using flexpane::LayoutRect;
using flexpane::Margins;

struct Case {
  int style;
  SIZE client;
  RECT expected;
};

// Initial client 300 x 200; a 40 x 20 control with margins 10, 20, 250, 160
// (it sits at 10, 20 .. 50, 40).
constexpr SIZE kInitial{300, 200};
constexpr Margins kMargins{10, 20, 250, 160};
constexpr SIZE kControl{40, 20};

TEST(RelayoutLayout, EveryStyleAtGrownAndShrunkSizes) {
  const Case cases[] = {
      // Grown by 101 x 51.
      {0, {401, 251}, {10, 20, 50, 40}},
      {1, {401, 251}, {10, 71, 50, 91}},
      {2, {401, 251}, {111, 20, 151, 40}},
      {3, {401, 251}, {111, 71, 151, 91}},
      {4, {401, 251}, {10, 20, 151, 40}},
      {5, {401, 251}, {10, 71, 151, 91}},
      {6, {401, 251}, {10, 20, 50, 91}},
      {7, {401, 251}, {111, 20, 151, 91}},
      {8, {401, 251}, {10, 20, 151, 91}},
      {9, {401, 251}, {10, 20, 100, 91}},    // 50 more pixels of width
      {10, {401, 251}, {60, 20, 151, 91}},   // 50 pixels to the right
      {11, {401, 251}, {10, 20, 151, 65}},
      {12, {401, 251}, {10, 45, 151, 91}},
      {13, {401, 251}, {10, 20, 100, 65}},
      {14, {401, 251}, {60, 20, 151, 65}},
      {15, {401, 251}, {10, 45, 100, 91}},
      {16, {401, 251}, {60, 45, 151, 91}},
      {17, {401, 251}, {10, 45, 50, 65}},
      {18, {401, 251}, {60, 20, 100, 40}},
      {19, {401, 251}, {60, 45, 100, 65}},
      // Shrunk by 101 x 51: halves round toward zero (-50, -25).
      {1, {199, 149}, {10, -31, 50, -11}},
      {3, {199, 149}, {-91, -31, -51, -11}},
      {9, {199, 149}, {10, 20, 0, -11}},
      {10, {199, 149}, {-40, 20, -51, -11}},
      {16, {199, 149}, {-40, -5, -51, -11}},
      {19, {199, 149}, {-40, -5, 0, 15}},
      // Unchanged size: every style puts the control back where it was
      // registered (with a width and height that match its margins).
      {8, {300, 200}, {10, 20, 50, 40}},
      {16, {300, 200}, {10, 20, 50, 40}},
  };
  for (const Case& c : cases) {
    RECT r{};
    ASSERT_TRUE(LayoutRect(c.style, kMargins, c.client, kInitial, kControl, r)) << c.style;
    EXPECT_EQ(r.left, c.expected.left) << "style " << c.style << " at " << c.client.cx;
    EXPECT_EQ(r.top, c.expected.top) << "style " << c.style << " at " << c.client.cx;
    EXPECT_EQ(r.right, c.expected.right) << "style " << c.style << " at " << c.client.cx;
    EXPECT_EQ(r.bottom, c.expected.bottom) << "style " << c.style << " at " << c.client.cx;
  }
}

TEST(RelayoutLayout, StylesOutsideTheTableLeaveTheRectangleAlone) {
  RECT r{1, 2, 3, 4};
  EXPECT_FALSE(LayoutRect(20, kMargins, {400, 300}, kInitial, kControl, r));
  EXPECT_FALSE(LayoutRect(-1, kMargins, {400, 300}, kInitial, kControl, r));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
}

TEST(RelayoutLayout, MarginsOfControlsOutsideTheInitialArea) {
  const RECT initial{0, 0, 300, 200};
  // Right edge beyond the area: right margin 0; bottom beyond: negative kept.
  const Margins m = flexpane::MeasureMargins(RECT{250, 180, 320, 230}, initial);
  EXPECT_EQ(m.left, 250);
  EXPECT_EQ(m.top, 180);
  EXPECT_EQ(m.right, 0);
  EXPECT_EQ(m.bottom, -30);
}

TEST(RelayoutLayout, RectangleDifferenceKeepsWhatTheNewAreaLeavesUncovered) {
  struct DiffCase {
    RECT a, b;
    bool nonEmpty;
    RECT expected;
  } cases[] = {
      {{0, 0, 100, 50}, {0, 0, 60, 50}, true, {60, 0, 100, 50}},    // shrunk from the right
      {{0, 0, 100, 50}, {0, 20, 100, 80}, true, {0, 0, 100, 20}},   // moved down
      {{0, 0, 100, 50}, {10, 10, 20, 20}, true, {0, 0, 100, 50}},   // hole: the old area whole
      {{0, 0, 100, 50}, {-5, -5, 200, 200}, false, {0, 0, 0, 0}},   // covered
      {{0, 0, 100, 50}, {0, 0, 0, 0}, true, {0, 0, 100, 50}},       // nothing new
  };
  for (const auto& c : cases) {
    RECT out{};
    EXPECT_EQ(flexpane::SubtractRect(out, c.a, c.b), c.nonEmpty);
    EXPECT_EQ(out.left, c.expected.left);
    EXPECT_EQ(out.top, c.expected.top);
    EXPECT_EQ(out.right, c.expected.right);
    EXPECT_EQ(out.bottom, c.expected.bottom);
  }
}

}  // namespace
