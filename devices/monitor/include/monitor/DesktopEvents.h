#pragma once
// What the monitor hears from the desktop besides its own look every two
// seconds: a volume mounted (a card may have just come in), and the user's
// session leaving or coming back to the screen (another user switched in,
// or this one switched back), during which cards are not offered.

#include <functional>
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace monitor {

// The session change codes the monitor's window gets as wParam of
// kMsgSessionChange.
constexpr unsigned kSessionConsoleConnect = 1, kSessionConsoleDisconnect = 2;
constexpr unsigned kSessionRemoteDisconnect = 4, kSessionLogon = 5, kSessionLogoff = 6, kSessionLock = 7,
                   kSessionUnlock = 8;
// The window message carrying a session change (wParam the code above).
constexpr unsigned kMsgSessionChange = 0x02B1;
// WM_DEVICECHANGE's wParam for a volume that arrived, and one that went.
constexpr unsigned kDeviceArrival = 0x8000;
constexpr unsigned kDeviceRemoveComplete = 0x8004;

class IDesktopEvents {
 public:
  virtual ~IDesktopEvents() = default;
  // Calls `onChange` with true when this user's session becomes the one on
  // the screen and false when it leaves it; false when the system has no
  // session manager to ask (the pause is then not available).
  virtual bool WatchSession(std::function<void(bool active)> onChange) = 0;
  // Calls `onMount` whenever a volume is mounted.
  virtual void WatchMounts(std::function<void()> onMount) = 0;
  // Calls `onChange` with true when a drive is connected, a medium comes
  // into one or a volume appears, and with false when a drive is
  // disconnected or a volume goes.
  virtual void WatchVolumes(std::function<void(bool arrived)> onChange) = 0;
};

// The session of this process as the login manager keeps it: its "Active"
// property on the system bus. Changes arrive on the thread that runs the
// default main context (the toolkit's loop).
class CLoginSessionWatch {
 public:
  CLoginSessionWatch() = default;
  ~CLoginSessionWatch();
  CLoginSessionWatch(const CLoginSessionWatch&) = delete;
  CLoginSessionWatch& operator=(const CLoginSessionWatch&) = delete;

  // Finds the session (by this process, else by XDG_SESSION_ID) on `bus`
  // (the system bus when null) and starts watching it; false when there is
  // no login manager or no session of this process.
  bool Start(std::function<void(bool active)> onChange, GDBusConnection* bus = nullptr);
  const std::string& SessionPath() const { return m_path; }

 private:
  static void OnProperties(GDBusConnection*, const char*, const char*, const char*, const char*, struct _GVariant*,
                           void* self);
  void Report(bool active);

  GDBusConnection* m_bus = nullptr;
  unsigned m_subscription = 0;
  std::string m_path;
  bool m_active = true;
  std::function<void(bool)> m_onChange;
};

// The desktop's events: the login manager for the session, the volume
// monitor for mounts, drives and volumes.
std::unique_ptr<IDesktopEvents> MakeDesktopEvents();

}  // namespace monitor
