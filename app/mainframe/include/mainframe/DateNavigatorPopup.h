#pragma once
// The month window of the media layout's browsing by date: a borderless,
// rounded, semi-transparent popup with a month of days (the days with
// photos marked), buttons to the previous and next date with photos, and
// Home/End for the previous and next month. Every change of month or day
// narrows the photo date source to that day or month.

#include <functional>
#include <string>

#include <wx/dialog.h>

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

class CDateNavigatorWindow;

class CDateNavigatorPopup {
 public:
  static constexpr UINT kTemplate = 246;
  static constexpr int kPreviousDate = 582;
  static constexpr int kNextDate = 583;
  // What the month's day grid reports: a new selection, an arrow past the
  // first or the last day with photos, a double click.
  static constexpr int kMsgSelectionChanged = 0x401;
  static constexpr int kMsgBeforeFirstDay = 0x402;
  static constexpr int kMsgAfterLastDay = 0x403;
  static constexpr int kMsgDoubleClick = 0x404;

  CDateNavigatorPopup();
  void SetSource(IPhotoDateSource* source) { m_source = source; }
  // After each applied filter (the frame reloads and sorts again).
  std::function<void()> m_onFilterApplied;
  // 0 when closed with Return or a double click, -1 otherwise.
  int Run(wxWindow* parent);

  CDateNavigatorModel& Model() { return m_model; }
  // The shown month's days: marks, selection and the arrows' rules.
  CCalendarGrid& Grid() { return m_grid; }
  const CCalendarGrid& Grid() const { return m_grid; }
  int SelectedDay() const { return m_grid.GetSelectedDay(); }
  void SelectDay(int day) { m_grid.SelectDay(day); }
  // The window of the run in progress, null between runs.
  CDateNavigatorWindow* Window() const { return m_window; }
  std::string Title() const;
  // Refresh after a month or selection change: marks and the filter.
  void Refresh();
  // The jumps of buttons 582 and 583: false (and a beep) when there is none.
  bool JumpToPreviousDate();
  bool JumpToNextDate();

 private:
  CDateNavigatorModel m_model;
  IPhotoDateSource* m_source = nullptr;
  bool m_firstRun = true;
  CCalendarGrid m_grid;
  CDateNavigatorWindow* m_window = nullptr;
};

// The window of one run (named "CDateNavigatorPopup").
class CDateNavigatorWindow : public wxDialog {
 public:
  CDateNavigatorWindow(wxWindow* parent, CDateNavigatorPopup& owner);
  // A key press: true when it was the popup's own.
  bool HandleKey(UINT vk);

 private:
  void OnPaint(wxPaintEvent&);
  void OnClick(wxMouseEvent& e, bool twice);
  wxRect TitleRect() const;
  wxRect DayRect(int day) const;
  int FirstColumn() const;
  CDateNavigatorPopup& m_owner;
};
