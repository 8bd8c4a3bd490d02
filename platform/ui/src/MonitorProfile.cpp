/*
 * Reads the colour profile that the X11 root window carries in its _ICC_PROFILE property and
 * returns its raw bytes. An empty string stands for every other outcome: no display, not X11, no
 * such property, or a failed or partial read.
 */
#include "platform/ui/MonitorProfile.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace platform::ui {
namespace {
// Profiles are small; more than this is no monitor's.
constexpr long kMaxProfileBytes = 16L << 20;
}  // namespace

std::string DesktopMonitorProfile() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return {};
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // True asks only for an existing atom, so None means that no client ever named this property.
  const Atom name = XInternAtom(x, "_ICC_PROFILE", True);
  if (name == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);
  // The length counts 32-bit units, hence the division by 4. If the property is longer, `after` is
  // not 0 and the cut profile is dropped below.
  const int status = XGetWindowProperty(x, DefaultRootWindow(x), name, 0, kMaxProfileBytes / 4, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  std::string bytes;
  if (!failed && status == Success && data && format == 8 && after == 0 && count > 0)
    bytes.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return bytes;
}

}  // namespace platform::ui
