#pragma once
// Month arithmetic and the geometry of a month grid: days in a month, the
// column of day 1, week rows (a sixth week folds into the fifth row), the
// cells of the day numbers and the rules of the six grid line styles.
// Display-free; the renderer draws what these describe.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr int CAL_MIN_YEAR = 1600;
constexpr int CAL_MAX_YEAR = 9999;
constexpr int CAL_MAX_WEEK_ROWS = 5;

// One month grid: the main grid or an adjacent-month box.
struct MONTHLAYOUT {
  int nLineStyle = 0;   // 0..5
  int nFirstColumn = 0; // column of day 1
  int nDays = 30;
  int nRows = 1;        // week rows plus header rows
  int nMonth = 1;
  int nYear = 2000;
  int nCellWidth = 1;
  int nRowHeight = 1;
  int bSixWeeks = 0;    // always 0: a sixth week shares the fifth row
};

// Days of `month` in `year`; months outside 1..12 have 30.
int DaysInMonth(int year, int month);
// 0 = Sunday .. 6 = Saturday for day 1 of the month (proleptic Gregorian).
int WeekdayOfFirst(int year, int month);
// The column of day 1: the weekday, or with a Monday start (weekday + 6) % 7.
int FirstColumn(int year, int month, bool sundayFirst);
// Month and year before and after.
void PreviousMonth(int& year, int& month);
void NextMonth(int& year, int& month);
// True for a year the calendar accepts.
inline bool CalYearValid(int year) { return year >= CAL_MIN_YEAR && year <= CAL_MAX_YEAR; }
// The year a text holds, 0 when it is not a whole number of at most 5 digits.
int ParseCalYear(const std::string& text);
// The year spin's step while its arrow has been held for `heldMs`: 1, then
// 10 after 2 seconds and 50 after 3.
int CalYearSpinStep(long heldMs);
// The year one spin step from `year` (`up` or down), kept in the range.
int CalYearSpun(int year, bool up, long heldMs);

// Day count, first column and rows for a grid with `headerRows` header
// rows, cells dividing `width` by 7 and `height` by the rows.
void LayoutMonthCells(MONTHLAYOUT& layout, bool sundayFirst, int headerRows, int width, int height);

// The header text index of column `column`: Sunday first or Monday first.
inline int HeaderIndexOfColumn(int column, bool sundayFirst) {
  return sundayFirst ? column : (column + 1) % 7;
}
// Weekend columns: 0 and 6 with a Sunday start, 5 and 6 with a Monday start.
inline bool IsWeekendColumn(int column, bool sundayFirst) {
  return sundayFirst ? (column == 0 || column == 6) : (column >= 5);
}

// One day number as it is drawn.
struct CALDAYCELL {
  int column;
  int row;            // week row, 0..4
  std::string text;   // "23" or "23/30"
  bool folded;        // two days in one cell (small font)
  bool weekend;       // drawn red
};
std::vector<CALDAYCELL> MonthDayCells(const MONTHLAYOUT& layout, bool sundayFirst);

// One rule of a grid: a line from (x1, y1) to (x2, y2), thick (the pen of
// width max(item width, height) / 100, at least 2) or one pixel wide.
struct CALRULE {
  int x1, y1, x2, y2;
  bool thick;
};
int GridPenWidth(const RECT& item);
// The rules of line style 0..5 for a grid in `item` (box: a box with its
// title row above the weekday initials).
std::vector<CALRULE> GridRules(const RECT& item, const MONTHLAYOUT& layout, bool box);

// The largest rectangle of aspect w:h centred in `area` (a side of 0 is 2).
RECT FitAspect(const RECT& area, int w, int h);
