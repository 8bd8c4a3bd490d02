/*
 * Turns mouse positions and arrow keys into an angle within the knob's range, keeps it and draws
 * it as a pointer. Both input handlers go through Change, which clamps, stores, repaints and sends
 * the event; SetRange and SetValue store and repaint without one. A drag runs from button down to
 * button up under mouse capture, and m_dragging marks it. A separate process-wide count tracks the
 * library's registrations.
 */
#include "Kl3dui/Knob.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/settings.h>

wxClassInfo CKnob::ms_classInfo(wxT("Kl3dKnob32"), &wxPanel::ms_classInfo, nullptr, int(sizeof(CKnob)),
                                CKnob::wxCreateObject);
wxClassInfo* CKnob::GetClassInfo() const { return &CKnob::ms_classInfo; }
wxObject* CKnob::wxCreateObject() { return new CKnob; }

namespace {
std::atomic<int> g_registrations{0};
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// atan2 gives -180 to 180 and dy is negated so that up is positive: (0, 10) comes out as -90,
// which the last line folds to 270.
int KnobAngleAt(double dx, double dy) {
  if (dx == 0 && dy == 0) return 0;
  int a = static_cast<int>(std::lround(std::atan2(-dy, dx) * 180 / kPi));
  return (a % 360 + 360) % 360;
}

CKnob::CKnob() {
  Bind(wxEVT_PAINT, &CKnob::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CKnob::OnMouse, this);
  Bind(wxEVT_MOTION, &CKnob::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CKnob::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &CKnob::OnKey, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
}

void CKnob::SetRange(int low, int high) {
  m_low = std::min(low, high);
  m_high = std::max(low, high);
  m_value = std::clamp(m_value, m_low, m_high);
  Refresh();
}

void CKnob::SetValue(int angle) {
  m_value = std::clamp(angle, m_low, m_high);
  Refresh();
}

void CKnob::Change(int angle, bool dragging) {
  angle = std::clamp(angle, m_low, m_high);
  // An unchanged angle is dropped only during a drag; the final call still has to send its event
  // even when the last move already set that angle.
  if (angle == m_value && dragging) return;
  m_value = angle;
  Refresh();
  wxCommandEvent e(wxEVT_SLIDER, GetId());
  e.SetEventObject(this);
  e.SetInt(m_value);
  e.SetExtraLong(dragging ? 1 : 0);
  ProcessWindowEvent(e);
}

void CKnob::OnMouse(wxMouseEvent& e) {
  const wxSize s = GetClientSize();
  const double dx = e.GetX() - s.x / 2.0, dy = e.GetY() - s.y / 2.0;
  if (e.LeftDown()) {
    SetFocus();
    if (!HasCapture()) CaptureMouse();
    m_dragging = true;
    Change(KnobAngleAt(dx, dy), true);
  } else if (e.Dragging() && m_dragging) {
    Change(KnobAngleAt(dx, dy), true);
  } else if (e.LeftUp() && m_dragging) {
    m_dragging = false;
    if (HasCapture()) ReleaseMouse();
    Change(KnobAngleAt(dx, dy), false);
  }
}

void CKnob::OnKey(wxKeyEvent& e) {
  switch (e.GetKeyCode()) {
    case WXK_UP:
    // Steps wrap at the ends of the range: with 0 to 359, one up from 359 gives 0.
    case WXK_RIGHT: Change(m_value + 1 > m_high ? m_low : m_value + 1, false); break;
    case WXK_DOWN:
    case WXK_LEFT: Change(m_value - 1 < m_low ? m_high : m_value - 1, false); break;
    default: e.Skip();
  }
}

void CKnob::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize s = GetClientSize();
  const int r = std::max(4, std::min(s.x, s.y) / 2 - 3);
  const wxPoint c(s.x / 2, s.y / 2);
  // A raised dial: light upper left rim, dark lower right.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), 2));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.DrawCircle(c.x + 1, c.y + 1, r);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT), 2));
  // This disc is filled too and lies two pixels up and left, so only the lower right rim of the
  // first stays visible.
  dc.DrawCircle(c.x - 1, c.y - 1, r);
  const double a = m_value * kPi / 180;
  const wxPoint tip(c.x + static_cast<int>(std::lround(std::cos(a) * (r - 4))),
                    c.y - static_cast<int>(std::lround(std::sin(a) * (r - 4))));
  dc.SetPen(wxPen(HasFocus() ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT) : *wxBLACK, 3));
  dc.DrawLine(c, tip);
}

extern "C" int Kl3dRegister(HINSTANCE) { return ++g_registrations; }
extern "C" int Kl3dUnregister(HINSTANCE) {
  int n = g_registrations.load();
  // A failed exchange reloads n, so the loop retries with the current count and stops at zero; on
  // success n still holds the old count, hence n - 1 below.
  while (n > 0 && !g_registrations.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? n - 1 : 0;
}
