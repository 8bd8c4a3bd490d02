#pragma once
// The calendar page of the left tab pane: the album browsed by date. A
// month of the album in the calendar control (days with photos shaded,
// with their first photo), the year with a spin button, the month list,
// buttons to the previous and next date with photos and to switch the
// browse mode, and the chart of the year's months below. The pane is thin
// over CCalendarPaneModel, which narrows the album's listing.

#include <functional>
#include <memory>
#include <string>

#include <wx/combobox.h>
#include <wx/bmpbuttn.h>
#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "searchui/CalendarCtrl.h"
#include "search/CalendarPaneModel.h"
#include "searchui/MonthChartWnd.h"

// The calendar control of the album: hover frames on, Up and Down as Left
// and Right.
class CAlbumCalendarCtrl : public CCalendarCtrl {
 public:
  CAlbumCalendarCtrl(wxWindow* parent, wxWindowID id, CCalendarGrid* grid);
  // Makes the selected day's picture again (its first photo changed).
  void ReloadSelectedPicture();
  std::function<void(int day)> reloadDay;
};

class CCalendarPane : public wxPanel {
 public:
  // Ids of the pane's controls, which are built in code (no resource table
  // names them).
  static constexpr int kCalendarId = 1000;
  static constexpr int kChartId = 1001;
  static constexpr int kYearEdit = 541;
  static constexpr int kYearSpin = 651;
  static constexpr int kMonthCombo = 671;
  static constexpr int kToggle = 581;
  static constexpr int kPreviousDate = 582;
  static constexpr int kNextDate = 583;

  // `thumbnail` makes a day's picture from the album path of its first
  // photo (an empty image for none); the day pictures are left out without it.
  CCalendarPane(wxWindow* parent, CalendarPaneHost host,
                std::function<wxImage(const std::string& albumPath)> thumbnail = {});

  CCalendarPaneModel& Model() { return *m_model; }
  CAlbumCalendarCtrl* Calendar() const { return m_calendar; }
  CMonthChartWnd* Chart() const { return m_chart; }
  wxTextCtrl* YearEdit() const { return m_year; }
  wxComboBox* MonthCombo() const { return m_month; }

  // The tab pane's refresh (reload, update list).
  void RefreshPane(bool reload, bool updateList);
  // The tab pane shows or hides the page; `mediaLayout`: the main window
  // is in its media layout.
  void OnShowPane(bool mediaLayout);
  void OnHidePane();
  wxSize GetNaturalSize() const;

  // The controls' actions, as the user's clicks run them.
  void ChooseMonth(int monthIndex);
  void Spin(int step);
  void ToggleMode();
  void PreviousDate();
  void NextDate();

 private:
  void SyncFromModel();
  void OnCalendarMessage(int message);
  void LoadDayPictures(int day);

  std::unique_ptr<CCalendarPaneModel> m_model;
  std::function<wxImage(const std::string&)> m_thumbnail;
  std::function<IAlbumCalendarSource*()> m_album;
  CAlbumCalendarCtrl* m_calendar = nullptr;
  CMonthChartWnd* m_chart = nullptr;
  wxTextCtrl* m_year = nullptr;
  wxSpinButton* m_spin = nullptr;
  wxComboBox* m_month = nullptr;
  wxBitmapButton* m_toggle = nullptr;
  wxBitmapButton* m_previous = nullptr;
  wxBitmapButton* m_next = nullptr;
};
