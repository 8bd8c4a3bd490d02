#pragma once
// The bar chart of the photos in each month of one year beside the
// calendar: green bars on white over a base line with the month numbers,
// the selected month framed in blue, the year at the top left, and the
// month's count in its tip. A click selects a month and tells the owner.

#include <array>
#include <functional>

#include <wx/window.h>

#include "search/MonthChart.h"

class CMonthChartWnd : public wxWindow {
 public:
  CMonthChartWnd(wxWindow* parent, wxWindowID id);

  void SetData(int year, const std::array<int, 12>& counts);
  void SetSelectedMonth(int month);  // 0-11, -1 for none
  int GetSelectedMonth() const { return m_selected; }
  const MonthChartScale& Scale() const { return m_scale; }
  const MonthChartLayout& ChartLayout() const { return m_layout; }
  // Receives the clicked month (0-11), posted after the click.
  void SetNotify(std::function<void(int month)> notify) { m_notify = std::move(notify); }
  // The month's tip text.
  wxString TipOf(int month) const;
  void ClickAt(int x, int y);

 private:
  void OnPaint(wxPaintEvent&);
  void OnSize(wxSizeEvent&);
  void OnMotion(wxMouseEvent&);

  int m_year = 0;
  std::array<int, 12> m_counts{};
  MonthChartScale m_scale;
  MonthChartLayout m_layout;
  int m_selected = -1;
  int m_tipMonth = -1;
  wxFont m_font;
  std::function<void(int)> m_notify;
};
