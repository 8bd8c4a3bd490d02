#include "platform/ui/KeyState.h"

#include <set>

#include <wx/event.h>
#include <wx/utils.h>

#include "platform/ui/WindowSystem.h"

namespace platform::ui {
namespace {

// Follows the keys pressed and released in every window of the process; a
// window losing the keyboard lets go of them all (their releases go
// elsewhere).
class HeldKeys : public wxEventFilter {
 public:
  HeldKeys() { wxEvtHandler::AddFilter(this); }
  bool Held(int keyCode) const { return held_.count(keyCode) != 0; }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN) {
      held_.insert(static_cast<wxKeyEvent&>(event).GetKeyCode());
    } else if (type == wxEVT_KEY_UP) {
      held_.erase(static_cast<wxKeyEvent&>(event).GetKeyCode());
    } else if (type == wxEVT_KILL_FOCUS ||
               (type == wxEVT_ACTIVATE && !static_cast<wxActivateEvent&>(event).GetActive())) {
      held_.clear();
    }
    return Event_Skip;
  }

 private:
  std::set<int> held_;
};

bool IsModifier(int keyCode) {
  switch (keyCode) {
    case WXK_CONTROL:
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool KeyHeld(int keyCode) {
  if (!OnWayland() || IsModifier(keyCode)) return wxGetKeyState(static_cast<wxKeyCode>(keyCode));
  // Lives as long as the process: the filter stays registered to the end.
  static HeldKeys* keys = new HeldKeys;
  return keys->Held(keyCode);
}

}  // namespace platform::ui
