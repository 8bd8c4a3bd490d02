/*
 * Checks the calendar grid and the month chart through their plain calculations, with no window
 * needed. The grid tests go from month lengths and date limits to cell positions, selection and
 * arrow keys; the chart tests cover the scale, bar heights and hit testing. Weekdays count from 0
 * for Sunday, and grid cells are written as column, then row, both from 0.
 */
#include <gtest/gtest.h>

#include <array>

#include "search/CalendarGrid.h"
#include "search/MonthChart.h"

namespace {

TEST(CalendarGrid, DaysInMonthAndFirstWeekday) {
  struct Case {
    int year, month, days, firstWeekday;
  };
  const Case cases[] = {
      {2004, 2, 29, 0},  // leap year; 1 Feb 2004 was a Sunday
      {2003, 2, 28, 6},  // 1 Feb 2003 was a Saturday
      {2000, 2, 29, 2},  // divisible by 400: a leap year
      {2003, 6, 30, 0},
      {2037, 12, 31, 2},
      {1980, 1, 31, 2},
      {2005, 10, 31, 6},  // Saturday first and 31 days: six rows
  };
  for (const Case& c : cases) {
    // Starts outside 0 to 6, so a call that leaves the weekday unset fails the check.
    int weekday = -1;
    EXPECT_EQ(GetDaysInMonth(c.year, c.month, &weekday), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(weekday, c.firstWeekday) << c.year << "-" << c.month;
  }
}

// Years are held to 1980 to 2037 and months to 1 to 12. The day is then limited by the resulting
// month: 2100, 0, 40 becomes January 2037, whose last day is 31.
TEST(CalendarGrid, SetDateClampsEachField) {
  struct Case {
    int year, month, day;
    int wantYear, wantMonth, wantDay;
  };
  const Case cases[] = {
      {2004, 2, 30, 2004, 2, 29},
      {2003, 2, 29, 2003, 2, 28},
      {1975, 13, 0, 1980, 12, 1},
      {2100, 0, 40, 2037, 1, 31},
      {2010, 4, -5, 2010, 4, 1},
  };
  for (const Case& c : cases) {
    CCalendarGrid grid;
    grid.SetDate(c.year, c.month, c.day);
    EXPECT_EQ(grid.GetYear(), c.wantYear);
    EXPECT_EQ(grid.GetMonth(), c.wantMonth);
    EXPECT_EQ(grid.GetDay(), c.wantDay);
  }
  CCalendarGrid grid;
  // SetDate returns whether the date changed, so setting the starting date again gives false.
  EXPECT_FALSE(grid.SetDate(2003, 6, 11));  // the date it starts with
  EXPECT_TRUE(grid.SetDate(2003, 6, 12));
}

TEST(CalendarGrid, CellsAndDays) {
  CCalendarGrid grid;
  grid.SetDate(2005, 10, 1);  // Saturday first, 31 days
  EXPECT_EQ(grid.CellOfDay(1), (CalendarCell{6, 0}));
  // Day 1 sits at index 6, so day 31 is at index 36, which is 5 * 7 + 1: column 1, row 5. In the
  // other direction, {2, 5} is index 37 and would be day 32, so it gives 0.
  EXPECT_EQ(grid.CellOfDay(31), (CalendarCell{1, 5}));  // the sixth row is used
  EXPECT_EQ(grid.DayAt({0, 0}), 0);
  EXPECT_EQ(grid.DayAt({2, 5}), 0);
  EXPECT_EQ(grid.DayAt({0, 1}), 2);
  EXPECT_TRUE(grid.CellOfDay(32).IsNone());
  EXPECT_TRUE(grid.CellOfDay(0).IsNone());

  // Leaves cells of 30 by 20, with 4 extra pixels of width and 24 of height for the borders and
  // the header row.
  grid.SetClientSize(7 * 30 + 4, 6 * 20 + 24);
  // Left is 2 + 1 * 30 = 32 and top is 22 + 2 * 20 = 62. The rectangle is 31 by 21, one pixel more
  // than the cell step, so neighbours share a border line.
  EXPECT_EQ(grid.CellRect({1, 2}), (CalendarRect{32, 62, 63, 83}));
  EXPECT_EQ(grid.HitTest(40, 70), (CalendarCell{1, 2}));
  EXPECT_EQ(grid.HitTest(32, 70), (CalendarCell{0, 2}));  // a shared border goes left
  EXPECT_EQ(grid.HitTest(40, 62), (CalendarCell{1, 1}));  // ... or up
  EXPECT_TRUE(grid.HitTest(1, 30).IsNone());
  EXPECT_TRUE(grid.HitTest(50, 10).IsNone());  // the header row
}

// The selection is kept as a cell, not as a day number. Cell {2, 1} is index 9: day 10 when the
// month starts on Sunday, day 4 when it starts on Saturday.
TEST(CalendarGrid, SelectionSurvivesDateChanges) {
  CCalendarGrid grid;
  grid.SetDate(2003, 6, 1);  // Sunday first
  EXPECT_TRUE(grid.SelectCell({2, 1}));
  EXPECT_FALSE(grid.SelectCell({2, 1}));
  EXPECT_EQ(grid.GetSelectedDay(), 10);
  grid.SetDate(2003, 2, 1);  // Saturday first: the same cell holds day 4
  EXPECT_EQ(grid.GetSelectedDay(), 4);
  // Day 0 clears the selection.
  grid.SelectDay(0);
  EXPECT_EQ(grid.GetSelectedDay(), 0);
  EXPECT_TRUE(grid.GetSelectedCell().IsNone());
}

// An action holds the day to select and the message to send, one of them 0 in each case here. Left
// and Right look for the nearest day with photos on their side and fall back to a message when
// there is none. No selection counts as day 0, so Right finds day 3 and Left finds nothing.
TEST(CalendarGrid, ArrowKeysMoveBetweenDaysWithPhotos) {
  enum { kSelect = 1025, kPrevious = 1026, kUp = 1030, kNext = 1027, kDown = 1031 };
  struct Case {
    const char* what;
    int selected;
    CalendarKey key;
    bool upDownMessages;
    CalendarKeyAction want;
  };
  // Photos on days 3, 17 and 30 of June 2003.
  const Case cases[] = {
      {"left from 17", 17, CalendarKey::Left, false, {3, 0}},
      {"left from the first", 3, CalendarKey::Left, false, {0, kPrevious}},
      {"left with none selected", 0, CalendarKey::Left, false, {0, kPrevious}},
      {"right with none selected", 0, CalendarKey::Right, false, {3, 0}},
      {"right from a day without photos", 20, CalendarKey::Right, false, {30, 0}},
      {"right from the last", 30, CalendarKey::Right, false, {0, kNext}},
      {"up as left", 17, CalendarKey::Up, false, {3, 0}},
      {"down as right", 17, CalendarKey::Down, false, {30, 0}},
      {"up message", 17, CalendarKey::Up, true, {0, kUp}},
      {"down message", 17, CalendarKey::Down, true, {0, kDown}},
  };
  for (const Case& c : cases) {
    CCalendarGrid grid;
    grid.SetDate(2003, 6, 1);
    for (int day : {3, 17, 30}) grid.SetDayCount(day, 1);
    // With 0 for the up and down messages those keys act as Left and Right. Once set, the messages
    // win even though days 3 and 30 could be reached from 17.
    grid.SetNotifyMessages(kSelect, kPrevious, c.upDownMessages ? kUp : 0, kNext,
                           c.upDownMessages ? kDown : 0, 0);
    grid.SelectDay(c.selected);
    EXPECT_EQ(grid.OnKey(c.key), c.want) << c.what;
  }

  CCalendarGrid empty;
  empty.SetNotifyMessages(kSelect, 0, 0, kNext, 0, 0);
  EXPECT_EQ(empty.OnKey(CalendarKey::Right), (CalendarKeyAction{0, kNext}));
  EXPECT_EQ(empty.OnKey(CalendarKey::Left), (CalendarKeyAction{0, 0}));  // no message set
  // Day 32 is outside the grid: the number comes back as the result and no photos are recorded for
  // it.
  EXPECT_EQ(empty.SetDayCount(32, 1), 32);
  EXPECT_FALSE(empty.HasPhotos(32));
}

TEST(MonthChart, ScaleAndBarHeights) {
  const int h = 100;
  std::array<int, 12> small{};
  small[0] = 449;
  small[1] = 400;
  small[2] = 100;
  const MonthChartScale fixed = ComputeMonthChartScale(small);
  // With 449 as the largest month the scale tops out at 400, so 449 and 400 both fill the height
  // and 100 gives 100 / 400 * 100 = 25. One photo would come to a quarter of a pixel and is raised
  // to 2.
  EXPECT_EQ(fixed, (MonthChartScale{0, 400}));
  EXPECT_EQ(MonthBarHeight(449, fixed, h), h);
  EXPECT_EQ(MonthBarHeight(400, fixed, h), h);
  EXPECT_EQ(MonthBarHeight(100, fixed, h), 25);
  EXPECT_EQ(MonthBarHeight(1, fixed, h), 2);  // a few photos still show
  EXPECT_EQ(MonthBarHeight(0, fixed, h), 0);

  std::array<int, 12> large{};
  large[4] = 500;
  large[5] = 450;
  const MonthChartScale spread = ComputeMonthChartScale(large);
  // Here the scale reaches 500, so 450 gives 450 / 500 * 100 = 90.
  EXPECT_EQ(spread, (MonthChartScale{0, 500}));
  EXPECT_EQ(MonthBarHeight(450, spread, h), 90);
  EXPECT_EQ(MonthBarHeight(500, spread, h), h);
  EXPECT_EQ(MonthBarHeight(0, spread, h), 0);

  std::array<int, 12> even{};
  even.fill(600);  // top and bottom meet: no division by nothing
  EXPECT_EQ(MonthBarHeight(600, ComputeMonthChartScale(even), h), h);
  EXPECT_EQ(MonthBarHeight(5, fixed, -3), 0);  // a window lower than its labels
}

TEST(MonthChart, LayoutAndHitTest) {
  // A width of 247 gives twelve bars of 20 with 7 left over, and half of that, rounded down, is
  // the left margin of 3. Of the height of 122, 22 goes to the labels.
  const MonthChartLayout layout = ComputeMonthChartLayout(12 * 20 + 7, 122);
  EXPECT_EQ(layout.barWidth, 20);
  EXPECT_EQ(layout.leftMargin, 3);
  EXPECT_EQ(layout.areaHeight, 100);
  EXPECT_EQ(MonthChartHitTest(layout, 3, 50), 0);
  // Bar i covers x from 3 + 20 * i up to, but not including, the next bar's start. So 22 is still
  // bar 0, 23 is bar 1, 242 is the last pixel of bar 11 and 243 is outside.
  EXPECT_EQ(MonthChartHitTest(layout, 22, 50), 0);
  EXPECT_EQ(MonthChartHitTest(layout, 23, 50), 1);
  EXPECT_EQ(MonthChartHitTest(layout, 242, 110), 11);
  EXPECT_EQ(MonthChartHitTest(layout, 2, 50), -1);
  EXPECT_EQ(MonthChartHitTest(layout, 243, 50), -1);
  EXPECT_EQ(MonthChartHitTest(layout, 50, 5), -1);  // the year's label above the bars
}

}  // namespace
