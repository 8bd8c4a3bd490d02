/*
 * Draws a bar chart of twelve monthly counts and turns mouse positions on it into a month. SetData
 * stores the year and the counts with a matching scale, and OnPaint draws from them. OnSize and
 * OnPaint both refresh m_layout, which ClickAt and OnMotion use for their hit tests, so the
 * pointer meets the bars as painted. Months run from 0 to 11, with -1 for none.
 */
#include "searchui/MonthChartWnd.h"

#include <wx/dcbuffer.h>

#include "appcommon/AppText.h"

namespace {
constexpr unsigned kMonthTipText = 24740;  // "%i photos"
constexpr int kAreaTop = 10;
const wxColour kBars(0, 255, 0);
const wxColour kFrame(0, 0, 255);
}  // namespace

CMonthChartWnd::CMonthChartWnd(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_font(wxFontInfo(wxSize(0, 9)).Family(wxFONTFAMILY_SWISS)) {
  // wxAutoBufferedPaintDC requires this style; OnPaint clears the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CMonthChartWnd::OnPaint, this);
  Bind(wxEVT_SIZE, &CMonthChartWnd::OnSize, this);
  Bind(wxEVT_MOTION, &CMonthChartWnd::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { ClickAt(e.GetX(), e.GetY()); });
}

void CMonthChartWnd::SetData(int year, const std::array<int, 12>& counts) {
  m_year = year;
  m_counts = counts;
  m_scale = ComputeMonthChartScale(counts);
  // Forgetting the tip's month makes the next mouse move build a new tip. Otherwise OnMotion would
  // return early over the same bar and the old count would stay.
  m_tipMonth = -1;
  UnsetToolTip();
  Refresh(false);
}

void CMonthChartWnd::SetSelectedMonth(int month) {
  m_selected = month >= 0 && month < 12 ? month : -1;
  Refresh(false);
}

wxString CMonthChartWnd::TipOf(int month) const {
  if (month < 0 || month >= 12) return {};
  std::string format = appcommon::LoadAppText(kMonthTipText);
  if (format.empty()) format = "%i photos";
  return wxString::Format(wxString::FromUTF8(format), m_counts[static_cast<size_t>(month)]);
}

void CMonthChartWnd::ClickAt(int x, int y) {
  const int month = MonthChartHitTest(m_layout, x, y);
  if (month < 0) return;
  SetSelectedMonth(month);
  // The callback runs from the event loop, after the mouse handler has returned, and is tested
  // again because it may have been emptied meanwhile.
  if (m_notify) {
    CallAfter([this, month] {
      if (m_notify) m_notify(month);
    });
  }
}

void CMonthChartWnd::OnMotion(wxMouseEvent& e) {
  const int month = MonthChartHitTest(m_layout, e.GetX(), e.GetY());
  if (month == m_tipMonth) return;
  m_tipMonth = month;
  if (month < 0)
    UnsetToolTip();
  else
    SetToolTip(TipOf(month));
}

void CMonthChartWnd::OnSize(wxSizeEvent& e) {
  const wxSize size = GetClientSize();
  m_layout = ComputeMonthChartLayout(size.x, size.y);
  Refresh(false);
  e.Skip();
}

void CMonthChartWnd::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  m_layout = ComputeMonthChartLayout(size.x, size.y);
  const int h = m_layout.areaHeight;
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(m_font);
  dc.SetTextForeground(*wxBLACK);

  dc.SetPen(wxPen(*wxBLACK, 2));
  dc.DrawLine(0, h + 11, size.x - 1, h + 11);
  for (int i = 0; i < 12; ++i) {
    const int left = i * m_layout.barWidth + m_layout.leftMargin;
    dc.DrawText(wxString::Format("%i", i + 1), left + m_layout.barWidth / 2 - 5, h + 13);
    const int bar = MonthBarHeight(m_counts[static_cast<size_t>(i)], m_scale, h);
    if (bar > 0) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(kBars));
      // Bars grow up from the bottom of the area: with h 100 and bar 40 the top is 70 and the last
      // row 109.
      dc.DrawRectangle(left, h + kAreaTop - bar, m_layout.barWidth, bar);
    }
    if (i == m_selected) {
      dc.SetPen(wxPen(kFrame));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(left, kAreaTop, m_layout.barWidth, h + 1);
    }
  }
  dc.DrawText(wxString::Format("%i", m_year), 0, 0);
}
