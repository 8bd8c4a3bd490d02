/*
 * Holds the logic of two popups, a row list and a month navigator, apart from any window. Keys and
 * mouse positions go in; rows, rectangles or a PopupKeyResult come out for the caller to act on.
 * In the list, Start picks the current row and Measure settles the width that RowRect, WindowSize
 * and WindowPlace use. The navigator steps through months within fixed years and tells when a date
 * filter has to be applied again.
 */
#include "mainframe/PopupModels.h"

#include <algorithm>

// An empty list refuses to start, and an initial row out of range falls back to row 0.
bool CPopupListModel::Start() {
  if (m_texts.empty()) return false;
  m_current = m_initialRow >= 0 && m_initialRow < RowCount() ? m_initialRow : 0;
  m_firstMovePending = true;
  return true;
}

int CPopupListModel::Alpha() const {
  const int t = m_transparency > 100 ? 0 : m_transparency;
  // Transparency 0 gives 200, 25 gives 150 and 100 gives 0. The double modulo keeps negative
  // settings within 0 to 255: -50 gives 300, which wraps to 44.
  return ((200 - 2 * t) % 256 + 256) % 256;
}

// Takes effect once; later calls are ignored, even with a wider text. A preset width is only ever
// enlarged.
void CPopupListModel::Measure(int widestText) {
  if (m_measured) return;
  if (m_rowWidth < widestText + 40) m_rowWidth = widestText + 40;
  m_measured = true;
}

RECT CPopupListModel::RowRect(int row) const {
  // With row height 20 and margin 4, row 2 spans 44 to 64; RowAt counts the bottom edge as
  // outside.
  const int top = row * m_rowHeight + m_margin;
  return RECT{0, top, m_rowWidth, top + m_rowHeight};
}

SIZE CPopupListModel::WindowSize() const { return SIZE{m_rowWidth, RowCount() * m_rowHeight + 2 * m_margin}; }

POINT CPopupListModel::WindowPlace(int screenWidth, int screenHeight) const {
  const SIZE s = WindowSize();
  // -1 in either coordinate centres the popup on both axes.
  if (m_x == -1 || m_y == -1) return POINT{(screenWidth - s.cx) / 2, (screenHeight - s.cy) / 2};
  // Moved left and up as far as needed to lie inside the screen (never
  // beyond its top-left corner).
  const int x = std::max(0, std::min(m_x, screenWidth - s.cx));
  const int y = std::max(0, std::min(m_y, screenHeight - s.cy));
  return POINT{x, y};
}

PopupKeyResult CPopupListModel::OnKey(UINT key, bool ctrl, bool shift) {
  using namespace popup_key;
  const int n = RowCount();
  switch (key) {
    case kReturn: return PopupKeyResult::CloseOk;
    case kEscape: return PopupKeyResult::CloseCancel;
    case kLeft:
    case kUp:
      if (n == 0) return PopupKeyResult::None;
      // Wraps from the first row to the last, as the down keys wrap the other way.
      m_current = m_current <= 0 ? n - 1 : m_current - 1;
      return PopupKeyResult::Moved;
    case kRight:
    case kDown:
      if (n == 0) return PopupKeyResult::None;
      m_current = m_current >= n - 1 ? 0 : m_current + 1;
      return PopupKeyResult::Moved;
    case kM: return ctrl && shift ? PopupKeyResult::CloseCancel : PopupKeyResult::None;
    default: return PopupKeyResult::None;
  }
}

int CPopupListModel::RowAt(int x, int y) const {
  for (int i = 0; i < RowCount(); ++i) {
    const RECT r = RowRect(i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

bool CPopupListModel::OnMouseMove(int x, int y) {
  // The first move after Start only records the position, so a popup that opens under a resting
  // pointer keeps its initial row.
  if (m_firstMovePending) {
    m_firstMovePending = false;
    m_lastMouse = POINT{x, y};
    return false;
  }
  // A repeated event at the same spot must not undo a row chosen by key.
  if (m_lastMouse.x == x && m_lastMouse.y == y) return false;
  m_lastMouse = POINT{x, y};
  const int row = RowAt(x, y);
  if (row < 0 || row == m_current) return false;
  m_current = row;
  return true;
}

int CPopupListModel::OnClick(int x, int y) {
  const int row = RowAt(x, y);
  // A click in the margin returns -1 and leaves the current row alone.
  if (row >= 0) m_current = row;
  return row;
}

bool CDateNavigatorModel::NextMonth() {
  // At December of kLastYear the date stays as it is and false is returned.
  if (m_year > kLastYear || (m_year == kLastYear && m_month >= 12)) return false;
  if (++m_month > 12) {
    m_month = 1;
    ++m_year;
  }
  return true;
}

bool CDateNavigatorModel::PreviousMonth() {
  if (m_year < kFirstYear || (m_year == kFirstYear && m_month <= 1)) return false;
  if (--m_month < 1) {
    m_month = 12;
    --m_year;
  }
  return true;
}

int CDateNavigatorModel::DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  // By this rule 1900 is a common year and 2000 a leap year.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// counts[0] stands for day 1. Without a marked day the result is 1.
int CDateNavigatorModel::LastMarkedDay(const int (&counts)[31]) {
  int last = 1;
  for (int d = 0; d < 31; ++d) {
    if (counts[d] > 0) last = d + 1;
  }
  return last;
}

// Returns true only on a change, and then records it in applied, so a second call with the same
// values gives false. Selected day 12 yields 12 to 12; no selected day and last marked day 20
// yield 1 to 20.
bool CDateNavigatorModel::NeedsFilter(const AppliedDateFilter& now, AppliedDateFilter& applied, int& firstDay,
                                      int& lastDay) {
  if (now == applied) return false;
  applied = now;
  firstDay = now.selectedDay > 0 ? now.selectedDay : 1;
  lastDay = now.selectedDay > 0 ? now.selectedDay : now.lastMarkedDay;
  return true;
}

// Only names the action; the month does not change until the caller invokes NextMonth or
// PreviousMonth.
PopupKeyResult CDateNavigatorModel::OnKey(UINT key) {
  using namespace popup_key;
  switch (key) {
    case kReturn: return PopupKeyResult::CloseOk;
    case kEscape: return PopupKeyResult::CloseCancel;
    case kEnd: return PopupKeyResult::NextMonth;
    case kHome: return PopupKeyResult::PreviousMonth;
    case kLeft:
    case kUp:
    case kRight:
    case kDown: return PopupKeyResult::ToCalendar;
    default: return PopupKeyResult::None;
  }
}
