#pragma once
// The logic of the month-grid calendar control, apart from its window: the
// days of a month, the clamped date, which days hold photos, the cell
// geometry of a header row over six rows of seven day cells (Sunday first),
// the selection and the moves of the arrow keys. The window owns one grid,
// paints from it and posts what the grid tells it to post.

// Number of days of the month (28 to 31), found by letting the C library's
// local calendar roll each of the days 28 to 31; when `firstWeekday` is
// given it receives the weekday of day 1 (0 = Sunday).
int GetDaysInMonth(int year, int month, int* firstWeekday = nullptr);

struct CalendarCell {
  int column = -1;  // 0-6, Sunday first; -1 = none
  int row = -1;     // 0-5; -1 = none
  bool IsNone() const { return column < 0 || row < 0; }
  bool operator==(const CalendarCell&) const = default;
};

struct CalendarRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool operator==(const CalendarRect&) const = default;
};

enum class CalendarKey { Left, Up, Right, Down };

// What a key asks of the control: select a day (with notice), post one of
// its notify messages, or both left at 0 for nothing.
struct CalendarKeyAction {
  int selectDay = 0;
  int postMessage = 0;
  bool operator==(const CalendarKeyAction&) const = default;
};

class CCalendarGrid {
 public:
  static constexpr int kMinYear = 1980;
  static constexpr int kMaxYear = 2037;
  static constexpr int kColumns = 7;
  static constexpr int kRows = 6;
  static constexpr int kMaxDays = 31;
  static constexpr int kHeaderHeight = 22;

  CCalendarGrid();

  // Clamps the year to 1980-2037, the month to 1-12 and the day to the
  // month's days; true when anything changed.
  bool SetDate(int year, int month, int day);
  int GetYear() const { return year_; }
  int GetMonth() const { return month_; }
  int GetDay() const { return day_; }
  int GetDaysInShownMonth() const { return daysInMonth_; }
  int GetFirstWeekday() const { return firstWeekday_; }

  // Photos flag of day 1-31; other days are ignored. Returns the day.
  int SetDayCount(int day, int value);
  bool HasPhotos(int day) const;

  // The day in a cell, 0 for none; the cell of a day of the shown month.
  int DayAt(CalendarCell cell) const;
  CalendarCell CellOfDay(int day) const;

  // Cell size follows the client size (integer division, never below 0).
  void SetClientSize(int width, int height);
  int GetCellWidth() const { return cellWidth_; }
  int GetCellHeight() const { return cellHeight_; }
  CalendarRect CellRect(CalendarCell cell) const;
  // The cell under a point, none outside every cell (neighbours share their
  // border line; the left or upper one takes it).
  CalendarCell HitTest(int x, int y) const;

  // True when the selection changed; selecting the selected cell again
  // changes nothing. (-1, -1) clears it.
  bool SelectCell(CalendarCell cell);
  // Selects the cell of `day`, or nothing for 0 or a day outside the month.
  void SelectDay(int day);
  CalendarCell GetSelectedCell() const { return selected_; }
  int GetSelectedDay() const { return DayAt(selected_); }

  // Message numbers (0 = not sent), in this order.
  void SetNotifyMessages(int select, int previousMonth, int up, int nextMonth, int down,
                         int doubleClick);
  int GetSelectMessage() const { return msgSelect_; }
  int GetDoubleClickMessage() const { return msgDoubleClick_; }

  // What an arrow key does, from the selected day.
  CalendarKeyAction OnKey(CalendarKey key) const;

 private:
  int PreviousDayWithPhotos(int before) const;
  int NextDayWithPhotos(int after) const;

  int year_ = 2003, month_ = 6, day_ = 11;
  int daysInMonth_ = 30, firstWeekday_ = 0;
  int photos_[kMaxDays] = {};
  int cellWidth_ = 0, cellHeight_ = 0;
  CalendarCell selected_;
  int msgSelect_ = 0, msgPrevious_ = 0, msgUp_ = 0, msgNext_ = 0, msgDown_ = 0, msgDoubleClick_ = 0;
};
