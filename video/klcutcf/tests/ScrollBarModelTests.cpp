#include <gtest/gtest.h>

#include "klcutcf/ScrollBarModel.h"

using klcutcf::CScrollBarModel;
using klcutcf::SbRect;

namespace {

// A horizontal bar 200 x 16 with 14 x 14 arrows, a 10 pixel thumb of at
// least 12 pixels: the track runs from 14 to 186 (172 pixels).
CScrollBarModel Bar(int minimum, int maximum, int page, int line = 1) {
  CScrollBarModel bar(false);
  bar.SetPieces({14, 14, 0, 10, 12});
  bar.SetSize(200, 16);
  bar.SetLine(line);
  bar.SetPage(page);
  bar.SetRange(minimum, maximum, 0);
  return bar;
}

}  // namespace

TEST(ScrollBarModel, LayoutOfTheParts) {
  CScrollBarModel bar = Bar(0, 9, 4);
  EXPECT_EQ(bar.FirstArrow(), (SbRect{0, 1, 14, 14}));
  EXPECT_EQ(bar.SecondArrow(), (SbRect{186, 1, 14, 14}));
  EXPECT_EQ(bar.Track(), (SbRect{14, 0, 172, 16}));
  EXPECT_EQ(bar.Thumb(), (SbRect{14, 3, 68, 10}));  // 4 / 10 of the track
  EXPECT_EQ(bar.MaxPosition(), 6);
  EXPECT_FALSE(bar.NothingToScroll());

  CScrollBarModel vertical(true);
  vertical.SetPieces({10, 12, 6, 0, 8});
  vertical.SetSize(16, 100);
  vertical.SetPage(100);
  vertical.SetRange(0, 999, 0);
  EXPECT_EQ(vertical.FirstArrow(), (SbRect{3, 0, 10, 12}));
  EXPECT_EQ(vertical.SecondArrow(), (SbRect{3, 88, 10, 12}));
  EXPECT_EQ(vertical.Track(), (SbRect{5, 12, 6, 76}));
  EXPECT_EQ(vertical.Thumb(), (SbRect{5, 12, 6, 8}));  // 7 pixels would be below the pieces' length
  // A line of 10 rounds the span up to whole lines.
  vertical.SetLine(10);
  vertical.SetRange(0, 994, 0);
  EXPECT_EQ(vertical.MaxPosition(), 1000 - 100);
}

TEST(ScrollBarModel, HitTestAndThumbPlacement) {
  CScrollBarModel bar = Bar(0, 9, 4);
  bar.SetPosition(5);
  // 5 of 10 positions: ceil(86) pixels into the track.
  EXPECT_EQ(bar.Thumb().x, 14 + 86);
  struct Case {
    int x, part;
  } cases[] = {{0, CScrollBarModel::kFirstArrow}, {13, CScrollBarModel::kFirstArrow},
               {14, CScrollBarModel::kPageBefore}, {99, CScrollBarModel::kPageBefore},
               {100, CScrollBarModel::kThumb},     {167, CScrollBarModel::kThumb},
               {168, CScrollBarModel::kPageAfter}, {186, CScrollBarModel::kSecondArrow}};
  for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.x, 8), c.part) << c.x;
  EXPECT_EQ(bar.HitTest(50, 0), CScrollBarModel::kPageBefore);  // the track is the bar's full height
  EXPECT_EQ(bar.HitTest(-1, 8), CScrollBarModel::kNone);
  // A position near the end pushes the thumb back inside the track.
  bar.SetPosition(9);
  EXPECT_EQ(bar.Thumb().x + bar.Thumb().width, 186);
}

