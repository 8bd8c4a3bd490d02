#pragma once
// A window that tells itself when the pointer comes to rest over it and
// when it leaves: the base of the trim dialog's drawn controls that react
// to hovering (the clip strip's scroll bar).
#include <wx/timer.h>
#include <wx/window.h>

namespace klcutcf::ui {

class CuMouseHoverWnd : public wxWindow {
 public:
  // How long the pointer rests before hovering starts.
  static constexpr int kHoverMs = 10;

  CuMouseHoverWnd(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style);
  bool Hovering() const { return m_hovering; }

 protected:
  virtual void OnHoverEnter(const wxPoint& /*point*/) {}
  virtual void OnHoverLeave() {}

 private:
  wxTimer m_hoverTimer;
  bool m_hovering = false;
};

}  // namespace klcutcf::ui
