// Month arithmetic checked against the standard library's calendar, the
// folding of a sixth week, and the rules of the six grid line styles.

#include <gtest/gtest.h>

#include <chrono>

#include "calendar/CalMonth.h"

TEST(CalMonth, DaysInMonth) {
  struct Case {
    int year, month, days;
  } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2023, 2, 28}, {2024, 4, 30},
               {2024, 12, 31}, {2024, 13, 30}, {2024, 0, 30}, {1600, 2, 29}, {9999, 1, 31}};
  for (const Case& c : cases) EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(CalMonth, MonthsAndFirstWeekdaysAgreeWithTheCivilCalendar) {
  using namespace std::chrono;
  for (int y = 1600; y <= 2400; y += 7) {
    for (unsigned m = 1; m <= 12; ++m) {
      const year_month_day first{year{y}, month{m}, day{1}};
      const unsigned weekday = std::chrono::weekday{sys_days{first}}.c_encoding();
      const unsigned last = static_cast<unsigned>(year_month_day_last{year{y}, month_day_last{month{m}}}.day());
      ASSERT_EQ(WeekdayOfFirst(y, static_cast<int>(m)), static_cast<int>(weekday)) << y << "-" << m;
      ASSERT_EQ(FirstColumn(y, static_cast<int>(m), false), static_cast<int>((weekday + 6) % 7));
      ASSERT_EQ(DaysInMonth(y, static_cast<int>(m)), static_cast<int>(last));
    }
  }
}

TEST(CalMonth, SixthWeekFoldsIntoTheFifthRow) {
  // March 2025: 31 days, day 1 on a Saturday.
  MONTHLAYOUT layout;
  layout.nYear = 2025;
  layout.nMonth = 3;
  LayoutMonthCells(layout, true, 1, 700, 600);
  EXPECT_EQ(layout.nFirstColumn, 6);
  EXPECT_EQ(layout.nRows, 6);  // five week rows and the header
  EXPECT_EQ(layout.nCellWidth, 100);
  EXPECT_EQ(layout.nRowHeight, 100);
  const auto cells = MonthDayCells(layout, true);
  ASSERT_EQ(cells.size(), 29u);  // days 30 and 31 are not drawn again
  EXPECT_EQ(cells[22].text, "23/30");
  EXPECT_EQ(cells[23].text, "24/31");
  EXPECT_TRUE(cells[22].folded);
  EXPECT_EQ(cells[22].row, 4);
  EXPECT_EQ(cells.back().text, "29");
  EXPECT_FALSE(cells.back().folded);

  // February 2004, Sunday start: 29 days in five rows, days 1 and 7 red.
  layout.nYear = 2004;
  layout.nMonth = 2;
  LayoutMonthCells(layout, true, 1, 700, 600);
  const auto feb = MonthDayCells(layout, true);
  EXPECT_EQ(feb.size(), 29u);
  EXPECT_EQ(feb[0].column, 0);
  EXPECT_TRUE(feb[0].weekend);
  EXPECT_TRUE(feb[6].weekend);
  EXPECT_FALSE(feb[1].weekend);
  EXPECT_EQ(layout.nRows, 6);

  // Monday start: a month whose day 1 is a Sunday starts in column 6.
  EXPECT_EQ(FirstColumn(2024, 9, false), 6);
  EXPECT_TRUE(IsWeekendColumn(5, false));
  EXPECT_FALSE(IsWeekendColumn(0, false));
  EXPECT_EQ(HeaderIndexOfColumn(6, false), 0);
}

TEST(CalMonth, GridLineStyles) {
  MONTHLAYOUT layout;
  layout.nYear = 2024;
  layout.nMonth = 5;
  const RECT item{0, 0, 700, 600};
  LayoutMonthCells(layout, true, 1, 700, 600);
  const int rows = layout.nRows;
  auto count = [&](int style, bool thick, bool vertical) {
    layout.nLineStyle = style;
    int n = 0;
    for (const CALRULE& r : GridRules(item, layout, false))
      if (r.thick == thick && (r.x1 == r.x2) == vertical && !(r.x1 == r.x2 && r.y1 == r.y2)) ++n;
    return n;
  };
  // style: thick horizontal, thick vertical, thin horizontal, thin vertical
  struct Case {
    int style, thickH, thickV, thinH, thinV;
  } cases[] = {
      {0, 2, 2, rows - 1, 6},
      {1, 2, 0, rows - 1, 0},
      {2, 2, 0, (rows - 1) * 7, 0},
      {3, 2, 2, 7, 0},
      {4, 2, 0, 7, 0},
      {5, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count(c.style, true, false), c.thickH) << c.style;
    EXPECT_EQ(count(c.style, true, true), c.thickV) << c.style;
    EXPECT_EQ(count(c.style, false, false), c.thinH) << c.style;
    EXPECT_EQ(count(c.style, false, true), c.thinV) << c.style;
  }
  EXPECT_EQ(GridPenWidth(item), 7);
  EXPECT_EQ(GridPenWidth(RECT{0, 0, 100, 50}), 2);
  // A box's top rule lies under its title row.
  layout.nLineStyle = 1;
  const auto boxRules = GridRules(item, layout, true);
  EXPECT_EQ(boxRules[0].y1, layout.nRowHeight + 3);
}

TEST(CalMonth, FitAspectAndYears) {
  const RECT area{0, 0, 400, 300};
  const RECT tall = FitAspect(area, 1, 2);
  EXPECT_EQ(tall.right - tall.left, 150);
  EXPECT_EQ(tall.bottom - tall.top, 300);
  EXPECT_EQ(tall.left, 125);
  const RECT wide = FitAspect(area, 4, 1);
  EXPECT_EQ(wide.right - wide.left, 400);
  EXPECT_EQ(wide.bottom - wide.top, 100);
  EXPECT_EQ(FitAspect(RECT{0, 0, 1, 1}, 1, 1000).right - 0, 2);  // a side of 0 counts as 2

  EXPECT_EQ(ParseCalYear("2025"), 2025);
  EXPECT_EQ(ParseCalYear("15"), 15);
  EXPECT_FALSE(CalYearValid(ParseCalYear("15")));
  EXPECT_FALSE(CalYearValid(ParseCalYear("20x5")));
  EXPECT_FALSE(CalYearValid(ParseCalYear("")));
  EXPECT_TRUE(CalYearValid(1600));
  EXPECT_FALSE(CalYearValid(10000));
  // The year spin speeds up while held, and stays in the range.
  const struct {
    int year;
    bool up;
    long heldMs;
    int expect;
  } spins[] = {{2025, true, 0, 2026},   {2025, true, 1999, 2026}, {2025, true, 2000, 2035},
               {2025, false, 2500, 2015}, {2025, true, 3000, 2075}, {9990, true, 3500, 9999},
               {1601, false, 0, 1600},  {1630, false, 4000, 1600}};
  for (const auto& c : spins) EXPECT_EQ(CalYearSpun(c.year, c.up, c.heldMs), c.expect) << c.year << " " << c.heldMs;
  int y = 2024, m = 1;
  PreviousMonth(y, m);
  EXPECT_EQ(y * 100 + m, 202312);
  NextMonth(y, m);
  EXPECT_EQ(y * 100 + m, 202401);
}
