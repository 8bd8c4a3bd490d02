// The desktop's inhibit call (org.freedesktop.ScreenSaver over the session
// bus): one hold while any play runs.

#include "VmbSlidePlayer/ScreenSaver.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
int g_holds = 0;
guint32 g_cookie = 0;
bool g_haveCookie = false;

bool SessionBusExists() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && std::filesystem::exists(std::string(runtime) + "/bus", ec);
}

GVariant* Call(const char* method, GVariant* args) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    if (args) g_variant_unref(g_variant_ref_sink(args));
    return nullptr;
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                "org.freedesktop.ScreenSaver", method, args, nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
  g_clear_error(&error);
  g_object_unref(bus);
  return reply;
}

}  // namespace

void InhibitScreenSaver(bool inhibit) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (inhibit) {
    if (g_holds++ > 0 || !SessionBusExists()) return;
    if (GVariant* reply = Call("Inhibit", g_variant_new("(ss)", "VMB", "A slideshow is playing"))) {
      g_variant_get(reply, "(u)", &g_cookie);
      g_haveCookie = true;
      g_variant_unref(reply);
    }
    return;
  }
  if (g_holds == 0 || --g_holds > 0) return;
  if (g_haveCookie) {
    g_haveCookie = false;
    if (GVariant* reply = Call("UnInhibit", g_variant_new("(u)", g_cookie))) g_variant_unref(reply);
  }
}

int ScreenSaverHolds() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_holds;
}
