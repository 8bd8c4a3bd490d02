/*
 * Draws two arrows on a face bitmap and moves a value by one for a press, then again and again
 * from a timer while the arrow is held. m_pressed names the held arrow and drives the timer
 * handler, Step and OnPaint alike. SetUp has to load the bitmaps first; until then a paint only
 * clears the window. Release, leaving without capture and loss of capture all reset m_pressed and
 * stop the timer.
 */
#include "SpinButtonEx.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/spinbutt.h>

#include "Skin.h"

namespace klcutcf::ui {

CuSpinButtonEx::CuSpinButtonEx(wxWindow* parent, int id, bool vertical)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_vertical(vertical), m_timer(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CuSpinButtonEx::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CuSpinButtonEx::OnLeftDown, this);
  // The second of two quick presses arrives as a double click and not as a left-down; without this
  // binding it would not count.
  Bind(wxEVT_LEFT_DCLICK, &CuSpinButtonEx::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CuSpinButtonEx::OnLeftUp, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    // Outside, a held arrow neither shows pressed nor repeats.
    if (m_pressed >= 0 && !HasCapture()) {
      m_pressed = -1;
      m_timer.Stop();
      Refresh();
    }
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_pressed = -1;
    m_timer.Stop();
    Refresh();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // A timer event that comes after the release must not step, since Step would take -1 for the
    // second arrow.
    if (m_pressed < 0) return m_timer.Stop();
    if (!m_repeating) {
      m_repeating = true;
      // The first event ends the one-shot delay and starts the steady timer, and it steps too: a
      // held arrow moves at about 0, 400, 500 and 600 ms.
      m_timer.Start(kRepeatMs);
    }
    Step();
  });
}

bool CuSpinButtonEx::SetUp(int x, int y) {
  m_face = SkinBitmap(m_vertical ? kFaceVertical : kFaceHorizontal);
  m_arrows = SkinBitmap(m_vertical ? kArrowsVertical : kArrowsHorizontal);
  if (!m_face.IsOk() || !m_arrows.IsOk()) {
    Hide();
    return false;
  }
  // The upright strip has the arrows in 2 columns and their states in 4 rows; the other has 3
  // state columns and 2 arrow rows. An upright strip of 32 x 40 gives cells of 16 x 10.
  m_cellW = m_vertical ? m_arrows.GetWidth() / 2 : m_arrows.GetWidth() / 3;
  m_cellH = m_vertical ? m_arrows.GetHeight() / 4 : m_arrows.GetHeight() / 2;
  SetSize(x, y, m_face.GetWidth(), m_face.GetHeight());
  SetMinSize(m_face.GetSize());
  Show();
  return true;
}

wxSize CuSpinButtonEx::DoGetBestSize() const { return m_face.IsOk() ? m_face.GetSize() : wxSize(16, 20); }

void CuSpinButtonEx::SetRange(int minimum, int maximum) {
  m_min = minimum;
  // A maximum below the minimum is raised to it: 10 and 5 become the range 10 to 10. The value is
  // pulled into the range without an event.
  m_max = std::max(minimum, maximum);
  m_value = std::clamp(m_value, m_min, m_max);
}

void CuSpinButtonEx::SetValue(int value) {
  m_value = std::clamp(value, m_min, m_max);
  Refresh();
}

void CuSpinButtonEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!m_face.IsOk() || !m_arrows.IsOk() || m_cellW <= 0 || m_cellH <= 0) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    return;
  }
  dc.DrawBitmap(m_face, 0, 0);
  for (int arrow = 0; arrow < 2; ++arrow) {
    const bool down = m_pressed == arrow;
    wxRect cell;
    wxPoint at;
    if (m_vertical) {
      cell = wxRect(arrow * m_cellW, (down ? 1 : 0) * m_cellH, m_cellW, m_cellH);
      at = wxPoint(0, arrow == 0 ? 0 : 10);
    } else {
      cell = wxRect((down ? 1 : 0) * m_cellW, arrow * m_cellH, m_cellW, m_cellH);
      at = wxPoint(arrow == 0 ? 2 : 12, 3);
    }
    dc.DrawBitmap(m_arrows.GetSubBitmap(cell), at);
  }
}

void CuSpinButtonEx::Step() {
  // The first arrow counts up (as the toolkit's spin button does); the
  // range's ends hold.
  const int next = std::clamp(m_value + (m_pressed == 0 ? 1 : -1), m_min, m_max);
  // At an end of the range no event goes out, though the timer runs on until the release.
  if (next == m_value) return;
  m_value = next;
  // The value is stored before either event, so handlers read the new one. The second event takes
  // m_value afresh and so reports what a handler of the first may have set.
  wxSpinEvent step(m_pressed == 0 ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
  step.SetEventObject(this);
  step.SetPosition(m_value);
  GetEventHandler()->ProcessEvent(step);
  wxSpinEvent changed(wxEVT_SPIN, GetId());
  changed.SetEventObject(this);
  changed.SetPosition(m_value);
  GetEventHandler()->ProcessEvent(changed);
}

void CuSpinButtonEx::OnLeftDown(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  const wxSize size = GetClientSize();
  // The client area is split in half: 20 pixels high, y 0 to 9 is the first arrow and y 10 on the
  // second.
  m_pressed = (m_vertical ? event.GetY() < size.y / 2 : event.GetX() < size.x / 2) ? 0 : 1;
  if (!HasCapture()) CaptureMouse();
  m_repeating = false;
  m_timer.StartOnce(kFirstDelayMs);
  Step();
  Refresh();
}

void CuSpinButtonEx::OnLeftUp(wxMouseEvent&) {
  m_timer.Stop();
  m_pressed = -1;
  if (HasCapture()) ReleaseMouse();
  Refresh();
}

}  // namespace klcutcf::ui
