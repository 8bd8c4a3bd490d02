/*
 * Connects a four-field time display to a CTimeCodeModel: the handlers turn keys and mouse into
 * model calls, repaint from the model and notify the parent. One timer drives both the focus blink
 * and the repeat of a held spin, so gaining focus starts it, a fast repeat shortens its interval
 * and StopSpin puts the blink interval back. Keyboard and mouse spins share m_spinHeld and
 * m_spinUp. The model is changed before Tell, because the parent's handler runs inside that call
 * and may read the frame.
 */
#include "TimeCodeCtrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "klcutcf/TimeCode.h"

namespace klcutcf::ui {

namespace {
constexpr int kBlinkMs = 250;
constexpr int kRepeatMs = 100;
constexpr int kSpinWidth = 12;
constexpr int kDigitsLeft = 4;
}  // namespace

// wxWANTS_CHARS keeps Enter and the arrow keys coming here when a dialog would use them for
// navigation.
CTimeCodeCtrl::CTimeCodeCtrl(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(100, 20), wxWANTS_CHARS | wxBORDER_NONE, "TimeCodeControl"),
      m_timer(this) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE)));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_KEY_DOWN, &CTimeCodeCtrl::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CTimeCodeCtrl::OnKeyUp, this);
  Bind(wxEVT_LEFT_DOWN, &CTimeCodeCtrl::OnMouseDown, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
    if (m_spinHeld) {
      StopSpin();
      Tell(kTimeCodeChanged);
    }
  });
  // Capture can be taken away without a button release, and the spin would then go on repeating.
  // No notification is needed, as each step has already been told.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { StopSpin(); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    m_timer.Start(kBlinkMs);
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    // Stopped before StopSpin, which restarts the timer only if it is still running; the other
    // order could leave it ticking without focus.
    m_timer.Stop();
    m_blinkOn = true;
    StopSpin();
    const bool typed = m_model.CommitTyping();
    m_model.DropFrameFix();
    Refresh();
    if (typed) Tell(kTimeCodeChanged);
    e.Skip();
  });
}

void CTimeCodeCtrl::SetTimeBase(int timeBase) {
  m_model.SetTimeBase(timeBase);
  Refresh();
}

void CTimeCodeCtrl::SetLimits(int low, int high) { m_model.SetLimits(low, high); }

// Does not notify, so the owner can set the frame from its own handler without being called back.
void CTimeCodeCtrl::SetFrame(int frame) {
  m_model.SetValue(frame);
  Refresh();
}

wxString CTimeCodeCtrl::GetText() const {
  const bool drop = m_model.TimeBase() == kTimeBase2997;
  return wxString::Format(drop ? "%d:%02d:%02d.%02d" : "%d:%02d:%02d:%02d", m_model.FieldValue(0),
                          m_model.FieldValue(1), m_model.FieldValue(2), m_model.FieldValue(3));
}

void CTimeCodeCtrl::Tell(int code) {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetInt(code);
  event.SetEventObject(this);
  GetParent()->GetEventHandler()->ProcessEvent(event);
}

// With a digit 7 pixels wide the fields start at x = 4, 25, 46 and 67, each 14 wide, leaving 7 for
// the separator.
wxRect CTimeCodeCtrl::FieldRect(int field) const {
  // Two digits a field and one between fields.
  const int digit = GetTextExtent("0").x;
  const int height = GetClientSize().y;
  return wxRect(kDigitsLeft + field * 3 * digit, 1, 2 * digit, height - 2);
}

wxRect CTimeCodeCtrl::SpinRect(bool up) const {
  const wxSize size = GetClientSize();
  return wxRect(size.x - kSpinWidth, up ? 0 : size.y / 2, kSpinWidth, size.y / 2);
}

void CTimeCodeCtrl::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(GetFont());
  const bool enabled = IsEnabled();
  const wxColour ink = enabled ? wxColour(20, 20, 30) : wxColour(150, 150, 150);
  const bool focused = HasFocus();
  const int typed = m_model.TypedDigit();
  const bool drop = m_model.TimeBase() == kTimeBase2997;
  for (int field = 0; field < 4; ++field) {
    const wxRect r = FieldRect(field);
    const bool current = focused && field == m_model.CurrentField();
    if (current) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(m_blinkOn || m_spinHeld ? wxColour(60, 110, 200) : wxColour(170, 190, 230)));
      dc.DrawRectangle(r);
    }
    dc.SetTextForeground(current ? *wxWHITE : ink);
    wxString text;
    const int value = m_model.FieldValue(field);
    // A pending digit 5 shows as "5_" until it is committed.
    if (current && typed >= 0)
      text = wxString::Format("%d_", typed);
    else if (field == 0 && value < 10 && !current)
      text = wxString::Format("%d", value);
    else
      text = wxString::Format("%02d", value);
    dc.DrawLabel(text, r, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    if (field < 3) {
      dc.SetTextForeground(ink);
      const wxRect sep(r.GetRight() + 1, 0, GetTextExtent("0").x, size.y);
      dc.DrawLabel(field == 2 && drop ? "." : ":", sep, wxALIGN_CENTER);
    }
  }
  // The spin buttons.
  for (bool up : {true, false}) {
    const wxRect r = SpinRect(up);
    const bool pressed = m_spinHeld && m_spinUp == up;
    dc.SetPen(wxPen(wxColour(160, 160, 170)));
    dc.SetBrush(wxBrush(pressed ? wxColour(200, 200, 210) : wxColour(235, 235, 240)));
    dc.DrawRectangle(r);
    dc.SetBrush(wxBrush(ink));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int cx = r.x + r.width / 2;
    const int cy = r.y + r.height / 2;
    if (up) {
      const wxPoint pts[] = {{cx - 3, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}};
      dc.DrawPolygon(3, pts);
    } else {
      const wxPoint pts[] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
      dc.DrawPolygon(3, pts);
    }
  }
}

