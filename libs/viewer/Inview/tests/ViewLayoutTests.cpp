// Zoom, layout, scrolling and navigator sums of the view, without a window.

#include <gtest/gtest.h>

#include "DisplayQueue.h"
#include "NavigatorGeometry.h"
#include "PictureRender.h"
#include "ViewLayout.h"

using namespace inview;

namespace {

ViewLayout MakeLayout(int pw, int ph, int cw, int ch, bool fit = false) {
  ViewLayout l;
  l.SetPicture(pw, ph, MaxEnlargement(pw, ph), MaxReduction(pw, ph), false);
  l.SetClient(cw, ch);
  l.SetBorder(1, 1);
  int option = 0;
  l.Prepare(fit, fit, 1, option);
  return l;
}

}  // namespace

TEST(ZoomLimits, FollowThePictureSize) {
  struct Case {
    int w, h, enlarge, reduce;
  } cases[] = {
      {300, 200, 16, -100}, {2100, 100, 15, -100}, {40000, 1000, -1, -100},
      {50, 20, 16, -20},    {1, 1, 16, -1},        {70000, 70000, -2, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(MaxEnlargement(c.w, c.h), c.enlarge);
    EXPECT_EQ(MaxReduction(c.w, c.h), c.reduce);
  }
}

TEST(ViewLayout, FitsASmallPictureIntoTheView) {
  ViewLayout l = MakeLayout(300, 200, 1000, 800, true);
  ASSERT_TRUE(l.Fit());
  const RECT f = l.FitRect();
  EXPECT_EQ(RectWidth(f), 990);
  EXPECT_EQ(RectHeight(f), 660);
  EXPECT_EQ(f.left, (998 - 990 + 1) / 2);
  EXPECT_EQ(f.top, (798 - 660 + 1) / 2);
  EXPECT_NEAR(l.FitScale(), 300.0 / 990.0, 1e-4);
  EXPECT_NEAR(l.DisplayScale(), 3.3, 1e-3);
  // The picture point under the fitted picture's far corner is its own.
  const POINT p = l.ClientToPicture(POINT{f.right - 1, f.bottom - 1});
  EXPECT_NEAR(p.x, 299, 1);
  EXPECT_NEAR(p.y, 199, 1);
}

TEST(ViewLayout, ALargePictureFitsReducedAndCentred) {
  ViewLayout l = MakeLayout(4000, 3000, 1002, 802, true);
  EXPECT_EQ(l.Mode(), ZOOM_REDUCED);
  EXPECT_EQ(l.Factor(), 4);  // ceil(4000 / 1000) and ceil(3000 / 800)
  EXPECT_TRUE(l.WholeVisible());
  EXPECT_EQ(RectWidth(l.PicRect()), 1000);
  // Not fitted: actual size, scrolling from the top left.
  ViewLayout a = MakeLayout(4000, 3000, 1002, 802, false);
  EXPECT_EQ(a.Mode(), ZOOM_ENLARGED);
  EXPECT_EQ(a.Factor(), 1);
  EXPECT_EQ(a.ScrollFlags(), 3);
  EXPECT_EQ(a.ScrollPos().x, 0);
}

TEST(ViewLayout, ZoomInStepsUpToTheLimitThenBeeps) {
  ViewLayout l = MakeLayout(2100, 100, 800, 600);
  int expected = 2;
  for (; expected <= 15; ++expected) {
    ASSERT_EQ(l.ZoomCommand(ZOOMCMD_IN, std::nullopt), ZoomOutcome::Changed);
    EXPECT_EQ(l.Mode(), ZOOM_ENLARGED);
    EXPECT_EQ(l.Factor(), expected);
  }
  EXPECT_EQ(l.ZoomCommand(ZOOMCMD_IN, std::nullopt), ZoomOutcome::Beep);
  EXPECT_EQ(l.Factor(), 15);
  ViewLayout m = MakeLayout(2100, 100, 800, 600);
  EXPECT_EQ(m.ZoomCommand(ZOOMCMD_ENLARGE_LAST, std::nullopt), ZoomOutcome::Beep);
  EXPECT_EQ(m.ZoomCommand(ZOOMCMD_ENLARGE_LAST - 1, std::nullopt), ZoomOutcome::Changed);
  EXPECT_EQ(m.Factor(), 15);
}

TEST(ViewLayout, ZoomOutStepsDownToTheSmallestSide) {
  ViewLayout l = MakeLayout(60, 60, 800, 600);
  ASSERT_EQ(l.ZoomCommand(ZOOMCMD_ACTUAL, std::nullopt), ZoomOutcome::Changed);
  for (int expected = 2; expected <= 60; ++expected) {
    ASSERT_EQ(l.ZoomCommand(ZOOMCMD_OUT, std::nullopt), ZoomOutcome::Changed);
    EXPECT_EQ(l.Mode(), ZOOM_REDUCED);
    EXPECT_EQ(l.Factor(), std::min(expected, ZOOM_FACTOR_LIMIT));
    if (expected == ZOOM_FACTOR_LIMIT) break;
  }
  ViewLayout one = MakeLayout(1, 1, 800, 600);
  EXPECT_EQ(one.ZoomCommand(ZOOMCMD_OUT, std::nullopt), ZoomOutcome::Beep);
  // Zooming back in from a reduction by 2 shows the actual size.
  ViewLayout back = MakeLayout(60, 60, 800, 600);
  back.ZoomCommand(ZOOMCMD_OUT, std::nullopt);
  back.ZoomCommand(ZOOMCMD_IN, std::nullopt);
  EXPECT_EQ(back.DisplayedWidth(), 60);
}

TEST(ViewLayout, ZoomKeepsTheAnchorUnderTheCursor) {
  ViewLayout l = MakeLayout(2000, 2000, 500, 400);
  const POINT cursor{300, 200};
  const POINT before = l.ClientToPicture(cursor);
  POINT anchorClient{};
  ASSERT_EQ(l.ZoomCommand(ZOOMCMD_IN, cursor, &anchorClient), ZoomOutcome::Changed);
  EXPECT_EQ(l.ClientToPicture(anchorClient).x / 2, before.x / 2);
  EXPECT_EQ(l.ClientToPicture(anchorClient).y / 2, before.y / 2);
  // Round trip of a point at a reduction.
  l.SetZoomFactor(-3, true);
  const POINT p = l.PictureToClient(POINT{900, 900});
  EXPECT_NEAR(l.ClientToPicture(p).x, 900, 3);
}

TEST(ViewLayout, SmallZoomRectangleIsAClickZoom) {
  ViewLayout a = MakeLayout(2000, 1500, 800, 600);
  ViewLayout b = a;
  EXPECT_EQ(a.ZoomToRect(RECT{100, 100, 103, 103}), ZoomOutcome::Changed);
  EXPECT_EQ(b.ZoomCommand(ZOOMCMD_IN, std::nullopt), ZoomOutcome::Changed);
  EXPECT_EQ(a.Mode(), b.Mode());
  EXPECT_EQ(a.Factor(), b.Factor());
  EXPECT_EQ(a.ScrollPos().x, b.ScrollPos().x);
  // A larger rectangle fills the view: 200 x 150 picture pixels in 798 x 598.
  ViewLayout c = MakeLayout(2000, 1500, 800, 600);
  ASSERT_EQ(c.ZoomToRect(RECT{100, 100, 300, 250}), ZoomOutcome::Changed);
  EXPECT_EQ(c.Mode(), ZOOM_ENLARGED);
  EXPECT_EQ(c.Factor(), 3);
}

TEST(ViewLayout, FitTogglesAndPreviousZoomReturns) {
  ViewLayout l = MakeLayout(3000, 2000, 800, 600);
  int option = 0;
  ASSERT_EQ(l.ToggleFit(0, option), 1);
  EXPECT_TRUE(l.Fit());
  EXPECT_EQ(l.ToggleFit(1, option), 1);
  EXPECT_TRUE(l.Fit());
  l.SetZoomFactor(2, true);
  EXPECT_FALSE(l.Fit());
  EXPECT_EQ(l.ToggleFit(2, option), 0);
  ASSERT_TRUE(l.PreviousZoom(option));
  EXPECT_TRUE(l.Fit());
}

TEST(ViewLayout, ZoomOptionIsKeptWithinThePicturesLimits) {
  ViewLayout l;
  l.SetPicture(3000, 100, MaxEnlargement(3000, 100), MaxReduction(3000, 100), false);
  l.SetClient(800, 600);
  int option = 16;
  l.ComputeZoom(option);
  EXPECT_EQ(option, 10);  // 32767 / 3000
  EXPECT_EQ(l.Factor(), 10);
  option = -1;
  l.ComputeZoom(option);
  EXPECT_EQ(option, -2);
  EXPECT_EQ(l.Mode(), ZOOM_REDUCED);
  // A picture too large for any enlargement never turns the option negative.
  ViewLayout huge;
  huge.SetPicture(40000, 1000, MaxEnlargement(40000, 1000), MaxReduction(40000, 1000), false);
  huge.SetClient(800, 600);
  option = 3;
  huge.ComputeZoom(option);
  EXPECT_EQ(option, 1);
  EXPECT_EQ(huge.Mode(), ZOOM_ACTUAL);
}

TEST(ViewLayout, ArrowKeysScrollATwentiethOfTheView) {
  ViewLayout l = MakeLayout(4000, 3000, 802, 602);
  l.UpdateScrollSteps();
  EXPECT_EQ(l.LineStep().x, 40);
  EXPECT_EQ(l.LineStep().y, 30);
  EXPECT_EQ(l.Scroll(ScrollDir::Horizontal, ScrollAmount::LineForward).x, 40);
  EXPECT_EQ(l.Scroll(ScrollDir::Horizontal, ScrollAmount::LineBack).x, -40);
  EXPECT_EQ(l.Scroll(ScrollDir::Horizontal, ScrollAmount::LineBack).x, 0);
  l.ScrollTo(POINT{100000, 100000});
  EXPECT_EQ(l.ScrollPos().x, 4000 - 800);
  EXPECT_EQ(l.ScrollPos().y, 3000 - 600);
  // A picture that fits never scrolls.
  ViewLayout small = MakeLayout(100, 100, 800, 600);
  EXPECT_EQ(small.Scroll(ScrollDir::Vertical, ScrollAmount::PageForward).y, 0);
}

TEST(DisplayQueue, PieceSizesAndTilesAnchoredAtTheTopLeft) {
  struct Case {
    int mode, factor, piece;
  } cases[] = {{1, 1, 128}, {1, 2, 64}, {1, 16, 8}, {0, 1, 128}, {2, 2, 128}, {2, 3, 256},
               {2, 4, 256}, {2, 5, 384}, {2, 8, 384}, {2, 9, 512}, {2, 0, 512}};
  for (const Case& c : cases) EXPECT_EQ(PieceSize(c.mode, c.factor), c.piece) << c.mode << "/" << c.factor;
  const auto pieces = CutIntoPieces(RECT{200, 200, 300, 260}, 1000, 500, 128);
  ASSERT_FALSE(pieces.empty());
  for (const RECT& r : pieces) {
    EXPECT_EQ(r.left % 128, 0);
    EXPECT_EQ(r.top % 128, 0);
  }
  EXPECT_EQ(pieces.front().left, 128);  // 200 - 30 lies in the second column
  EXPECT_EQ(pieces.back().right, 384);  // 300 + 30 ends in the third
  EXPECT_TRUE(CutIntoPieces(RECT{2000, 0, 2100, 10}, 1000, 500, 128).empty());
  // The first-served window draws first.
  DisplayQueue q;
  std::vector<int> order;
  int a = 0, b = 0;
  q.Add(&a, pieces, [&](const RECT&) { order.push_back(1); });
  q.Add(&b, {RECT{0, 0, 1, 1}}, [&](const RECT&) { order.push_back(2); });
  q.SetFirstService(&b);
  q.RunAll();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), 2);
  EXPECT_FALSE(q.IsPending(&a));
}

