/*
 * Keeps a calendar grid, a month model and the date filter of a source in step. Clicks, keys and
 * jumps change the model's month or the grid's selected day and then go through Refresh, which
 * reloads the marks and sets the filter if NeedsFilter asks for it. Start only picks the opening
 * month and leaves the grid alone, so Refresh has to follow it. Without a source the months can
 * still be turned, but no day is marked.
 */
#include "mainframe/DateNavigator.h"

#include <ctime>

#include "appcore/AppResources.h"

CDateNavigator::CDateNavigator(int year, int month) : m_model(year, month) {
  m_grid.SetNotifyMessages(kMsgSelectionChanged, kMsgBeforeFirstDay, 0, kMsgAfterLastDay, 0, kMsgDoubleClick);
}

void CDateNavigator::Start() {
  // The flag drops before the search, so a search that finds nothing is not repeated and the
  // constructor's month stays.
  if (!m_firstRun) return;
  m_firstRun = false;
  int y = 0, m = 0, d = 0;
  if (m_source && m_source->FindPreviousDate(m_model.Year(), m_model.Month(), 1, y, m, d) &&
      CDateNavigatorModel::InRange(y))
    m_model.SetMonth(y, m);
}

std::string CDateNavigator::Title() const {
  std::string month = appcore::LoadAppString(kMonthNames + static_cast<UINT>(m_model.Month()));
  if (month.empty()) {
    std::tm tm{};
    // tm counts months from 0 and years from 1900: March 2024 is tm_mon 2, tm_year 124.
    tm.tm_mon = m_model.Month() - 1;
    tm.tm_year = m_model.Year() - 1900;
    tm.tm_mday = 1;
    char buf[64];
    month.assign(buf, std::strftime(buf, sizeof buf, "%B", &tm));
  }
  return std::to_string(m_model.Year()) + " " + month;
}

void CDateNavigator::Refresh() {
  const int selected = m_grid.GetSelectedDay();
  m_grid.SetDate(m_model.Year(), m_model.Month(), 1);
  m_grid.SelectDay(selected);
  int counts[31] = {};
  if (m_source) m_source->GetDayCounts(m_model.Year(), m_model.Month(), counts);
  const int days = CDateNavigatorModel::DaysInMonth(m_model.Year(), m_model.Month());
  for (int d = 1; d <= 31; ++d) {
    // Counts past the month's end are cleared so that LastMarkedDay cannot see them: in a 30-day
    // month counts[30] becomes 0.
    if (d > days) counts[d - 1] = 0;
    m_grid.SetDayCount(d, counts[d - 1] > 0 ? 1 : 0);
  }
  const AppliedDateFilter now{m_model.Year(), m_model.Month(), CDateNavigatorModel::LastMarkedDay(counts),
                              m_grid.GetSelectedDay()};
  int first = 0, last = 0;
  if (CDateNavigatorModel::NeedsFilter(now, m_applied, first, last)) {
    if (m_source) m_source->SetDateFilter(now.year, now.month, first, last);
    if (m_onFilterApplied) m_onFilterApplied();
  }
}

bool CDateNavigator::JumpTo(bool found, int y, int m, int d) {
  if (!found || !CDateNavigatorModel::InRange(y)) return false;
  m_model.SetMonth(y, m);
  // Refresh carries the selected day over, so the old one is cleared first or it would be selected
  // again in the new month. Day d is selected once the grid shows its month, and the second
  // Refresh applies the filter for it.
  m_grid.SelectCell({});
  Refresh();
  m_grid.SelectDay(d);
  Refresh();
  return true;
}

bool CDateNavigator::JumpToPreviousDate() {
  int y = 0, m = 0, d = 0;
  const bool found = m_source && m_source->FindPreviousDate(m_model.Year(), m_model.Month(), 1, y, m, d);
  return JumpTo(found, y, m, d);
}

bool CDateNavigator::JumpToNextDate() {
  int y = 0, m = 0, d = 0;
  const int last = CDateNavigatorModel::DaysInMonth(m_model.Year(), m_model.Month());
  const bool found = m_source && m_source->FindNextDate(m_model.Year(), m_model.Month(), last, y, m, d);
  return JumpTo(found, y, m, d);
}

void CDateNavigator::ClickDay(int day) {
  if (day < 1 || day > CDateNavigatorModel::DaysInMonth(m_model.Year(), m_model.Month())) return;
  m_grid.SelectDay(day);
  Refresh();
}

CDateNavigator::KeyResult CDateNavigator::OnKey(UINT vk) {
  switch (CDateNavigatorModel::OnKey(vk)) {
    case PopupKeyResult::CloseOk: return KeyResult::CloseOk;
    case PopupKeyResult::CloseCancel: return KeyResult::CloseCancel;
    case PopupKeyResult::NextMonth:
    case PopupKeyResult::PreviousMonth: {
      const bool moved = CDateNavigatorModel::OnKey(vk) == PopupKeyResult::NextMonth ? m_model.NextMonth()
                                                                                    : m_model.PreviousMonth();
      // A month key that moves nothing still counts as Handled; Ineffective is kept for an arrow
      // that found no further date.
      if (moved) {
        m_grid.SelectCell({});
        Refresh();
      }
      return KeyResult::Handled;
    }
    case PopupKeyResult::ToCalendar: {
      // The arrows step through the days with photos; past the first or the
      // last one they go to the previous or next date with photos.
      const CalendarKey key = vk == popup_key::kLeft    ? CalendarKey::Left
                              : vk == popup_key::kRight ? CalendarKey::Right
                              : vk == popup_key::kUp    ? CalendarKey::Up
                                                        : CalendarKey::Down;
      const CalendarKeyAction action = m_grid.OnKey(key);
      if (action.selectDay > 0) {
        m_grid.SelectDay(action.selectDay);
        Refresh();
      } else if (action.postMessage == kMsgBeforeFirstDay) {
        if (!JumpToPreviousDate()) return KeyResult::Ineffective;
      } else if (action.postMessage == kMsgAfterLastDay) {
        if (!JumpToNextDate()) return KeyResult::Ineffective;
      }
      return KeyResult::Handled;
    }
    default: return KeyResult::None;
  }
}