// Makes the first step at once, from the committed value. It does not notify; callers do so
// afterwards, which also covers the typing committed here.
void CTimeCodeCtrl::StartSpin(bool up) {
  m_model.CommitTyping();
  m_spinUp = up;
  m_spinHeld = true;
  m_spin.tick = 1;
  m_model.Step(up);
  Refresh();
}

void CTimeCodeCtrl::StopSpin() {
  // A long hold may have switched the timer to kRepeatMs. The tick must be tested before it is
  // cleared below.
  if (m_spin.tick >= 9 && m_timer.IsRunning()) m_timer.Start(kBlinkMs);
  m_spin.tick = 0;
  m_spinHeld = false;
  Refresh();
}

void CTimeCodeCtrl::OnTimer() {
  bool fast = false;
  if (m_spinHeld && m_spin.OnTick(&fast)) {
    m_model.Step(m_spinUp);
    Tell(kTimeCodeChanged);
    if (fast && m_timer.GetInterval() != kRepeatMs) m_timer.Start(kRepeatMs);
  } else {
    // Also reached while a spin is held but no step is due; OnPaint ignores the blink state during
    // a hold.
    m_blinkOn = !m_blinkOn;
  }
  Refresh();
}

void CTimeCodeCtrl::OnKeyDown(wxKeyEvent& e) {
  // During a hold other keys are passed on, so typing cannot mix with the repeating steps.
  if (!IsEnabled() || (m_spinHeld && e.GetKeyCode() != WXK_UP && e.GetKeyCode() != WXK_DOWN)) {
    e.Skip();
    return;
  }
  const int key = e.GetKeyCode();
  int digit = -1;
  if (key >= '0' && key <= '9') digit = key - '0';
  if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) digit = key - WXK_NUMPAD0;
  if (digit >= 0) {
    if (m_model.TypeDigit(digit)) Tell(kTimeCodeChanged);
    Refresh();
    return;
  }
  switch (key) {
    case WXK_UP:
    case WXK_DOWN:
      if (m_spinHeld) return;  // the held key repeats through the timer
      StartSpin(key == WXK_UP);
      Tell(kTimeCodeChanged);
      if (!m_timer.IsRunning()) m_timer.Start(kBlinkMs);
      return;
    case WXK_LEFT: m_model.MoveField(-1); break;
    case WXK_RIGHT: m_model.MoveField(1); break;
    case WXK_HOME: m_model.SetCurrentField(CTimeCodeModel::kHours); break;
    case WXK_END: m_model.SetCurrentField(CTimeCodeModel::kFrames); break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return;  // taken on release
    default: e.Skip(); return;
  }
  Refresh();
}

void CTimeCodeCtrl::OnKeyUp(wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // Typing is committed and told first, so the owner has the final value when kTimeCodeReturn
    // arrives.
    if (m_model.CommitTyping()) Tell(kTimeCodeChanged);
    Tell(kTimeCodeReturn);
    return;
  }
  // Only the key matching the held direction ends the spin; releasing the opposite arrow leaves it
  // running.
  if ((key == WXK_UP || key == WXK_DOWN) && m_spinHeld && m_spinUp == (key == WXK_UP)) {
    StopSpin();
    Tell(kTimeCodeChanged);
    return;
  }
  e.Skip();
}

void CTimeCodeCtrl::OnMouseDown(wxMouseEvent& e) {
  if (!IsEnabled()) return;
  const wxPoint p = e.GetPosition();
  // The buttons are tested first because the field search below accepts every x.
  if (SpinRect(true).Contains(p) || SpinRect(false).Contains(p)) {
    const bool up = SpinRect(true).Contains(p);
    if (HasFocus()) {
      StartSpin(up);
      Tell(kTimeCodeChanged);
    } else {
      // A press that also brings the focus makes no step of its own; steps can then come only from
      // the timer.
      SetFocus();
      m_spinUp = up;
      m_spinHeld = true;
    }
    if (!HasCapture()) CaptureMouse();
    Refresh();
    return;
  }
  SetFocus();
  // The field whose digits are nearest.
  int field = 3;
  for (int f = 0; f < 3; ++f) {
    // The border is midway between neighbouring fields: with 7-pixel digits, field 0 ends at 17
    // and field 1 starts at 25, so x below 21 picks field 0. Anything past the last border stays
    // with field 3.
    if (p.x < (FieldRect(f).GetRight() + FieldRect(f + 1).GetLeft()) / 2) {
      field = f;
      break;
    }
  }
  if (field != m_model.CurrentField()) {
    // Committed while the old field is still current, since the digit was typed there. Clicking
    // the current field again leaves its pending digit alone.
    const bool typed = m_model.CommitTyping();
    m_model.SetCurrentField(field);
    if (typed) Tell(kTimeCodeChanged);
  }
  Refresh();
}

}  // namespace klcutcf::ui
