#pragma once
// The month window of the media layout's browsing by date: a borderless,
// rounded, semi-transparent popup with a month of days (the days with
// photos marked), buttons to the previous and next date with photos, and
// Home/End for the previous and next month. Every change of month or day
// narrows the photo date source to that day or month (CDateNavigator).

#include <wx/dialog.h>

#include "mainframe/DateNavigator.h"

class CDateNavigatorWindow;

class CDateNavigatorPopup : public CDateNavigator {
 public:
  static constexpr UINT kTemplate = 246;
  static constexpr int kPreviousDate = 582;
  static constexpr int kNextDate = 583;

  CDateNavigatorPopup();
  // 0 when closed with Return or a double click, -1 otherwise.
  int Run(wxWindow* parent);
  // The window of the run in progress, null between runs.
  CDateNavigatorWindow* Window() const { return m_window; }

 private:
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
