// Following the session's place on the screen through the login manager,
// here a stand-in for it on a private bus, served from its own thread so
// that the watch's calls from this thread are answered.

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "monitor/DesktopEvents.h"

namespace {

// Describes just the two methods and the one property that the watch uses. Run picks the
// interfaces by position, manager first and session second, so their order here matters.
constexpr char kIntrospection[] = R"(<node>
  <interface name='org.freedesktop.login1.Manager'>
    <method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>
    <method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>
  </interface>
  <interface name='org.freedesktop.login1.Session'>
    <property name='Active' type='b' access='read'/>
  </interface>
</node>)";
// Both lookups answer with this path and the signals are sent from it. The watch subscribes to the
// path it was given, so the two have to agree.
constexpr char kSessionPath[] = "/org/freedesktop/login1/session/_32";

// The login manager: a session "2" that is active until told otherwise.
class FakeLoginManager {
 public:
  // Returns only once Run has registered its objects and asked for the bus name, so a test can
  // call Start right away. The destructor and SetActive also rely on this wait, because m_context
  // and m_loop are created on the other thread.
  FakeLoginManager(const char* address, bool knowsPids) : m_knowsPids(knowsPids) {
    m_thread = std::thread([this, address = std::string(address)] { Run(address); });
    while (!m_ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakeLoginManager() {
    // m_ready is set just before the loop starts, so quitting directly from this thread could come
    // too early and be lost. A source posted to the context is run by the loop itself.
    g_main_context_invoke(m_context, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, m_loop);
    m_thread.join();
  }

  // Sets "Active" and tells the bus, either with the new value or only that
  // it changed.
  void SetActive(bool active, bool withValue) {
    m_active = active;
    m_withValue = withValue;
    // Hands the sending over to the server thread, so this returns before the signal is out and
    // tests have to wait for its effect.
    g_main_context_invoke(m_context, [](gpointer self) -> gboolean {
      static_cast<FakeLoginManager*>(self)->Announce();
      return G_SOURCE_REMOVE;
    }, this);
  }

 private:
  void Run(const std::string& address) {
    m_context = g_main_context_new();
    // GDBus delivers calls on the context that is the thread's default when an object is
    // registered. Pushing it first makes this thread's loop answer them, while the test thread is
    // blocked in Start.
    g_main_context_push_thread_default(m_context);
    m_loop = g_main_loop_new(m_context, FALSE);
    m_bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeLoginManager::OnCall, &FakeLoginManager::OnGet, nullptr, {}};
    g_dbus_connection_register_object(m_bus, "/org/freedesktop/login1", info->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    g_dbus_connection_register_object(m_bus, kSessionPath, info->interfaces[1], &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.login1", 0u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    // Comes last in the setup, since the constructor takes it as leave to go on.
    m_ready = true;
    g_main_loop_run(m_loop);
    g_dbus_node_info_unref(info);
    // Closing the connection gives up the bus name, which the next case's manager will ask for.
    g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
    g_object_unref(m_bus);
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(m_context);
    g_main_context_unref(m_context);
  }

  void Announce() {
    GVariantBuilder changed, invalidated;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_init(&invalidated, G_VARIANT_TYPE("as"));
    // Exactly one of the two lists is filled. A value in `changed` takes the direct branch of
    // OnProperties, a bare name in `invalidated` the one that asks for the property.
    if (m_withValue) g_variant_builder_add(&changed, "{sv}", "Active", g_variant_new_boolean(m_active));
    else g_variant_builder_add(&invalidated, "s", "Active");
    g_dbus_connection_emit_signal(m_bus, nullptr, kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, &invalidated),
                                  nullptr);
  }

  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* manager = static_cast<FakeLoginManager*>(self);
    // Without knowledge of processes this falls through to the error below, which sends the watch
    // on to XDG_SESSION_ID.
    if (g_strcmp0(method, "GetSessionByPID") == 0 && manager->m_knowsPids) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
      return;
    }
    if (g_strcmp0(method, "GetSession") == 0) {
      const gchar* id = nullptr;
      g_variant_get(parameters, "(&s)", &id);
      if (g_strcmp0(id, "2") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
        return;
      }
    }
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSessionForPID", "no session");
  }

