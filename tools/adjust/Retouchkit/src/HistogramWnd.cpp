/*
 * Shows one channel of a histogram in a panel. Prepare counts the picture into a table the panel
 * keeps, and OnPaint rebuilds the bars from that table at the current channel, zoom and client
 * size, so the picture itself is not needed again for painting.
 */
#include "HistogramWnd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace retouch {

CHistogramWnd::CHistogramWnd(wxWindow* parent, const wxSize& size) : wxPanel(parent, kId, wxDefaultPosition, size) {
  // Tells wxWidgets not to erase the background first; OnPaint must therefore clear the whole
  // client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CHistogramWnd::OnPaint, this);
}

bool CHistogramWnd::Prepare(HBUF32 image, HBUF32 mask, int channel) {
  m_channel = std::clamp(channel, 0, 3);
  const bool ok = ComputeHistogram(m_table, false, image, 2, mask);
  Refresh();
  return ok;
}

// Does not repaint, unlike the zoom methods: the new channel shows at the next paint.
void CHistogramWnd::SetChannel(int channel) { m_channel = std::clamp(channel, 0, 3); }

void CHistogramWnd::ZoomIn() {
  if (m_zoom < kHistogramMaxZoom) ++m_zoom;
  Refresh();
}

void CHistogramWnd::ZoomOut() {
  if (m_zoom > 1) --m_zoom;
  Refresh();
}

void CHistogramWnd::Free() {
  m_table = HistogramTable{};
  Refresh();
}

void CHistogramWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize s = GetClientSize();
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  if (m_table.channels > 0) {
    const int channel = std::min(m_channel, m_table.channels - 1);
    const int bottom = s.y - 1;
    dc.SetPen(wxPen(wxColour(0xC0, 0xC0, 0xC0)));
    // The bars stay inside the one-pixel frame. DrawLine leaves out its end point, so a bar covers
    // exactly its height: in a client area 100 high, a full bar of 98 fills rows 98 to 1.
    for (const HistogramLine& l : HistogramLines(m_table.Channel(channel), 1, 1, s.x - 1, bottom, m_zoom))
      dc.DrawLine(l.x, bottom - 1, l.x, bottom - 1 - l.height);
  }
  // A sunken frame.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(0, s.y - 1, 0, 0);
  dc.DrawLine(0, 0, s.x, 0);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(s.x - 1, 1, s.x - 1, s.y - 1);
  dc.DrawLine(1, s.y - 1, s.x, s.y - 1);
}

}  // namespace retouch
