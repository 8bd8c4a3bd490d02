#include "platform/ScreenSaverInhibitor.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include <gio/gio.h>

namespace platform {
namespace {

constexpr int kCallTimeoutMs = 1000;
// org.gnome.SessionManager's flag for "the session is not idle".
constexpr guint32 kGnomeInhibitIdle = 8;

struct Service {
  const char* name;
  const char* path;
  const char* interface;
  const char* release;
};
constexpr Service kFreedesktop{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver", "UnInhibit"};
constexpr Service kGnome{"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
                         "Uninhibit"};

// The session bus's address, or empty when there is none to reach. GIO's
// own lookup may start a bus (autolaunch) where none runs: not for this.
std::string SessionBusAddress() {
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) return env;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

// Calls a method and answers its single 32-bit result; false on any error.
bool CallForCookie(GDBusConnection* bus, const Service& service, const char* method, GVariant* args,
                   guint32* cookie) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, service.name, service.path, service.interface, method, args,
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                                                nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  g_variant_get(reply, "(u)", cookie);
  g_variant_unref(reply);
  return true;
}

}  // namespace

struct ScreenSaverInhibitor::State {
  GDBusConnection* bus = nullptr;
  const Service* service = nullptr;  // the one holding the inhibit; null: none
  guint32 cookie = 0;
};

ScreenSaverInhibitor::ScreenSaverInhibitor(const std::string& application, const std::string& reason)
    : m_state(std::make_unique<State>()) {
  const std::string address = SessionBusAddress();
  if (address.empty()) return;
  GError* error = nullptr;
  m_state->bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!m_state->bus) {
    g_clear_error(&error);
    return;
  }
  g_dbus_connection_set_exit_on_close(m_state->bus, FALSE);
  // The inhibit lasts as long as this connection: the services drop it when
  // the connection closes, so a crashed program never keeps the screen on.
  guint32 cookie = 0;
  if (CallForCookie(m_state->bus, kFreedesktop, "Inhibit",
                    g_variant_new("(ss)", application.c_str(), reason.c_str()), &cookie)) {
    m_state->service = &kFreedesktop;
  } else if (CallForCookie(m_state->bus, kGnome, "Inhibit",
                           g_variant_new("(susu)", application.c_str(), 0u, reason.c_str(), kGnomeInhibitIdle),
                           &cookie)) {
    m_state->service = &kGnome;
  }
  m_state->cookie = cookie;
  if (!m_state->service) Release();
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() { Release(); }

bool ScreenSaverInhibitor::Held() const { return m_state->service != nullptr; }

void ScreenSaverInhibitor::Release() {
  if (!m_state->bus) return;
  if (const Service* s = m_state->service) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(m_state->bus, s->name, s->path, s->interface, s->release,
                                                  g_variant_new("(u)", m_state->cookie), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
    m_state->service = nullptr;
  }
  g_dbus_connection_close_sync(m_state->bus, nullptr, nullptr);
  g_object_unref(m_state->bus);
  m_state->bus = nullptr;
}

}  // namespace platform
