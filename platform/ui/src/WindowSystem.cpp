#include "platform/ui/WindowSystem.h"

#include <cstdlib>
#include <cstring>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace platform::ui {

bool OnWayland() {
#ifdef GDK_WINDOWING_WAYLAND
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

bool InWaylandSession() {
  if (OnWayland()) return true;
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  const char* kind = std::getenv("XDG_SESSION_TYPE");
  return (socket && *socket) || (kind && std::strcmp(kind, "wayland") == 0);
}

}  // namespace platform::ui
