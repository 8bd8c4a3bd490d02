/*
 * Calendar arithmetic and the layout of a month grid. LayoutMonthCells needs the year and month
 * set in the layout and fills in the first column, day count and cell sizes; MonthDayCells and
 * GridRules read these afterwards to produce day texts and lines. The remaining functions step and
 * parse years and months, or fit a picture into an area.
 */
#include "calendar/CalMonth.h"

#include <algorithm>
#include <cstdio>

#include "calendar/CalStyle.h"

// Gregorian leap years: 2000 has 29 days in February, 1900 has 28. A month out of range counts as
// 30 days.
int DaysInMonth(int year, int month) {
  switch (month) {
    case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    default: return 30;
  }
}

// 0 is Sunday. A month out of range counts as January.
int WeekdayOfFirst(int year, int month) {
  // Zeller's congruence in its Sunday-based form.
  if (month < 1 || month > 12) month = 1;
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count to the year before, so a leap day takes effect from March. January
  // 2024: 2023 + 505 - 20 + 5 + 0 + 1 = 2514, modulo 7 is 1, a Monday.
  int y = year - (month < 3 ? 1 : 0);
  const int d = (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + 1) % 7;
  return d < 0 ? d + 7 : d;
}

int FirstColumn(int year, int month, bool sundayFirst) {
  const int weekday = WeekdayOfFirst(year, month);
  // Adding 6 moves Monday to column 0 and Sunday to column 6.
  return sundayFirst ? weekday : (weekday + 6) % 7;
}

void PreviousMonth(int& year, int& month) {
  if (--month < 1) {
    month = 12;
    --year;
  }
}

void NextMonth(int& year, int& month) {
  if (++month > 12) {
    month = 1;
    ++year;
  }
}

int CalYearSpinStep(long heldMs) { return heldMs >= 3000 ? 50 : heldMs >= 2000 ? 10 : 1; }

int CalYearSpun(int year, bool up, long heldMs) {
  const int step = CalYearSpinStep(heldMs);
  return std::clamp(year + (up ? step : -step), CAL_MIN_YEAR, CAL_MAX_YEAR);
}

// 0 means not a year. Five digits at most keep the value from overflowing; the calendar's year
// range is not checked here.
int ParseCalYear(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

void LayoutMonthCells(MONTHLAYOUT& layout, bool sundayFirst, int headerRows, int width, int height) {
  layout.nFirstColumn = FirstColumn(layout.nYear, layout.nMonth, sundayFirst);
  layout.nDays = DaysInMonth(layout.nYear, layout.nMonth);
  // Adding 6 rounds up to whole weeks: first column 6 and 31 days give 43 / 7 = 6, before the cap.
  const int weeks = std::min((layout.nFirstColumn + layout.nDays + 6) / 7, CAL_MAX_WEEK_ROWS);
  layout.nRows = weeks + headerRows;
  layout.nCellWidth = std::max(width / 7, 1);
  layout.nRowHeight = std::max(height / layout.nRows, 1);
  layout.bSixWeeks = 0;
}

std::vector<CALDAYCELL> MonthDayCells(const MONTHLAYOUT& layout, bool sundayFirst) {
  std::vector<CALDAYCELL> cells;
  for (int j = 0; j < layout.nDays; ++j) {
    const int p = layout.nFirstColumn + j;
    const int row = p / 7, column = p % 7;
    if (row > CAL_MAX_WEEK_ROWS - 1) break;
    CALDAYCELL cell{column, row, std::to_string(j + 1), false, IsWeekendColumn(column, sundayFirst)};
    // Days beyond the last allowed row share the cell of the day a week earlier. With five rows
    // and first column 6, day 24 falls in the last row and becomes "24/31".
    if (row == CAL_MAX_WEEK_ROWS - 1 && j + 8 <= layout.nDays) {
      cell.text += "/" + std::to_string(j + 8);
      cell.folded = true;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

int GridPenWidth(const RECT& item) {
  return std::max<int>(std::max(item.right - item.left, item.bottom - item.top) / 100, 2);
}

// Styles 0 to 4 give rules, others an empty list. The last value is true for the frame and false
// for inner rules.
std::vector<CALRULE> GridRules(const RECT& r, const MONTHLAYOUT& layout, bool box) {
  std::vector<CALRULE> rules;
  const int style = layout.nLineStyle;
  if (style < 0 || style >= 5) return rules;
  // Insetting by half the pen width keeps the thick frame inside the item.
  const int w2 = GridPenWidth(r) / 2;
  // With `box` the grid starts one row lower, and the inner rules start at row 2 instead of 1.
  const int b = box ? layout.nRowHeight : 0;
  const int h = box ? 2 : 1;
  const int cw = layout.nCellWidth, rh = layout.nRowHeight;
  // Top and bottom rules in every style but 5.
  rules.push_back({r.left + w2, r.top + w2 + b, r.right - w2, r.top + w2 + b, true});
  rules.push_back({r.left + w2, r.bottom - w2, r.right - w2, r.bottom - w2, true});
  if (style == 0 || style == 3) {
    rules.push_back({r.left + w2, r.top + w2 + b, r.left + w2, r.bottom - w2, true});
    rules.push_back({r.right - w2, r.top + w2 + b, r.right - w2, r.bottom - w2, true});
  }
  auto shortRules = [&](int y) {
    // One dash per column with a gap of an eighth: 80 wide cells give 1..70.
    for (int j = 0; j < 7; ++j)
      rules.push_back({r.left + j * cw + 1, y, r.left + (j + 1) * cw - cw / 8, y, false});
  };
  switch (style) {
    case 0:
      for (int i = h; i < layout.nRows; ++i) rules.push_back({r.left + 1, r.top + i * rh, r.right - 1, r.top + i * rh, false});
      for (int j = 1; j <= 6; ++j) rules.push_back({r.left + j * cw, r.top + rh + b, r.left + j * cw, r.bottom, false});
      break;
    case 1:
      for (int i = h; i < layout.nRows; ++i) rules.push_back({r.left + 1, r.top + i * rh, r.right - 1, r.top + i * rh, false});
      break;
    case 2:
      for (int i = h; i < layout.nRows; ++i) shortRules(r.top + i * rh);
      break;
    case 3:
    case 4:
      shortRules(r.top + rh + b);
      break;
    default:
      break;
  }
  return rules;
}

// Largest centred rectangle with the ratio w : h. It fills one direction first and switches if the
// other overflows: 100 x 50 in 300 x 100 would need height 150, so it becomes 200 x 100, 50 from
// the left.
RECT FitAspect(const RECT& area, int w, int h) {
  const int W = area.right - area.left, H = area.bottom - area.top;
  int width = W, height = H;
  if (w <= 0 || h <= 0) return area;
  if (w < h || (w == h && W >= H)) {
    width = CalMulDiv(H, w, h);
    if (width > W) {
      width = W;
      height = CalMulDiv(W, h, w);
    } else {
      height = H;
    }
  } else {
    height = CalMulDiv(W, h, w);
    if (height > H) {
      height = H;
      width = CalMulDiv(H, w, h);
    } else {
      width = W;
    }
  }
  // Keeps extreme ratios from rounding a side away to nothing.
  if (width == 0) width = 2;
  if (height == 0) height = 2;
  RECT out;
  out.left = area.left + (W - width) / 2;
  out.top = area.top + (H - height) / 2;
  out.right = out.left + width;
  out.bottom = out.top + height;
  return out;
}
