#include <gtest/gtest.h>

#include "klcutcf/SliderModel.h"

using namespace klcutcf;

namespace {

// 200 pixels wide, a 10-pixel thumb and 8-pixel markers, 100 positions.
CSliderModel Slider(int count = 100, int width = 200) {
  CSliderModel s;
  s.SetGeometry(width, 10, 8, 8);
  s.SetRange(count, false);
  return s;
}

}  // namespace

TEST(SliderModel, ThumbEdgesForPositions) {
  struct Case {
    int count;
    int width;
    int pos;
    SliderSpan thumb;
  } cases[] = {
      {100, 200, 0, {0, 10}},     {100, 200, 50, {95, 105}},  {100, 200, 99, {190, 200}},
      {100, 200, 100, {190, 200}},  // count - 1 and count both sit at the right end
      {1, 200, 0, {0, 10}},         // one position: the left edge, no division by zero
      {1, 200, 1, {0, 10}},         {0, 200, 0, {0, 10}},
      {100, 10, 50, {0, 10}},       // no room to move: the left edge
      {100, 6, 50, {0, 10}},
  };
  for (const Case& c : cases) {
    CSliderModel s = Slider(c.count, c.width);
    s.SetPos(c.pos, true);
    EXPECT_EQ(s.Thumb(), c.thumb) << c.count << " positions, " << c.width << " wide, at " << c.pos;
  }
}

TEST(SliderModel, ThumbDragStopsAtTheEndsAndFollowsThePointer) {
  CSliderModel s = Slider();
  s.BeginThumbDrag(5, true);  // held by its centre
  EXPECT_EQ(s.DragThumb(500), 99);
  EXPECT_EQ(s.Thumb(), (SliderSpan{190, 200}));
  EXPECT_EQ(s.DragThumb(-40), 0);
  EXPECT_EQ(s.Thumb(), (SliderSpan{0, 10}));
  // A click on the track puts the thumb's centre under the pointer.
  s.BeginThumbDrag(100, false);
  const int p = s.DragThumb(100);
  EXPECT_EQ(s.Thumb(), (SliderSpan{95, 105}));
  EXPECT_GE(p, 49);
  EXPECT_LE(p, 53);
  // Too narrow to drag: nothing moves, nothing divides by zero.
  CSliderModel narrow = Slider(100, 10);
  narrow.BeginThumbDrag(3, false);
  EXPECT_EQ(narrow.DragThumb(8), 0);
}

TEST(SliderModel, MarkersNeverCrossAndRangeKeepsThePosition) {
  CSliderModel s = Slider();
  EXPECT_EQ(s.MarkInSpan(), (SliderSpan{0, 8}));
  EXPECT_EQ(s.MarkOutSpan(), (SliderSpan{192, 200}));
  ASSERT_TRUE(s.SetMarks(20, 60));
  // Mark-in dragged onto mark-out stops one position before it.
  s.BeginMarkDrag(1, s.MarkInSpan().right);
  s.DragMark(1, s.MarkOutSpan().left + 5);
  EXPECT_EQ(s.MarkIn(), 59);
  EXPECT_EQ(s.MarkOut(), 60);
  // Mark-out dragged onto mark-in stops one position after it.
  ASSERT_TRUE(s.SetMarks(20, 60));
  s.BeginMarkDrag(2, s.MarkOutSpan().left);
  s.DragMark(2, s.MarkInSpan().left);
  EXPECT_EQ(s.MarkIn(), 20);
  EXPECT_EQ(s.MarkOut(), 21);
  // Past the right end: mark-out is the count.
  s.BeginMarkDrag(2, s.MarkOutSpan().left);
  s.DragMark(2, 400);
  EXPECT_EQ(s.MarkOut(), 100);

  s.SetPos(90, true);
  s.SetRange(50, true);  // the old position no longer fits: the last one
  EXPECT_EQ(s.GetPos(), 50);
  EXPECT_EQ(s.Thumb(), (SliderSpan{190, 200}));
  s.SetProgress(150);
  EXPECT_EQ(s.Progress(), 100);
  EXPECT_EQ(s.ProgressRight(), 189);
  s.SetProgress(-5);
  EXPECT_EQ(s.Progress(), 0);

  s.ShowThumb(false);
  EXPECT_EQ(s.GetPos(), -1);
  EXPECT_FALSE(s.SetPosClamped(10));
  s.SetRange(10, false);
  EXPECT_EQ(s.Count(), 50);
  EXPECT_FALSE(Slider(0).SetMarks(1, 2));
}
