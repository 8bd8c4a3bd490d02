#pragma once
// The media layout's month popup without its window: the shown month, its
// days with photos and the selected day (the calendar's day grid), the
// keys and jumps between the dates with photos, and the album date filter
// that each change of month, marks or selection applies.

#include <functional>
#include <string>

#include "mainframe/PopupModels.h"
#include "search/CalendarGrid.h"

// Dates of the photos the browser can show by date.
class IPhotoDateSource {
 public:
  virtual ~IPhotoDateSource() = default;
  // The latest date with photos before (year, month, day) / the first after.
  virtual bool FindPreviousDate(int year, int month, int day, int& y, int& m, int& d) = 0;
  virtual bool FindNextDate(int year, int month, int day, int& y, int& m, int& d) = 0;
  virtual void GetDayCounts(int year, int month, int (&counts)[31]) = 0;
  virtual void SetDateFilter(int year, int month, int firstDay, int lastDay) = 0;
};

class CDateNavigator {
 public:
  // What the day grid reports: a new selection, an arrow past the first or
  // the last day with photos, a double click.
  static constexpr int kMsgSelectionChanged = 0x401;
  static constexpr int kMsgBeforeFirstDay = 0x402;
  static constexpr int kMsgAfterLastDay = 0x403;
  static constexpr int kMsgDoubleClick = 0x404;
  // The month names are texts kMonthNames + month.
  static constexpr UINT kMonthNames = 24699;

  enum class KeyResult { None, Handled, Ineffective, CloseOk, CloseCancel };

  // Starts on the month of (year, month), normally today's.
  CDateNavigator(int year, int month);
  void SetSource(IPhotoDateSource* source) { m_source = source; }
  // After each applied filter (the owner reloads the list and sorts it again).
  std::function<void()> m_onFilterApplied;

  // Before each run; the first one moves to the latest month with photos
  // before the shown one, when there is one.
  void Start();
  // After a month or selection change: the marks, and the filter when
  // the month, the last marked day or the selected day changed.
  void Refresh();
  // To the previous / next date with photos, its day selected; false (and
  // nothing changed) when there is none within the years shown.
  bool JumpToPreviousDate();
  bool JumpToNextDate();
  // A key of the popup (virtual key code).
  KeyResult OnKey(UINT vk);
  // A click on a day of the shown month (0: none).
  void ClickDay(int day);

  CDateNavigatorModel& Model() { return m_model; }
  const CDateNavigatorModel& Model() const { return m_model; }
  const CCalendarGrid& Grid() const { return m_grid; }
  int SelectedDay() const { return m_grid.GetSelectedDay(); }
  // "2008 April": the year and the month's name.
  std::string Title() const;

 private:
  bool JumpTo(bool found, int y, int m, int d);

  CDateNavigatorModel m_model;
  CCalendarGrid m_grid;
  IPhotoDateSource* m_source = nullptr;
  bool m_firstRun = true;
  AppliedDateFilter m_applied;  // the last filter given to the source
};
