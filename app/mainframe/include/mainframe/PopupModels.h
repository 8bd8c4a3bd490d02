#pragma once
// The state of the two borderless popups of the media layout, without
// windows: the popup list (rows, current row, keys, size and place on the
// screen) and the date navigator (month stepping within its range and when
// a changed month or day must narrow the album source again).

#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Keys the popups answer (virtual key codes).
namespace popup_key {
constexpr UINT kReturn = 0x0D;
constexpr UINT kEscape = 0x1B;
constexpr UINT kEnd = 0x23;
constexpr UINT kHome = 0x24;
constexpr UINT kLeft = 0x25;
constexpr UINT kUp = 0x26;
constexpr UINT kRight = 0x27;
constexpr UINT kDown = 0x28;
constexpr UINT kM = 'M';
}  // namespace popup_key

enum class PopupKeyResult { None, Moved, CloseOk, CloseCancel, NextMonth, PreviousMonth, ToCalendar };

class CPopupListModel {
 public:
  // Settings the owner fills before a run.
  std::vector<std::string> m_texts;
  int m_initialRow = 0;
  int m_rowWidth = 200;
  int m_rowHeight = 50;
  int m_margin = 20;  // above the first row and below the last
  int m_cornerWidth = 50;
  int m_cornerHeight = 50;
  int m_fontHeight = 50;
  int m_x = -1;  // -1: centred on the screen
  int m_y = -1;
  int m_transparency = 0;  // 0 to 100

  // A run starts: false when there are no rows.
  bool Start();
  int CurrentRow() const { return m_current; }
  int RowCount() const { return static_cast<int>(m_texts.size()); }
  // The window's alpha: (200 - 2 x transparency) mod 256, above 100 counts as 0.
  int Alpha() const;
  // Widens the rows once to the widest text + 40.
  void Measure(int widestText);
  bool Measured() const { return m_measured; }
  RECT RowRect(int row) const;
  SIZE WindowSize() const;
  // The window's top-left corner on a screen of that size.
  POINT WindowPlace(int screenWidth, int screenHeight) const;
  // Return / arrows (wrapping) / Escape and Ctrl+Shift+M.
  PopupKeyResult OnKey(UINT key, bool ctrl, bool shift);
  // The first move after the start only records the point; later ones make
  // the row under the cursor current (true when it changed).
  bool OnMouseMove(int x, int y);
  // The row under a click, made current; -1 outside every row.
  int OnClick(int x, int y);
  int RowAt(int x, int y) const;

 private:
  int m_current = 0;
  bool m_measured = false;
  bool m_firstMovePending = true;
  POINT m_lastMouse{-1, -1};
};

// Date filter last applied to the album source.
struct AppliedDateFilter {
  int year = 0;
  int month = 0;
  int lastMarkedDay = 0;
  int selectedDay = 0;
  bool operator==(const AppliedDateFilter&) const = default;
};

class CDateNavigatorModel {
 public:
  static constexpr int kFirstYear = 1980;
  static constexpr int kLastYear = 2037;

  CDateNavigatorModel(int year, int month) : m_year(year), m_month(month) {}
  int Year() const { return m_year; }
  int Month() const { return m_month; }
  void SetMonth(int year, int month) { m_year = year; m_month = month; }
  // false at the ends of the range (nothing changes).
  bool NextMonth();
  bool PreviousMonth();
  static bool InRange(int year) { return year >= kFirstYear && year <= kLastYear; }
  static int DaysInMonth(int year, int month);
  // The last marked day of a month's day counts (1 when none is marked).
  static int LastMarkedDay(const int (&counts)[31]);
  // Decides whether the filter must be applied again; when so, stores it
  // in `applied` and gives the first and last day of the filter.
  static bool NeedsFilter(const AppliedDateFilter& now, AppliedDateFilter& applied, int& firstDay, int& lastDay);
  static PopupKeyResult OnKey(UINT key);

 private:
  int m_year;
  int m_month;
};
