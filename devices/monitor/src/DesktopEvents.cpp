/*
 * Turns GIO volume signals and the login manager's session changes into plain callbacks. The
 * object from MakeDesktopEvents holds the shared volume monitor and one session watch. The watch
 * finds a session's object path, subscribes to its property changes and then reads the starting
 * state. Its changes arrive on the main context that was the thread's default when Start ran, so
 * that context has to be iterated for them to be heard.
 */
#include "monitor/DesktopEvents.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

namespace monitor {

namespace {

constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";
constexpr char kSession[] = "org.freedesktop.login1.Session";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// Limits each blocking call. When neither session lookup is answered, Start can wait for two of
// them, about 4 seconds, before it gives up.
constexpr int kCallTimeoutMs = 2000;

// The object path of a session found by `method` with `args`, or "".
std::string FindSession(GDBusConnection* bus, const char* method, GVariant* args) {
  GError* error = nullptr;
  // The call takes over the floating `args`, so callers build them in place and never release
  // them. Asking for "(o)" turns a reply of another shape into an error, which ends in the empty
  // path.
  GVariant* reply = g_dbus_connection_call_sync(bus, kLogin, kLoginPath, kManager, method, args, G_VARIANT_TYPE("(o)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return {};
  }
  const char* path = nullptr;
  // "&o" only borrows the text from the reply, so it has to be copied before the reply is
  // released.
  g_variant_get(reply, "(&o)", &path);
  std::string out = path ? path : "";
  g_variant_unref(reply);
  return out;
}

// The session's "Active" property; true when it cannot be read.
bool ReadActive(GDBusConnection* bus, const std::string& path) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kLogin, path.c_str(), kProperties, "Get", g_variant_new("(ss)", kSession, "Active"),
                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return true;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A value that is not a boolean counts as active, just like a failed call.
  const bool active = !value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return active;
}

class CDesktopEvents : public IDesktopEvents {
 public:
  ~CDesktopEvents() override {
    if (m_volumes) {
      // The volume monitor is shared and can outlive this object, so handlers that carry `this`
      // have to go before the reference does.
      g_signal_handlers_disconnect_by_data(m_volumes, this);
      g_object_unref(m_volumes);
    }
  }

  bool WatchSession(std::function<void(bool)> onChange) override { return m_session.Start(std::move(onChange)); }

  void WatchMounts(std::function<void()> onMount) override {
    m_onMount = std::move(onMount);
    Connect();
  }

  void WatchVolumes(std::function<void(bool)> onChange) override {
    m_onVolume = std::move(onChange);
    Connect();
  }

 private:
  void Connect() {
    // Both watch methods end here. Without this check the second one would connect the handlers
    // again and every change would be reported twice.
    if (m_volumes) return;
    m_volumes = g_volume_monitor_get();
    g_signal_connect(m_volumes, "mount-added", G_CALLBACK(&CDesktopEvents::OnMountAdded), this);
    // Each signal hands one object (drive or volume); only the kind of change matters here.
    for (const char* arrival : {"drive-connected", "drive-changed", "volume-added"})
      g_signal_connect(m_volumes, arrival, G_CALLBACK(&CDesktopEvents::OnArrival), this);
    for (const char* removal : {"drive-disconnected", "volume-removed"})
      g_signal_connect(m_volumes, removal, G_CALLBACK(&CDesktopEvents::OnRemoval), this);
  }
  static void OnMountAdded(GVolumeMonitor*, GMount*, gpointer self) {
    auto* events = static_cast<CDesktopEvents*>(self);
    // Connect hooks up the mount and volume signals together, so this can run when only
    // WatchVolumes was called and no mount callback is set.
    if (events->m_onMount) events->m_onMount();
  }
  static void OnArrival(GVolumeMonitor*, GObject*, gpointer self) {
    auto* events = static_cast<CDesktopEvents*>(self);
    if (events->m_onVolume) events->m_onVolume(true);
  }
  static void OnRemoval(GVolumeMonitor*, GObject*, gpointer self) {
    auto* events = static_cast<CDesktopEvents*>(self);
    if (events->m_onVolume) events->m_onVolume(false);
  }

  CLoginSessionWatch m_session;
  GVolumeMonitor* m_volumes = nullptr;
  std::function<void()> m_onMount;
  std::function<void(bool)> m_onVolume;
};

}  // namespace

CLoginSessionWatch::~CLoginSessionWatch() {
  if (m_bus) {
    // The subscription holds a bare `this`, so it is cancelled while the connection is still held.
    if (m_subscription) g_dbus_connection_signal_unsubscribe(m_bus, m_subscription);
    g_object_unref(m_bus);
  }
}

bool CLoginSessionWatch::Start(std::function<void(bool)> onChange, GDBusConnection* bus) {
  // A watch starts once. m_bus is set only after a session was found, so a failed Start can be
  // tried again.
  if (m_bus) return false;
  if (bus) {
    // A connection passed in gets a reference of its own, so both branches leave exactly one to
    // release, on failure below or in the destructor.
    g_object_ref(bus);
  } else {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
      g_clear_error(&error);
      return false;
    }
  }
  std::string path = FindSession(bus, "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(getpid())));
  // A monitor started outside the session's process tree (by the user's
  // service manager) still names its session in the environment.
  if (path.empty()) {
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id)
      path = FindSession(bus, "GetSession", g_variant_new("(s)", id));
  }
  if (path.empty()) {
    g_object_unref(bus);
    return false;
  }
  m_bus = bus;
  m_path = std::move(path);
  m_onChange = std::move(onChange);
  // Listening before reading, so that no change falls in between.
  m_subscription = g_dbus_connection_signal_subscribe(m_bus, kLogin, kProperties, "PropertiesChanged", m_path.c_str(),
                                                      kSession, G_DBUS_SIGNAL_FLAGS_NONE,
                                                      reinterpret_cast<GDBusSignalCallback>(&OnProperties), this, nullptr);
  // The starting state is stored without calling onChange; the callback hears only later
  // differences from it.
  m_active = ReadActive(m_bus, m_path);
  return true;
}

void CLoginSessionWatch::OnProperties(GDBusConnection*, const char*, const char*, const char*, const char*,
                                      GVariant* parameters, void* self) {
  auto* watch = static_cast<CLoginSessionWatch*>(self);
  // The children are taken by position below, which needs exactly this shape: interface name,
  // changed values, names without values.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  GVariant* invalidated = g_variant_get_child_value(parameters, 2);
  gboolean active = TRUE;
  if (g_variant_lookup(changed, "Active", "b", &active)) {
    watch->Report(active != FALSE);
  } else {
    // The property was only said to have changed: ask for it.
    gsize count = 0;
    const gchar** names = g_variant_get_strv(invalidated, &count);
    for (gsize i = 0; i < count; ++i) {
      if (g_strcmp0(names[i], "Active") == 0) {
        watch->Report(ReadActive(watch->m_bus, watch->m_path));
        break;
      }
    }
    // Only the array is freed, since the strings in it belong to `invalidated`.
    g_free(names);
  }
  g_variant_unref(invalidated);
  g_variant_unref(changed);
}

void CLoginSessionWatch::Report(bool active) {
  // Repeats are dropped here: active, inactive, inactive, active gives two calls after a start as
  // active, false and then true.
  if (active == m_active) return;
  m_active = active;
  if (m_onChange) m_onChange(active);
}

std::unique_ptr<IDesktopEvents> MakeDesktopEvents() { return std::make_unique<CDesktopEvents>(); }

}  // namespace monitor
