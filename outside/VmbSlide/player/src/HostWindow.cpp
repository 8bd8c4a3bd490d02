/*
 * Creates the widget's X window, then queries the host and reparents under one X error trap, so a
 * vanished host gives false instead of GDK's default handler ending the program.
 */
#include "HostWindow.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace vmbslide {

bool EmbedInHostWindow(void* widget, unsigned long host, int& width, int& height) {
  auto* gtk = static_cast<GtkWidget*>(widget);
  if (!gtk || !host) return false;
  gtk_widget_realize(gtk);
  GdkWindow* own = gtk_widget_get_window(gtk);
  GdkDisplay* display = own ? gdk_window_get_display(own) : nullptr;
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes{};
  const bool found = XGetWindowAttributes(x, Window(host), &attributes) != 0;
  if (found) XReparentWindow(x, GDK_WINDOW_XID(own), Window(host), 0, 0);
  // Xlib queues the reparenting; this round trip brings back its error while the trap is still
  // set.
  XSync(x, False);
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  // On failure the caller's width and height stay untouched.
  if (!found || failed || attributes.width <= 0 || attributes.height <= 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

}  // namespace vmbslide
