/*
 * Drives the calendar pane: it keeps the chosen year and month, fills the grid and the yearly
 * totals from the album, and brings the file list into line through host callbacks. The event
 * handlers change the date, mode or selection and then call UpdateView, which ends in
 * RefillAndBrowse. In browse mode 0 the list is filtered to the chosen day or month; in mode 1 the
 * filter is cleared and a matching file is selected instead. The last* fields and previousMode_
 * record what was applied before, so that mode 0 can skip needless refills. Each host callback is
 * tested before use, so a host may leave some unset.
 */
#include "search/CalendarPaneModel.h"

#include <algorithm>
#include <ctime>

CCalendarPaneModel::CCalendarPaneModel(CalendarPaneHost host) : host_(std::move(host)) {
  grid_.SetNotifyMessages(kCalendarSelectMessage, kCalendarPreviousMessage, 0, kCalendarNextMessage, 0, 0);
}

void CCalendarPaneModel::Busy(bool begin) const {
  if (begin && host_.beginBusy) host_.beginBusy();
  if (!begin && host_.endBusy) host_.endBusy();
}

void CCalendarPaneModel::ClearSelection(bool notice) {
  const bool changed = grid_.SelectCell({});
  if (changed && notice && host_.selectionNotice) host_.selectionNotice();
}

// Reads leading digits only, so "2024x" gives 2024, and text that starts with anything else gives
// the fallback. Stopping above 99999 keeps the multiplication from overflowing; the clamp then
// brings the value into range.
int CCalendarPaneModel::ParseYear(const std::string& text, int fallback) {
  int year = 0;
  bool any = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    any = true;
    year = year * 10 + (c - '0');
    if (year > 99999) break;
  }
  if (!any) year = fallback;
  return std::clamp(year, CCalendarGrid::kMinYear, CCalendarGrid::kMaxYear);
}

void CCalendarPaneModel::UpdateView(bool reload, bool updateList) {
  // The totals feed the chart, whose month index starts at 0. Without an album the former totals
  // stay.
  if (IAlbumCalendarSource* album = Album()) {
    for (int m = 0; m < 12; ++m) totals_[static_cast<size_t>(m)] = album->GetDayCounts(albumYear_, m + 1, nullptr, 0);
    chartMonth_ = albumMonth_ - 1;
  }
  RefillAndBrowse(reload, updateList, false);
}

