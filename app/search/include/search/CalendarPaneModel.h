#pragma once
// The calendar pane without its window: which month of the album it shows,
// the days with photos in its calendar grid, the twelve monthly totals of
// its chart, and how it narrows the album's listing (browse mode 0: the
// selected day, or the month; mode 1: the whole album sorted by date taken,
// a chosen day scrolled into view). The window forwards its controls'
// events here and draws what the model holds; the main window's part comes
// through the host.

#include <array>
#include <functional>
#include <string>

#include "appcore/ProgramIds.h"
#include "search/AlbumCalendarSource.h"
#include "search/CalendarGrid.h"

// Private messages and commands of the pane.
constexpr unsigned kCalendarSelectMessage = 1025;
constexpr unsigned kCalendarPreviousMessage = 1026;
constexpr unsigned kCalendarNextMessage = 1027;
constexpr unsigned kMonthChartMessage = 1028;
constexpr unsigned kSortByDateTakenCommand = 1230;

struct CalendarPaneHost {
  // The album source, null when there is none.
  std::function<IAlbumCalendarSource*()> album;
  // The main window's busy bracket (pauses the thumbnail loader).
  std::function<void()> beginBusy, endBusy;
  // Messages and commands to the main window: sent and waited for, or posted.
  std::function<void(unsigned msg, unsigned long wParam)> sendMessage, postMessage;
  std::function<void(unsigned id)> sendCommand, postCommand;
  // The folder model's sort key.
  std::function<int()> getSortType;
  // The name of the list's first selected item, else of its first item.
  std::function<std::string()> selectedOrFirstName;
  // The list index of a name, -1 when it is not listed.
  std::function<int(const std::string& name)> findItem;
  std::function<void(int index, bool select, bool focus)> selectListItem;
  // Makes the day pictures of the shown month (or of one day, `day` > 0).
  std::function<void(int day)> loadDayPictures;
  // The ineffective sound: no earlier or later date with photos.
  std::function<void()> beep;
  // The calendar control's selection was cleared or set with notice: the
  // window posts the select message to itself.
  std::function<void()> selectionNotice;
  // Today's date (year, month); the clock's when not set.
  std::function<void(int& year, int& month)> today;
};

class CCalendarPaneModel {
 public:
  explicit CCalendarPaneModel(CalendarPaneHost host);

  CCalendarGrid& Grid() { return grid_; }
  int GetAlbumYear() const { return albumYear_; }
  int GetAlbumMonth() const { return albumMonth_; }
  int GetBrowseMode() const { return browseMode_; }
  // The chart: the year's monthly totals and the selected month (0-11).
  const std::array<int, 12>& MonthTotals() const { return totals_; }
  int ChartMonth() const { return chartMonth_; }
  // Whether the highlight of a selected day stays (mode 0) or ends after
  // two seconds (mode 1).
  bool NoFade() const { return browseMode_ == 0; }

  void UpdateView(bool reload, bool updateList);
  void RefillAndBrowse(bool reload, bool updateList, bool skipSelection);
  // False with the ineffective sound when there is no such date (or its
  // year lies outside the calendar's years).
  bool GoToPreviousDate();
  bool GoToNextDate();
  void GoToToday();

  // Handlers of the window's controls and messages.
  // The month list (0-11) or Enter: the year as typed, clamped.
  void OnMonthChosen(const std::string& yearText, int monthIndex);
  void OnSpin(const std::string& yearText, int step);
  void OnToggleMode();
  void OnPreviousButton();
  void OnNextButton();
  void OnDaySelected();  // message 1025
  void OnChartMonth(const std::string& yearText, int month);  // message 1028
  void OnShow(bool mediaLayout);
  void OnHide();

  // The year typed in the edit: its digits, clamped to the calendar's years.
  static int ParseYear(const std::string& text, int fallback);

 private:
  IAlbumCalendarSource* Album() const { return host_.album ? host_.album() : nullptr; }
  void Busy(bool begin) const;
  void ClearSelection(bool notice);
  bool ApplyFoundDate(bool found, int y, int m, int d);

  CalendarPaneHost host_;
  CCalendarGrid grid_;
  int albumYear_ = 2003, albumMonth_ = 6;
  int browseMode_ = 0;
  int toggle_ = 0;
  bool firstShowing_ = true;
  bool firstRefill_ = true;
  int previousMode_ = 0;
  int savedSort_ = 0;
  int lastYear_ = 0, lastMonth_ = 0, lastDay_ = 0, lastSelected_ = 0;
  std::array<int, 12> totals_{};
  int chartMonth_ = -1;
};
