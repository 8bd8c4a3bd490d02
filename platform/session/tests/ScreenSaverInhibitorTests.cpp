// The screen saver inhibit against a private session bus with a small
// stand-in for the desktop's service; and the quiet do-nothing where there
// is no bus or no service.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ScreenSaverInhibitor.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test (unset with null).
class EnvValue {
 public:
  EnvValue(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvValue() {
    if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else ::unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

// A bus of our own: dbus-daemon on a socket in a scratch folder.
class PrivateBus {
 public:
  explicit PrivateBus(const fs::path& dir) : m_socket(dir / "bus") {
    const fs::path config = dir / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << m_socket.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    GError* error = nullptr;
    m_daemon = g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), &error, "dbus-daemon", "--nofork", "--print-address",
                                ("--config-file=" + config.string()).c_str(), nullptr);
    if (!m_daemon) {
      g_clear_error(&error);
      return;
    }
    // The daemon prints its address once it listens.
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_daemon));
    gsize length = 0;
    if (char* line = g_data_input_stream_read_line(out, &length, nullptr, nullptr)) {
      m_address = line;
      g_free(line);
    }
    g_object_unref(out);
  }
  ~PrivateBus() {
    if (!m_daemon) return;
    g_subprocess_force_exit(m_daemon);
    g_subprocess_wait(m_daemon, nullptr, nullptr);
    g_object_unref(m_daemon);
  }
  bool Up() const { return !m_address.empty(); }
  const std::string& Address() const { return m_address; }

 private:
  fs::path m_socket;
  GSubprocess* m_daemon = nullptr;
  std::string m_address;
};

// The desktop's service as far as the inhibit goes: owns the name, hands
// out cookies, records the calls. `fail` answers Inhibit with an error.
class FakeService {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> texts;
    std::vector<guint32> numbers;
  };

  FakeService(const std::string& address, const std::string& name, const std::string& path, const std::string& iface,
              bool fail = false)
      : m_iface(iface), m_fail(fail) {
    m_context = g_main_context_new();
    g_main_context_push_thread_default(m_context);
    m_bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    const std::string xml = "<node><interface name='" + iface +
                            "'><method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                            "<arg type='u' direction='out'/></method>"
                            "<method name='UnInhibit'><arg type='u' direction='in'/></method></interface></node>";
    const std::string gnomeXml = "<node><interface name='" + iface +
                                 "'><method name='Inhibit'><arg type='s' direction='in'/>"
                                 "<arg type='u' direction='in'/><arg type='s' direction='in'/>"
                                 "<arg type='u' direction='in'/><arg type='u' direction='out'/></method>"
                                 "<method name='Uninhibit'><arg type='u' direction='in'/></method></interface></node>";
    m_node = g_dbus_node_info_new_for_xml(iface == "org.gnome.SessionManager" ? gnomeXml.c_str() : xml.c_str(), nullptr);
    static const GDBusInterfaceVTable vtable{&FakeService::OnCall, nullptr, nullptr, {}};
    m_object = g_dbus_connection_register_object(m_bus, path.c_str(), m_node->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name.c_str(), 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    g_main_context_pop_thread_default(m_context);
    m_thread = std::thread([this] {
      while (!m_stop) g_main_context_iteration(m_context, TRUE);
    });
  }
  ~FakeService() {
    m_stop = true;
    g_main_context_wakeup(m_context);
    m_thread.join();
    g_dbus_connection_unregister_object(m_bus, m_object);
    g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
    g_object_unref(m_bus);
    g_dbus_node_info_unref(m_node);
    g_main_context_unref(m_context);
  }
  std::vector<Call> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* args,
                     GDBusMethodInvocation* invocation, gpointer self) {
    auto* s = static_cast<FakeService*>(self);
    Call call{method, {}, {}};
    for (gsize i = 0; i < g_variant_n_children(args); ++i) {
      GVariant* v = g_variant_get_child_value(args, i);
      if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) call.texts.emplace_back(g_variant_get_string(v, nullptr));
      if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) call.numbers.push_back(g_variant_get_uint32(v));
      g_variant_unref(v);
    }
    {
      std::lock_guard lock(s->m_mutex);
      s->m_calls.push_back(call);
    }
    if (std::string(method) == "Inhibit") {
      if (s->m_fail) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 4711u));
      }
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  std::string m_iface;
  bool m_fail;
  GMainContext* m_context = nullptr;
  GDBusConnection* m_bus = nullptr;
  GDBusNodeInfo* m_node = nullptr;
  guint m_object = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
};

class ScreenSaverInhibitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = vmbtest::MakeScratchDir("session-bus");
    m_bus = std::make_unique<PrivateBus>(m_dir);
  }
  bool BusUp() const { return m_bus && m_bus->Up(); }

  fs::path m_dir;
  std::unique_ptr<PrivateBus> m_bus;
};

}  // namespace

TEST(ScreenSaverInhibitorNoBus, DoesNothingQuietlyWithoutASessionBus) {
  const fs::path empty = vmbtest::MakeScratchDir("no-bus");
  EnvValue address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EnvValue runtime("XDG_RUNTIME_DIR", empty.c_str());
  platform::ScreenSaverInhibitor awake("VMB", "test");
  EXPECT_FALSE(awake.Held());
  awake.Release();
  awake.Release();
  EXPECT_FALSE(awake.Held());
}

TEST_F(ScreenSaverInhibitorTest, TakesAndGivesBackTheFreedesktopInhibitOnEveryPath) {
  if (!BusUp()) GTEST_SKIP() << "no dbus-daemon";
  EnvValue address("DBUS_SESSION_BUS_ADDRESS", m_bus->Address().c_str());
  FakeService service(m_bus->Address(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                      "org.freedesktop.ScreenSaver");
  {
    platform::ScreenSaverInhibitor awake("VMB", "Viewing pictures");
    EXPECT_TRUE(awake.Held());
  }  // the destructor gives it back
  {
    platform::ScreenSaverInhibitor awake("VMB", "Slide show");
    ASSERT_TRUE(awake.Held());
    awake.Release();
    EXPECT_FALSE(awake.Held());
  }  // released once only
  const auto calls = service.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "Inhibit");
  EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"VMB", "Viewing pictures"}));
  EXPECT_EQ(calls[1].method, "UnInhibit");
  EXPECT_EQ(calls[1].numbers, std::vector<guint32>{4711u});
  EXPECT_EQ(calls[2].texts, (std::vector<std::string>{"VMB", "Slide show"}));
  EXPECT_EQ(calls[3].method, "UnInhibit");
}

TEST_F(ScreenSaverInhibitorTest, FallsBackToTheSessionManagerAndFindsTheBusInTheRuntimeFolder) {
  if (!BusUp()) GTEST_SKIP() << "no dbus-daemon";
  // No address in the environment: the bus socket in the runtime folder.
  EnvValue address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EnvValue runtime("XDG_RUNTIME_DIR", m_dir.c_str());
  FakeService refusing(m_bus->Address(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                       "org.freedesktop.ScreenSaver", true);
  FakeService gnome(m_bus->Address(), "org.gnome.SessionManager", "/org/gnome/SessionManager",
                    "org.gnome.SessionManager");
  {
    platform::ScreenSaverInhibitor awake("VMB", "Viewing pictures");
    EXPECT_TRUE(awake.Held());
  }
  ASSERT_EQ(refusing.Calls().size(), 1u);
  const auto calls = gnome.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "Inhibit");
  EXPECT_EQ(calls[0].texts, (std::vector<std::string>{"VMB", "Viewing pictures"}));
  EXPECT_EQ(calls[0].numbers, (std::vector<guint32>{0u, 8u}));  // no window, idle
  EXPECT_EQ(calls[1].method, "Uninhibit");
  EXPECT_EQ(calls[1].numbers, std::vector<guint32>{4711u});
}

TEST_F(ScreenSaverInhibitorTest, HoldsNothingWhenNoServiceAnswers) {
  if (!BusUp()) GTEST_SKIP() << "no dbus-daemon";
  EnvValue address("DBUS_SESSION_BUS_ADDRESS", m_bus->Address().c_str());
  platform::ScreenSaverInhibitor awake("VMB", "Viewing pictures");
  EXPECT_FALSE(awake.Held());
}