void CCalendarPaneModel::RefillAndBrowse(bool reload, bool updateList, bool skipSelection) {
  // On the first run the previous mode is set equal to the current one, so that starting in mode 1
  // is not taken for a switch from mode 0.
  if (firstRefill_) {
    firstRefill_ = false;
    previousMode_ = browseMode_;
    savedSort_ = host_.getSortType ? host_.getSortType() : 0;
  }
  // The grid must show the new month first, because the day limit and the selected day read below
  // depend on it.
  grid_.SetDate(albumYear_, albumMonth_, 1);
  IAlbumCalendarSource* album = Album();
  int counts[CCalendarGrid::kMaxDays] = {};
  if (album) album->GetDayCounts(albumYear_, albumMonth_, counts, CCalendarGrid::kMaxDays);
  int firstDay = 0, lastDay = 0;
  for (int day = 1; day <= CCalendarGrid::kMaxDays; ++day) {
    // Without an album the counts are all 0, so this loop also wipes the marks of the month shown
    // before.
    const bool photos = counts[day - 1] > 0 && day <= grid_.GetDaysInShownMonth();
    grid_.SetDayCount(day, photos ? 1 : 0);
    if (photos) {
      if (!firstDay) firstDay = day;
      lastDay = day;
    }
  }
  // A month without photos still needs a valid range end, so the filter becomes day 1 to day 1.
  if (!lastDay) lastDay = 1;
  const int selected = grid_.GetSelectedDay();
  if (!grid_.GetSelectedCell().IsNone() && !grid_.HasPhotos(selected)) grid_.SelectCell({});

  Busy(true);
  // This comparison must come before the branches below, which overwrite lastYear_ and lastMonth_.
  if (reload || albumYear_ != lastYear_ || albumMonth_ != lastMonth_) {
    if (host_.loadDayPictures) host_.loadDayPictures(0);
  }
  const int day = grid_.GetSelectedDay();
  if (browseMode_ == 1 && previousMode_ == 0) {
    if (album) album->SetDateFilter(0, 0, 0, 0, 0, 0);
    // The sort order is remembered on entering mode 1, before the sort by date taken is requested,
    // so that the mode 0 branch can ask for it again later.
    savedSort_ = host_.getSortType ? host_.getSortType() : savedSort_;
    // The name is fetched before the list is told to change and looked up afterwards, so the
    // selection follows the file and not its old index.
    const std::string name = host_.selectedOrFirstName ? host_.selectedOrFirstName() : std::string();
    if (updateList) {
      if (host_.sendMessage) host_.sendMessage(appcore::kMsgFolderChanged, 0);
      if (host_.sendCommand) host_.sendCommand(kSortByDateTakenCommand);
    }
    if (!name.empty() && host_.findItem) {
      const int index = host_.findItem(name);
      if (index >= 0 && host_.selectListItem) host_.selectListItem(index, false, false);
    }
  } else if (browseMode_ == 1 && !reload) {
    lastYear_ = albumYear_;
    lastMonth_ = albumMonth_;
    lastDay_ = lastDay;
    lastSelected_ = day;
    // Falls back to the first day with photos, or 0 when there is none, in which case the list
    // selection is left alone.
    const int shown = day ? day : firstDay;
    if (shown && !skipSelection && album) {
      const auto files = album->GetFilesByDateRange(albumYear_, albumMonth_, shown, albumYear_, albumMonth_, shown);
      if (!files.empty() && host_.findItem) {
        const int index = host_.findItem(files.front());
        if (index >= 0 && host_.selectListItem) host_.selectListItem(index, true, false);
      }
    }
  } else if (browseMode_ == 1) {
    if (updateList) {
      if (host_.postMessage) host_.postMessage(appcore::kMsgFolderChanged, 1);
      if (host_.postCommand) host_.postCommand(kSortByDateTakenCommand);
    }
  } else if (reload || previousMode_ == 1 || albumYear_ != lastYear_ || albumMonth_ != lastMonth_ ||
             lastDay != lastDay_ || day != lastSelected_) {
    // With no day selected and photos on days 3, 9 and 20, the filter runs from day 1 to day 20.
    // Because lastDay is compared too, a new last photo day renews the filter even in the same
    // month.
    lastYear_ = albumYear_;
    lastMonth_ = albumMonth_;
    lastDay_ = lastDay;
    lastSelected_ = day;
    if (album) {
      if (day)
        album->SetDateFilter(albumYear_, albumMonth_, day, albumYear_, albumMonth_, day);
      else
        album->SetDateFilter(albumYear_, albumMonth_, 1, albumYear_, albumMonth_, lastDay);
    }
    if (updateList) {
      if (host_.postMessage) host_.postMessage(appcore::kMsgFolderChanged, 1);
      if (host_.postCommand) host_.postCommand(appcore::kMsgSortByFirst + static_cast<unsigned>(savedSort_));
    }
  }
  Busy(false);
  previousMode_ = browseMode_;
}

// A failed search or an out-of-range month only beeps and leaves the date as it was. SelectDay
// must follow the refill, since it places the day by the grid's current month. The refill skips
// the list selection because the found day is not selected yet; the buttons' later UpdateView does
// that step.
bool CCalendarPaneModel::ApplyFoundDate(bool found, int y, int m, int d) {
  if (!found || y < CCalendarGrid::kMinYear || y > CCalendarGrid::kMaxYear || m < 1 || m > 12) {
    if (host_.beep) host_.beep();
    return false;
  }
  albumYear_ = y;
  albumMonth_ = m;
  RefillAndBrowse(false, true, true);
  grid_.SelectDay(d);
  if (host_.selectionNotice) host_.selectionNotice();
  return true;
}