TEST(Navigator, SizeFrameAndPlacement) {
  const SIZE s = NavigatorSize(1024);
  EXPECT_EQ(s.cx, 256);
  EXPECT_EQ(s.cy, 157);
  // A 4000 x 3000 picture in 256 x 157: reduced by 20.
  const NavigatorThumb t = LayoutThumb(4000, 3000, 256, 157);
  EXPECT_EQ(t.mode, 2);
  EXPECT_EQ(t.factor, 20);
  EXPECT_EQ(t.rect.right - t.rect.left, 200);
  // The view shows a quarter of the width from the left.
  const RECT f = NavigatorFrame(t.rect, SIZE{4000, 3000}, POINT{0, 0}, SIZE{1000, 750});
  EXPECT_EQ(f.left, t.rect.left);
  EXPECT_EQ(f.right - f.left, 50);
  // A picture that fits: the frame is the whole thumbnail, nothing scrolls.
  const NavigatorThumb w = LayoutThumb(100, 50, 256, 157);
  const RECT whole = NavigatorFrame(w.rect, SIZE{100, 50}, POINT{0, 0}, SIZE{800, 600});
  EXPECT_EQ(whole.left, w.rect.left);
  EXPECT_EQ(whole.right, w.rect.right);
  EXPECT_EQ(ScrollForFrame(whole, w.rect, SIZE{100, 50}, SIZE{800, 600}).x, 0);
  // Near the right edge of the screen the window moves inside and the
  // cursor goes onto the frame.
  const RECT screen{0, 0, 1024, 768};
  const NavigatorPlacement p = PlaceNavigator(POINT{1020, 300}, f, s, SIZE{1, 1}, screen);
  EXPECT_TRUE(p.moved);
  EXPECT_LE(p.topLeft.x + s.cx, 1024);
  EXPECT_LT(p.cursor.x, 1020);
  const NavigatorPlacement q = PlaceNavigator(POINT{500, 300}, f, s, SIZE{1, 1}, screen);
  EXPECT_FALSE(q.moved);
  EXPECT_EQ(q.cursor.x, 500);
  // Moving the frame to the far right scrolls the view to its far right.
  RECT right = f;
  right.left = t.rect.right - 50;
  right.right = t.rect.right;
  EXPECT_EQ(ScrollForFrame(right, t.rect, SIZE{4000, 3000}, SIZE{1000, 750}).x, 3000);
}

