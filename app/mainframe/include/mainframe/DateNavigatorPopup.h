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

class CDateNavigatorPopup {
 public:
  static constexpr UINT kTemplate = 246;
  static constexpr int kPreviousDate = 582;
  static constexpr int kNextDate = 583;

  CDateNavigatorPopup();
  void SetSource(IPhotoDateSource* source) { m_source = source; }
  // After each applied filter (the frame reloads and sorts again).
  std::function<void()> m_onFilterApplied;
  // 0 when closed with Return or a double click, -1 otherwise.
  int Run(wxWindow* parent);

  CDateNavigatorModel& Model() { return m_model; }
  int SelectedDay() const { return m_selectedDay; }
  void SelectDay(int day) { m_selectedDay = day; }
  const int (&DayCounts() const)[31] { return m_counts; }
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
  int m_selectedDay = 0;
  int m_counts[31] = {};
};

// The window of one run (named "CDateNavigatorPopup").
class CDateNavigatorWindow : public wxDialog {
 public:
  CDateNavigatorWindow(wxWindow* parent, CDateNavigatorPopup& owner);
  bool HandleKey(UINT vk);

 private:
  void OnPaint(wxPaintEvent&);
  void OnClick(wxMouseEvent& e, bool twice);
  wxRect TitleRect() const;
  wxRect DayRect(int day) const;
  int FirstColumn() const;
  CDateNavigatorPopup& m_owner;
};