bool CCalendarPaneModel::GoToPreviousDate() {
  IAlbumCalendarSource* album = Album();
  int y = 0, m = 0, d = 0;
  // The search starts from the first of the month, and GoToNextDate starts from the last day, so
  // the selected day plays no part.
  const bool found = album && album->FindPreviousDate(albumYear_, albumMonth_, 1, y, m, d);
  return ApplyFoundDate(found, y, m, d);
}

bool CCalendarPaneModel::GoToNextDate() {
  IAlbumCalendarSource* album = Album();
  int y = 0, m = 0, d = 0;
  const bool found =
      album && album->FindNextDate(albumYear_, albumMonth_, GetDaysInMonth(albumYear_, albumMonth_), y, m, d);
  return ApplyFoundDate(found, y, m, d);
}

// Changes only the date and the selection; the caller has to refresh the view. A year or month of
// 0 or less from the host leaves the stored value in place.
void CCalendarPaneModel::GoToToday() {
  int year = 0, month = 0;
  if (host_.today) {
    host_.today(year, month);
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
  }
  // Today's month when it has photos, else the latest earlier month that has.
  if (IAlbumCalendarSource* album = Album(); album && year > 0 && month > 0) {
    const int inMonth = album->GetDayCounts(year, month, nullptr, 0);
    int y = 0, m = 0, d = 0;
    if (inMonth <= 0 && album->FindPreviousDate(year, month, 1, y, m, d)) {
      year = y;
      month = m;
    }
  }
  if (year > 0) albumYear_ = std::clamp(year, CCalendarGrid::kMinYear, CCalendarGrid::kMaxYear);
  if (month > 0) albumMonth_ = std::clamp(month, 1, 12);
  ClearSelection(true);
}

void CCalendarPaneModel::OnMonthChosen(const std::string& yearText, int monthIndex) {
  // The selected cell would stand for a different day in the new month, so it is dropped before
  // the refill.
  ClearSelection(true);
  albumYear_ = ParseYear(yearText, albumYear_);
  if (monthIndex >= 0 && monthIndex < 12) albumMonth_ = monthIndex + 1;
  UpdateView(false, true);
}

void CCalendarPaneModel::OnSpin(const std::string& yearText, int step) {
  ClearSelection(false);
  albumYear_ = std::clamp(ParseYear(yearText, albumYear_) + step, CCalendarGrid::kMinYear, CCalendarGrid::kMaxYear);
  UpdateView(false, true);
}

void CCalendarPaneModel::OnToggleMode() {
  toggle_ ^= 1;
  browseMode_ = toggle_;
  ClearSelection(false);
  UpdateView(false, true);
}

// UpdateView is still needed after a successful jump, because ApplyFoundDate refreshes neither the
// chart totals nor chartMonth_.
void CCalendarPaneModel::OnPreviousButton() {
  GoToPreviousDate();
  UpdateView(false, true);
}

void CCalendarPaneModel::OnNextButton() {
  GoToNextDate();
  UpdateView(false, true);
}

void CCalendarPaneModel::OnDaySelected() { UpdateView(false, true); }

void CCalendarPaneModel::OnChartMonth(const std::string& yearText, int month) { OnMonthChosen(yearText, month); }

void CCalendarPaneModel::OnShow(bool mediaLayout) {
  // Leaving firstShowing_ set here lets the jump to today happen at the first showing that has an
  // album.
  if (!Album()) return;
  if (firstShowing_ || mediaLayout) {
    GoToToday();
    firstShowing_ = false;
  }
  UpdateView(true, true);
}

// The last* fields keep their values here, so it is the reload flag passed by OnShow that makes
// mode 0 set its filter again.
void CCalendarPaneModel::OnHide() {
  if (IAlbumCalendarSource* album = Album()) album->SetDateFilter(0, 0, 0, 0, 0, 0);
}