TEST(ScrollBarModel, ActionsClampAndSendOnlyChanges) {
  CScrollBarModel bar = Bar(0, 9, 4);
  struct Step {
    int part, code, position;
  } steps[] = {
      {CScrollBarModel::kFirstArrow, -1, 0},             // already at the start
      {CScrollBarModel::kSecondArrow, CScrollBarModel::kLineDown, 1},
      {CScrollBarModel::kPageAfter, CScrollBarModel::kPageDown, 5},
      {CScrollBarModel::kPageAfter, CScrollBarModel::kPageDown, 6},  // stops at the last page
      {CScrollBarModel::kPageAfter, -1, 6},
      {CScrollBarModel::kSecondArrow, -1, 6},
      {CScrollBarModel::kPageBefore, CScrollBarModel::kPageUp, 2},
      {CScrollBarModel::kToMaximum, CScrollBarModel::kBottom, 6},
      {CScrollBarModel::kToMinimum, CScrollBarModel::kTop, 0},
      {CScrollBarModel::kThumb, -1, 0},  // a press on the thumb moves nothing
  };
  for (const Step& s : steps) {
    EXPECT_EQ(bar.Action(s.part), s.code) << s.part;
    EXPECT_EQ(bar.Position(), s.position) << s.part;
    EXPECT_EQ(bar.TrackPosition(), s.position);
  }
}

TEST(ScrollBarModel, NothingToScroll) {
  // The whole range fits in a page: no scrolling, a range of one has no thumb.
  CScrollBarModel fits = Bar(0, 9, 10);
  EXPECT_TRUE(fits.NothingToScroll());
  EXPECT_EQ(fits.Wheel(-120), -1);
  CScrollBarModel single = Bar(0, 0, 1);
  EXPECT_TRUE(single.NothingToScroll());
  EXPECT_FALSE(single.HasThumb());
  EXPECT_EQ(single.HitTest(50, 8), CScrollBarModel::kNone);
  // A bar shorter than its arrows divides nothing by zero.
  CScrollBarModel tiny = Bar(0, 9, 4);
  tiny.SetSize(20, 16);
  EXPECT_EQ(tiny.Track().width, 0);
  tiny.BeginDrag(tiny.Thumb().x, 8);
  tiny.DragTo(tiny.Thumb().x + 5, 8);
  EXPECT_EQ(tiny.Position(), 0);
}

TEST(ScrollBarModel, ThumbDrag) {
  CScrollBarModel bar = Bar(0, 9, 4);
  // A press and release without a move sends nothing.
  bar.BeginDrag(20, 8);
  EXPECT_TRUE(bar.Dragging());
  EXPECT_EQ(bar.EndDrag(), -1);
  EXPECT_EQ(bar.Position(), 0);

  bar.BeginDrag(20, 8);
  EXPECT_EQ(bar.DragTo(55, 8), CScrollBarModel::kThumbTrack);
  // 35 of 172 pixels: ceil(2.03) = 3; only the tracking position moves.
  EXPECT_EQ(bar.TrackPosition(), 3);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.Thumb().x, 14 + 35);
  // Far past the end: the thumb stays in the track, the position at the last page.
  bar.DragTo(900, 300);
  EXPECT_EQ(bar.Thumb().x + bar.Thumb().width, 186);
  EXPECT_EQ(bar.TrackPosition(), 6);
  bar.DragTo(-900, 8);
  EXPECT_EQ(bar.Thumb().x, 14);
  EXPECT_EQ(bar.TrackPosition(), 0);
  bar.DragTo(100, 8);
  EXPECT_EQ(bar.EndDrag(), CScrollBarModel::kThumbPosition);
  EXPECT_EQ(bar.Position(), bar.TrackPosition());
  EXPECT_FALSE(bar.Dragging());
  // A press beside the thumb starts no drag.
  bar.BeginDrag(190, 8);
  EXPECT_EQ(bar.DragTo(150, 8), -1);
}

TEST(ScrollBarModel, Wheel) {
  CScrollBarModel bar = Bar(0, 9, 4, 2);
  EXPECT_EQ(bar.Wheel(120), -1);  // already at the start
  EXPECT_EQ(bar.Wheel(-120), CScrollBarModel::kLineDown);
  EXPECT_EQ(bar.Position(), 2);
  EXPECT_EQ(bar.Wheel(-60), -1);  // less than a notch
  EXPECT_EQ(bar.Wheel(-360), CScrollBarModel::kLineDown);
  EXPECT_EQ(bar.Position(), 6);  // (10 rounded to lines) - 4
  EXPECT_EQ(bar.Wheel(-120), -1);
  EXPECT_EQ(bar.Wheel(240), CScrollBarModel::kLineUp);
  EXPECT_EQ(bar.Position(), 2);
}
