#pragma once
// The trim dialog's drawn push button: plain or elliptic (then only the
// inscribed ellipse takes the mouse), optionally a check button, and
// optionally repeating while held. Its face follows its state cell
// (normal, down, disabled, hot); a click sends wxEVT_BUTTON with its id,
// a repeating button at the press and on every repeat tick.
#include <wx/control.h>
#include <wx/timer.h>

namespace klcutcf::ui {

class CuButtonEx : public wxControl {
 public:
  CuButtonEx(wxWindow* parent, int id, const wxString& caption, const wxPoint& at, const wxSize& size,
             bool elliptic, bool checkStyle = false, int repeatMs = 0);
  void SetValue(bool checked);
  bool GetValue() const { return m_checked; }
  // The state cell now shown (see ChooseButtonCell).
  int Cell() const;
  bool Hits(const wxPoint& p) const;
  bool Enable(bool enable = true) override;

 private:
  void OnPaint();
  void OnDown(wxMouseEvent& e);
  void OnUp(wxMouseEvent& e);
  void Click();
  bool m_elliptic;
  bool m_checkStyle;
  int m_repeatMs;
  bool m_checked = false;
  bool m_pressed = false;
  bool m_hot = false;
  wxTimer m_repeat;
};

}  // namespace klcutcf::ui
