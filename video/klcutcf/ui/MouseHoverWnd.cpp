/*
 * Turns motion, a one-shot timer and leave events into one OnHoverEnter and one OnHoverLeave per
 * visit of the pointer; m_hovering keeps the two calls paired.
 */
#include "MouseHoverWnd.h"

namespace klcutcf::ui {

namespace {
constexpr int kHoverTimerId = 1;
}

CuMouseHoverWnd::CuMouseHoverWnd(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style), m_hoverTimer(this, kHoverTimerId) {
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (!m_hovering && !m_hoverTimer.IsRunning()) m_hoverTimer.StartOnce(kHoverMs);
    e.Skip();
  });
  Bind(
      wxEVT_TIMER,
      [this](wxTimerEvent&) {
        // The pointer may have moved off while the timer ran, so its present position decides, not
        // the one that started the timer.
        const wxPoint point = ScreenToClient(wxGetMousePosition());
        if (m_hovering || !wxRect(GetClientSize()).Contains(point)) return;
        m_hovering = true;
        OnHoverEnter(point);
      },
      kHoverTimerId);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    m_hoverTimer.Stop();
    if (m_hovering) {
      m_hovering = false;
      OnHoverLeave();
    }
    e.Skip();
  });
}

}  // namespace klcutcf::ui
