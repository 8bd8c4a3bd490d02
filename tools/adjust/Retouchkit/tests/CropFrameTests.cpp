#include <gtest/gtest.h>

#include <cmath>

#include "Retouchkit/CropFrame.h"

using namespace retouch;

namespace {

::testing::AssertionResult RectIs(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  if (r.left == l && r.top == t && r.right == rt && r.bottom == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                       << ")";
}

// A frame (100, 100, 250, 200) inside 400 x 300.
CropFrame Framed(bool fixed = false, double ratio = 1.5) {
  CropFrame f;
  f.SetBounds(RECT{0, 0, 400, 300});
  f.SetRect(RECT{100, 100, 250, 200});
  f.SetState(CropFrame::kFramed);
  f.SetRatio(fixed, ratio);
  return f;
}

void Drag(CropFrame& f, POINT from, POINT to) {
  ASSERT_TRUE(f.Press(from));
  f.Move(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
  f.Move(to);
  f.Release(to);
}

// One move: each move of the pointer is a step of its own.
void DragOnce(CropFrame& f, POINT from, POINT to) {
  ASSERT_TRUE(f.Press(from));
  f.Move(to);
  f.Release(to);
}

}  // namespace

TEST(CropFrame, DrawingANewFrame) {
  CropFrame f;
  f.SetBounds(RECT{0, 0, 400, 300});
  // Free: the frame follows the pointer and is held inside the bounds.
  Drag(f, POINT{50, 60}, POINT{500, 20});
  EXPECT_EQ(f.GetState(), CropFrame::kFramed);
  EXPECT_TRUE(RectIs(f.Rect(), 50, 20, 400, 60));

  // Fixed ratio, up and to the right: the starting corner stays.
  CropFrame g;
  g.SetBounds(RECT{0, 0, 400, 300});
  g.SetRatio(true, 1.5);
  Drag(g, POINT{100, 100}, POINT{250, 10});
  const RECT r = g.Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 100);
  EXPECT_NEAR(double(r.right - r.left) / (r.bottom - r.top), 1.5, 1.5 / (r.bottom - r.top));
  // Where the bounds stop the height, the width gives way.
  CropFrame h;
  h.SetBounds(RECT{0, 0, 400, 300});
  h.SetRatio(true, 1.5);
  Drag(h, POINT{100, 250}, POINT{300, 299});
  EXPECT_TRUE(RectIs(h.Rect(), 100, 250, 173, 299));

  // A press and release without a move draws nothing; neither does a
  // frame without width.
  CropFrame none;
  none.SetBounds(RECT{0, 0, 400, 300});
  ASSERT_TRUE(none.Press(POINT{10, 10}));
  none.Release(POINT{10, 10});
  EXPECT_EQ(none.GetState(), CropFrame::kNone);
  Drag(none, POINT{10, 10}, POINT{10, 90});
  EXPECT_EQ(none.GetState(), CropFrame::kNone);
  // Off (while Auto crop is on): no tracking at all.
  none.enabled = false;
  EXPECT_FALSE(none.Press(POINT{10, 10}));
}

TEST(CropFrame, HandlesResizeAndTheInsideMoves) {
  struct Case {
    const char* what;
    POINT from, to;
    RECT want;
  } cases[] = {
      {"top-left corner", {100, 100}, {80, 90}, {80, 90, 250, 200}},
      {"bottom-right corner past the bounds", {250, 200}, {450, 350}, {100, 100, 400, 300}},
      {"top edge", {175, 100}, {170, 120}, {100, 120, 250, 200}},
      {"left edge crossing the right one", {100, 150}, {300, 150}, {250, 100, 300, 200}},
      {"inside keeps the grab point", {120, 110}, {140, 150}, {120, 140, 270, 240}},
      {"inside held at the bounds", {120, 110}, {400, 0}, {250, 0, 400, 100}},
  };
  for (const Case& c : cases) {
    CropFrame f = Framed();
    Drag(f, c.from, c.to);
    EXPECT_EQ(f.GetState(), CropFrame::kFramed) << c.what;
    EXPECT_TRUE(RectIs(f.Rect(), c.want.left, c.want.top, c.want.right, c.want.bottom)) << c.what;
  }
  // A click outside the frame removes it.
  CropFrame f = Framed();
  ASSERT_TRUE(f.Press(POINT{20, 20}));
  f.Release(POINT{20, 20});
  EXPECT_EQ(f.GetState(), CropFrame::kNone);
  EXPECT_EQ(f.HitTest(POINT{150, 150}), -1);
}

TEST(CropFrame, FixedRatioResizes) {
  // The right edge 30 pixels out at 3:2: the height grows by 2 x 10,
  // split evenly.
  CropFrame f = Framed(true, 1.5);
  DragOnce(f, POINT{250, 150}, POINT{280, 150});
  EXPECT_TRUE(RectIs(f.Rect(), 100, 90, 280, 210));
  // The bottom edge down by 20: each side moves out by 15.
  f = Framed(true, 1.5);
  DragOnce(f, POINT{175, 200}, POINT{175, 220});
  EXPECT_TRUE(RectIs(f.Rect(), 85, 100, 265, 220));
  // The top edge up, stopped where the left side meets the bound.
  f = Framed(true, 1.5);
  f.SetRect(RECT{10, 100, 160, 200});
  DragOnce(f, POINT{85, 100}, POINT{85, 0});
  EXPECT_TRUE(RectIs(f.Rect(), 0, 87, 170, 200));
  // A corner: the opposite one stays and the ratio holds.
  f = Framed(true, 1.5);
  DragOnce(f, POINT{250, 200}, POINT{340, 230});
  EXPECT_TRUE(RectIs(f.Rect(), 100, 100, 295, 230));
  // The inside centres the frame on the pointer at the first move.
  f = Framed(true, 1.5);
  ASSERT_TRUE(f.Press(POINT{110, 110}));
  f.Move(POINT{111, 110});
  EXPECT_TRUE(RectIs(f.Rect(), 36, 60, 186, 160));
  f.Release(POINT{111, 110});
}

TEST(CropFrame, RightButtonCancelsTheDrag) {
  CropFrame f = Framed();
  ASSERT_TRUE(f.Press(POINT{250, 200}));
  f.Move(POINT{350, 280});
  EXPECT_TRUE(RectIs(f.Rect(), 100, 100, 350, 280));
  f.Cancel();
  EXPECT_TRUE(RectIs(f.Rect(), 100, 100, 250, 200));
  EXPECT_EQ(f.GetState(), CropFrame::kFramed);
  EXPECT_FALSE(f.Tracking());
  // A new frame being drawn is dropped.
  CropFrame g;
  g.SetBounds(RECT{0, 0, 400, 300});
  ASSERT_TRUE(g.Press(POINT{10, 10}));
  g.Move(POINT{90, 90});
  g.Cancel();
  EXPECT_EQ(g.GetState(), CropFrame::kNone);
}

TEST(CropFrame, PictureAndPreviewCoordinates) {
  // A 1000 x 800 picture shown at 250 x 200 (scale 4).
  EXPECT_TRUE(RectIs(ImageToPreview(RECT{10, 20, 110, 220}, 4, 4), 2, 5, 27, 55));
  EXPECT_TRUE(RectIs(PreviewToImage(RECT{2, 5, 27, 55}, 4, 4, 1000, 800), 8, 20, 110, 222));
  EXPECT_TRUE(RectIs(PreviewToImage(RECT{240, 190, 260, 210}, 4, 4, 1000, 800), 960, 760, 1000, 800));
  // At scale 1 both ways change nothing.
  EXPECT_TRUE(RectIs(ImageToPreview(RECT{3, 4, 50, 60}, 1, 1), 3, 4, 50, 60));
  EXPECT_TRUE(RectIs(PreviewToImage(RECT{3, 4, 50, 60}, 1, 1, 100, 100), 3, 4, 50, 60));
}
