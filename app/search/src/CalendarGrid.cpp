/*
 * Models one month as a grid of day cells: which day a cell shows, where it lies in the client
 * area, which days have photos and what a key press leads to. SetDate stores the month length and
 * first weekday, and DayAt and CellOfDay use them to convert between cells and days. The selection
 * is held as a cell, not a day, so after a change of month the same cell can stand for another
 * day.
 */
#include "search/CalendarGrid.h"

#include <algorithm>
#include <ctime>

namespace {

std::tm FirstOfMonth(int year, int month) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = 1;
  t.tm_isdst = 0;
  return t;
}

}  // namespace

// Finds the length by letting mktime normalise trial dates: 29 February 2023 comes back as 1
// March, tm_mday no longer matches, and the result stays 28. If mktime fails, the weekday is 0 and
// the days counted so far are returned, at least 28.
int GetDaysInMonth(int year, int month, int* firstWeekday) {
  const std::tm first = FirstOfMonth(year, month);
  if (firstWeekday != nullptr) {
    std::tm t = first;
    std::tm back{};
    const std::time_t when = std::mktime(&t);
    *firstWeekday = (when != static_cast<std::time_t>(-1) && localtime_r(&when, &back) != nullptr)
                        ? back.tm_wday
                        : 0;
  }
  int days = 28;
  for (int day = 28; day <= 31; ++day) {
    std::tm t = first;
    t.tm_mday = day;
    if (std::mktime(&t) == static_cast<std::time_t>(-1)) break;
    if (t.tm_mday != day) break;  // rolled into the next month
    days = day;
  }
  return days;
}

CCalendarGrid::CCalendarGrid() { daysInMonth_ = GetDaysInMonth(year_, month_, &firstWeekday_); }

bool CCalendarGrid::SetDate(int year, int month, int day) {
  year = std::clamp(year, kMinYear, kMaxYear);
  month = std::clamp(month, 1, 12);
  int firstWeekday = 0;
  const int days = GetDaysInMonth(year, month, &firstWeekday);
  // The day comes last because its limit depends on the clamped year and month: day 31 in February
  // 2023 becomes 28.
  day = std::clamp(day, 1, days);
  if (year == year_ && month == month_ && day == day_) return false;
  year_ = year;
  month_ = month;
  day_ = day;
  daysInMonth_ = days;
  firstWeekday_ = firstWeekday;
  return true;
}

int CCalendarGrid::SetDayCount(int day, int value) {
  if (day >= 1 && day <= kMaxDays) photos_[day - 1] = value;
  return day;
}

bool CCalendarGrid::HasPhotos(int day) const {
  return day >= 1 && day <= kMaxDays && photos_[day - 1] != 0;
}

int CCalendarGrid::DayAt(CalendarCell cell) const {
  if (cell.column < 0 || cell.column >= kColumns || cell.row < 0 || cell.row >= kRows) return 0;
  // With firstWeekday_ 3, column 3 of row 0 gives 3 - 3 + 1 = day 1, and column 2 gives 0, which
  // means no day.
  const int day = cell.column + kColumns * cell.row - firstWeekday_ + 1;
  return (day < 1 || day > daysInMonth_) ? 0 : day;
}

CalendarCell CCalendarGrid::CellOfDay(int day) const {
  if (day < 1 || day > daysInMonth_) return {};
  const int index = day - 1 + firstWeekday_;
  return {index % kColumns, index / kColumns};
}

void CCalendarGrid::SetClientSize(int width, int height) {
  cellWidth_ = std::max(0, (width - 4) / kColumns);
  cellHeight_ = std::max(0, (height - 24) / kRows);
}

// Each rectangle is one pixel larger than the cell step, so neighbours overlap. With cellWidth_
// 20, column 0 covers x 2 to 22 and column 1 starts at 22; HitTest scans from column 0, so x 22
// belongs to column 0.
CalendarRect CCalendarGrid::CellRect(CalendarCell cell) const {
  const int left = cell.column * cellWidth_ + 2;
  const int top = cell.row * cellHeight_ + kHeaderHeight;
  return {left, top, left + cellWidth_ + 1, top + cellHeight_ + 1};
}

CalendarCell CCalendarGrid::HitTest(int x, int y) const {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const CalendarRect r = CellRect({column, row});
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return {column, row};
    }
  }
  return {};
}

bool CCalendarGrid::SelectCell(CalendarCell cell) {
  if (cell.IsNone()) cell = {};
  if (cell == selected_) return false;
  selected_ = cell;
  return true;
}

void CCalendarGrid::SelectDay(int day) { selected_ = CellOfDay(day); }

void CCalendarGrid::SetNotifyMessages(int select, int previousMonth, int up, int nextMonth, int down,
                                      int doubleClick) {
  msgSelect_ = select;
  msgPrevious_ = previousMonth;
  msgUp_ = up;
  msgNext_ = nextMonth;
  msgDown_ = down;
  msgDoubleClick_ = doubleClick;
}

int CCalendarGrid::PreviousDayWithPhotos(int before) const {
  // The cap lets a start beyond the month still include its last day: 40 in a month of 30 days
  // begins at day 30.
  for (int day = std::min(before, daysInMonth_ + 1) - 1; day >= 1; --day)
    if (HasPhotos(day)) return day;
  return 0;
}

int CCalendarGrid::NextDayWithPhotos(int after) const {
  for (int day = after + 1; day <= daysInMonth_; ++day)
    if (HasPhotos(day)) return day;
  return 0;
}

// Returns either a day to select or a message to send, and changes nothing itself. Up and Down act
// as Left and Right while their own messages are 0. With no selection, Left reports the previous
// month, while Right searches from day 1.
CalendarKeyAction CCalendarGrid::OnKey(CalendarKey key) const {
  if (key == CalendarKey::Up && msgUp_ != 0) return {0, msgUp_};
  if (key == CalendarKey::Down && msgDown_ != 0) return {0, msgDown_};
  const int selected = GetSelectedDay();
  if (key == CalendarKey::Left || key == CalendarKey::Up) {
    if (selected == 0) return {0, msgPrevious_};
    if (const int day = PreviousDayWithPhotos(selected)) return {day, 0};
    return {0, msgPrevious_};
  }
  if (const int day = NextDayWithPhotos(selected)) return {day, 0};
  return {0, msgNext_};
}
