#pragma once
// Keeps the desktop's screen saver and screen blanking off while it lives.
// It asks the session bus's screen saver service (org.freedesktop.ScreenSaver,
// else org.gnome.SessionManager) to inhibit idleness and gives the inhibit
// back when destroyed or released. Where there is no session bus or no such
// service (a bare X server, a build machine), it does nothing and says so
// through Held(); nothing is reported.
//
//   std::optional<platform::ScreenSaverInhibitor> awake;
//   awake.emplace("VMB", "Showing pictures full screen");   // taken
//   awake.reset();                                          // given back
//
// The bus is the one $DBUS_SESSION_BUS_ADDRESS names, else the socket
// $XDG_RUNTIME_DIR/bus; no bus is ever started for it. User-interface thread
// or any one thread: the calls wait for the service's answer (at most a
// second).

#include <memory>
#include <string>

namespace platform {

class ScreenSaverInhibitor {
 public:
  // `application` and `reason` are what the desktop shows about who keeps
  // the screen awake.
  ScreenSaverInhibitor(const std::string& application, const std::string& reason);
  ~ScreenSaverInhibitor();
  ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
  ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

  // Whether a service accepted the inhibit (and it is not released yet).
  bool Held() const;
  // Gives the inhibit back now; the destructor then does nothing.
  void Release();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace platform
