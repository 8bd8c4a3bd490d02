#pragma once
// The trim dialog's tool tips: a yellow balloon with rounded corners, a
// pointer toward the cursor and a grey shadow, shown 700 ms after the
// pointer comes to rest on a registered control and hidden when it leaves
// or a key or button is pressed.
#include <map>

#include <wx/popupwin.h>
#include <wx/timer.h>

#include "klcutcf/BalloonLayout.h"

namespace klcutcf::ui {

class CBalloonWindow : public wxPopupWindow {
 public:
  explicit CBalloonWindow(wxWindow* parent);
  // Shows `text` pointing at the screen point.
  void ShowText(const wxString& text, const wxPoint& cursor);
  const BalloonLayout& TipLayout() const { return m_layout; }

 private:
  void OnPaint();
  wxString m_text;
  BalloonLayout m_layout;
};

class CBalloonToolTip : public wxEvtHandler {
 public:
  explicit CBalloonToolTip(wxWindow* owner);
  ~CBalloonToolTip() override;
  // Registers the control (again: its text changes).
  void Add(wxWindow* control, const wxString& text);
  void Remove(wxWindow* control);
  void Hide();
  // Hides the tip and waits the delay again over the control.
  void Restart(wxWindow* control);
  // Shows the control's tip at once at the screen point (what the delay
  // leads to).
  void ShowFor(wxWindow* control, const wxPoint& cursor);
  CBalloonWindow* Balloon() const { return m_balloon; }

 private:
  wxWindow* m_owner;
  CBalloonWindow* m_balloon = nullptr;
  std::map<wxWindow*, wxString> m_texts;
  wxWindow* m_waiting = nullptr;
  wxTimer m_delay;
};

}  // namespace klcutcf::ui
