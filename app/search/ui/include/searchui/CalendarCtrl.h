#pragma once
// The month-grid calendar control: weekday names over six rows of seven
// day cells, days with photos shaded grey with a small picture of their
// first photo, the selected day green (or its number green over a
// picture), a red frame round the day under the pointer. Clicks and the
// arrow keys choose days with photos; the control tells its owner through
// the notify function, as a message posted to it (the number set with
// SetNotifyMessages). The logic is the grid's; this draws it.

#include <functional>
#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "search/CalendarGrid.h"

class CCalendarCtrl : public wxWindow {
 public:
  static constexpr int kHighlightTimer = 1000;
  static constexpr int kHighlightMs = 2000;

  // Draws `grid` (the owner's) or, without one, a grid of its own.
  CCalendarCtrl(wxWindow* parent, wxWindowID id, CCalendarGrid* grid = nullptr);
  ~CCalendarCtrl() override;

  CCalendarGrid& Grid() { return *m_grid; }

  // The grid's date; repaints when anything changed.
  void SetDate(int year, int month, int day);
  int SetDayCount(int day, int value);
  // The day's picture (the control keeps it); an empty image removes it.
  void SetDayPicture(int day, const wxImage& picture);
  bool HasDayPicture(int day) const;
  void SelectCell(CalendarCell cell, bool notify);
  void SelectDay(int day, bool notify);
  int GetSelectedDay() const { return m_grid->GetSelectedDay(); }
  void SetNotifyMessages(int select, int previousMonth, int up, int nextMonth, int down, int doubleClick);
  void SetTrackHover(bool on);
  void SetNoFade(bool noFade);
  bool IsHighlightEnded() const { return m_highlightEnded; }
  CalendarCell GetHoverCell() const { return m_hover; }

  // Receives the posted message numbers (on the user-interface thread,
  // after the event that caused them).
  void SetNotify(std::function<void(int message)> notify) { m_notify = std::move(notify); }

  // The parts of the window's events, callable from tests.
  void ClickAt(int x, int y);
  void MoveTo(int x, int y);
  void PressKey(CalendarKey key);
  void EndHighlight();

 private:
  void Post(int message);
  void InvalidateCell(CalendarCell cell);
  void OnPaint(wxPaintEvent&);
  void OnSize(wxSizeEvent&);
  void OnKeyDown(wxKeyEvent&);
  void OnTimer(wxTimerEvent&);

  std::unique_ptr<CCalendarGrid> m_own;
  CCalendarGrid* m_grid;
  wxBitmap m_pictures[CCalendarGrid::kMaxDays];
  CalendarCell m_hover;
  bool m_noFade = true;
  bool m_highlightEnded = false;
  bool m_trackHover = false;
  wxTimer m_timer;
  wxString m_weekdays[7];
  bool m_weekdaysLoaded = false;
  std::function<void(int)> m_notify;
};
