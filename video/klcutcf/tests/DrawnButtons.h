#pragma once
// Clicks the trim dialog's drawn buttons as a user would: a press and a
// release of the left button at the middle of the button.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include "ButtonEx.h"

namespace klcutcftest {

inline void SendMouse(wxWindow* window, wxEventType type, const wxPoint& at) {
  wxMouseEvent event(type);
  event.SetPosition(at);
  event.SetLeftDown(type == wxEVT_LEFT_DOWN);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// False (with a failure) when the button is missing or disabled.
inline bool ClickDrawn(wxWindow* parent, int id) {
  auto* button = dynamic_cast<klcutcf::ui::CuButtonEx*>(parent->FindWindow(id));
  if (!button) {
    ADD_FAILURE() << "drawn button " << id << ": not found";
    return false;
  }
  if (!button->IsEnabled()) {
    ADD_FAILURE() << "drawn button " << id << ": disabled";
    return false;
  }
  const wxSize size = button->GetClientSize();
  const wxPoint middle(size.x / 2, size.y / 2);
  SendMouse(button, wxEVT_LEFT_DOWN, middle);
  SendMouse(button, wxEVT_LEFT_UP, middle);
  return true;
}

// A dialog script step that clicks a drawn button.
inline std::function<void(wxDialog*)> PressDrawn(int id) {
  return [id](wxDialog* dialog) { ClickDrawn(dialog, id); };
}

}  // namespace klcutcftest