  static GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                         gpointer self) {
    // Runs on the server thread while the test thread may be setting the value, hence the atomic.
    return g_variant_new_boolean(static_cast<FakeLoginManager*>(self)->m_active.load());
  }

  bool m_knowsPids;
  std::thread m_thread;
  std::atomic<bool> m_ready{false};
  std::atomic<bool> m_active{true};
  bool m_withValue = true;
  GMainContext* m_context = nullptr;
  GMainLoop* m_loop = nullptr;
  GDBusConnection* m_bus = nullptr;
};

// Runs this thread's default context until `done` or the time is up.
template <typename Done>
bool Spin(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // Iterating without blocking lets the deadline be checked even when no event arrives. The watch
  // is started on this thread, so its signals come through the default context run here.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
  return done();
}

TEST(LoginSessionWatch, FollowsWhetherTheSessionIsOnTheScreen) {
  GTestDBus* dbus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(dbus);
  const char* address = g_test_dbus_get_bus_address(dbus);
  // A private connection handed to Start keeps the test off the real system bus.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);

  {
    // No login manager on the bus: nothing to watch.
    monitor::CLoginSessionWatch watch;
    // Nobody owns the manager's name yet, so the lookups fail. Start then drops only the reference
    // it took itself, and `bus` stays usable for the cases below.
    EXPECT_FALSE(watch.Start([](bool) {}, bus));
  }

  struct Case {
    bool knowsPids;
    const char* sessionId;
    bool found;
  };
  // Found by process; refused by process but found by the id "2"; refused by both, since "7" is
  // not a known session.
  for (const Case& c : {Case{true, nullptr, true}, Case{false, "2", true}, Case{false, "7", false}}) {
    SCOPED_TRACE(c.sessionId ? c.sessionId : "by process");
    FakeLoginManager manager(address, c.knowsPids);
    if (c.sessionId) setenv("XDG_SESSION_ID", c.sessionId, 1);
    else unsetenv("XDG_SESSION_ID");
    std::vector<bool> heard;
    // Declared after `manager` and `heard`, so it is destroyed first: it unsubscribes before the
    // manager closes and while the list its callback writes to still exists.
    monitor::CLoginSessionWatch watch;
    ASSERT_EQ(watch.Start([&](bool active) { heard.push_back(active); }, bus), c.found);
    if (!c.found) continue;
    EXPECT_EQ(watch.SessionPath(), kSessionPath);
    // The bus learns who owns the manager's name in the background; a
    // signal sent before that is not delivered (no real session changes
    // that fast).
    Spin([] { return false; }, std::chrono::milliseconds(300));

    manager.SetActive(false, true);
    ASSERT_TRUE(Spin([&] { return heard.size() == 1; }));
    // The same value again is no change; a change announced without its
    // value is asked for.
    manager.SetActive(false, true);
    // Only the property's name goes out this time, so the watch makes a blocking call from inside
    // its signal handler, which the manager's own thread can answer.
    manager.SetActive(true, false);
    ASSERT_TRUE(Spin([&] { return heard.size() == 2; }));
    // Had the repeated false been reported, it would stand second here in place of true.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  }
  unsetenv("XDG_SESSION_ID");
  g_object_unref(bus);
  g_test_dbus_down(dbus);
  g_object_unref(dbus);
}

// Drives and volumes that come and go reach the volume watch as arrivals
// and removals, mounts still the mount watch.
TEST(DesktopEvents, DrivesAndVolumesComeAndGo) {
  std::vector<bool> volumes;
  int mounts = 0;
  {
    const std::unique_ptr<monitor::IDesktopEvents> events = monitor::MakeDesktopEvents();
    // The second watch call finds the monitor already connected. If it connected again, the mount
    // count below would be 2.
    events->WatchMounts([&] { ++mounts; });
    events->WatchVolumes([&](bool arrived) { volumes.push_back(arrived); });
    // GIO hands out the same monitor that `events` holds, so signals emitted here reach its
    // handlers.
    GVolumeMonitor* desktop = g_volume_monitor_get();
    for (const char* signal : {"drive-connected", "drive-changed", "volume-added", "volume-removed",
                               "drive-disconnected", "mount-added"}) {
      // The handlers never look at the drive, volume or mount, so null will do. Emission is
      // synchronous and needs no main loop.
      g_signal_emit_by_name(desktop, signal, nullptr);
    }
    g_object_unref(desktop);
  }
  // Three arrivals and two removals in the order emitted; "mount-added" adds nothing here and
  // counts once below.
  EXPECT_EQ(volumes, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(mounts, 1);
}

}  // namespace