TEST(PictureRender, ReducesByAveragingAndEnlargesByRepeating) {
  // 4 x 2 picture: columns of 0, 100, 200, 50 in every channel.
  const uint8_t cols[4] = {0, 100, 200, 50};
  std::vector<uint8_t> px;
  for (int y = 0; y < 2; ++y)
    for (uint8_t c : cols) px.insert(px.end(), {c, c, c});
  const PictureBits pic{px.data(), 4, 2};
  const auto half = RenderZoomed(pic, ZOOM_REDUCED, 2, RECT{0, 0, 2, 1});
  ASSERT_EQ(half.size(), 6u);
  EXPECT_EQ(half[0], 50);
  EXPECT_EQ(half[3], 125);
  const auto twice = RenderZoomed(pic, ZOOM_ENLARGED, 2, RECT{2, 0, 4, 1});
  ASSERT_EQ(twice.size(), 6u);
  EXPECT_EQ(twice[0], 100);
  EXPECT_EQ(twice[3], 100);
  EXPECT_TRUE(RenderZoomed(pic, ZOOM_ACTUAL, 1, RECT{10, 10, 20, 20}).empty());
  // Fitting 7 x 5 into 3 x 2 (uneven boxes of 2 or 3 columns and 2 or 3
  // rows), 3 x 600 into 1 x 2 (boxes of 300 rows), 25 x 10 into 5 x 2 (even
  // boxes of 5 x 5), 23 x 9 into 4 x 2 (5 or 6 columns), 50 x 7 into 4 x 2
  // (12 or 13 columns) and 300 x 600 into 1 x 2 (90000 pixels a box), in
  // a pattern and in white (the largest sums): each pixel is the rounded
  // mean of its box.
  struct FitCase {
    int w, h, fw, fh;
    bool white;
  };
  for (const FitCase f : {FitCase{7, 5, 3, 2, false}, FitCase{3, 600, 1, 2, false}, FitCase{25, 10, 5, 2, false},
                          FitCase{23, 9, 4, 2, false}, FitCase{50, 7, 4, 2, false}, FitCase{300, 600, 1, 2, false},
                          FitCase{7, 5, 3, 2, true}, FitCase{25, 10, 5, 2, true}, FitCase{300, 600, 1, 2, true}}) {
    std::vector<uint8_t> src(static_cast<size_t>(f.w) * f.h * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = f.white ? 255 : static_cast<uint8_t>(i * 37 % 256);
    const auto fitted = RenderFitted(PictureBits{src.data(), f.w, f.h}, f.fw, f.fh);
    ASSERT_EQ(fitted.size(), static_cast<size_t>(f.fw) * f.fh * 3);
    for (int y = 0; y < f.fh; ++y)
      for (int x = 0; x < f.fw; ++x)
        for (int c = 0; c < 3; ++c) {
          unsigned sum = 0, n = 0;
          for (int sy = y * f.h / f.fh; sy < (y + 1) * f.h / f.fh; ++sy)
            for (int sx = x * f.w / f.fw; sx < (x + 1) * f.w / f.fw; ++sx, ++n)
              sum += src[(static_cast<size_t>(sy) * f.w + sx) * 3 + c];
          EXPECT_EQ(fitted[(static_cast<size_t>(y) * f.fw + x) * 3 + c], (sum + n / 2) / n)
              << f.w << "x" << f.h << " " << x << "," << y << "," << c;
        }
  }
  // Fitted in parallel or not, the result is the same.
  std::vector<uint8_t> big(static_cast<size_t>(2000) * 1500 * 3);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 % 251);
  const PictureBits large{big.data(), 2000, 1500};
  EXPECT_TRUE(RenderFittedParallel(large, 640, 480) == RenderFitted(large, 640, 480));
  EXPECT_EQ(RenderFitted(large, 640, 480, 100, 120).size(), 640u * 20 * 3);
  // So are the rows from one on (what a reading left to fit), a part large
  // enough to be shared out or too small for it.
  for (const int first : {37, 470}) {
    const auto whole = RenderFitted(large, 640, 480);
    EXPECT_TRUE(RenderFittedParallel(large, 640, 480, first, 480) ==
                std::vector<uint8_t>(whole.begin() + static_cast<ptrdiff_t>(first) * 640 * 3, whole.end()))
        << first;
  }
}
