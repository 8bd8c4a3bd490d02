#include "platform/ui/WindowSystem.h"

#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>
#include <wx/cursor.h>
#include <wx/toplevel.h>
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

void MakePopupOfParent(wxTopLevelWindow* window) {
  if (!window || !OnWayland()) return;
  // The toolkit shows a window of this kind with a parent as the parent's
  // popup; the hint must be in place before the window is realized.
  GtkWindow* gtk = GTK_WINDOW(window->m_widget);
  if (wxWindow* parent = window->GetParent())
    gtk_window_set_transient_for(gtk, GTK_WINDOW(wxGetTopLevelParent(parent)->m_widget));
  gtk_window_set_type_hint(gtk, GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
}

void MoveOverParent(wxTopLevelWindow* window, const wxPoint& at) {
  if (!window) return;
  if (!OnWayland()) {
    window->Move(at);
    return;
  }
  // A popup opens at a rectangle of its parent: here a point, its top left
  // there; slid back onto the screen where it would leave it.
  gtk_widget_realize(window->m_widget);
  GdkWindow* surface = gtk_widget_get_window(window->m_widget);
  if (!surface) return;
  const GdkRectangle anchor{at.x, at.y, 1, 1};
  gdk_window_move_to_rect(surface, &anchor, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                          GDK_ANCHOR_SLIDE, 0, 0);
}

void PaintNow(wxWindow* window) {
  if (!window) return;
  GtkWidget* widget = window->m_widget;
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  if (top && GTK_IS_CONTAINER(top) && gtk_widget_get_visible(top)) {
    gtk_container_check_resize(GTK_CONTAINER(top));
  }
  window->Update();
}

void HidePopupsOver(wxTopLevelWindow* window) {
  if (!window || !window->m_widget || !GTK_IS_WINDOW(window->m_widget)) return;
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item != nullptr; item = item->next) {
    GtkWindow* popup = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(popup) == GTK_WINDOW_POPUP && gtk_widget_get_visible(GTK_WIDGET(popup)) &&
        gtk_window_get_transient_for(popup) == GTK_WINDOW(window->m_widget))
      gtk_widget_hide(GTK_WIDGET(popup));
  }
  g_list_free(all);
}

void HidePointer(wxWindow* window) {
  if (!window) return;
  const wxCursor blank(wxCURSOR_BLANK);
  window->SetCursor(blank);
  wxSetCursor(blank);
}

void ShowPointer(wxWindow* window, const wxCursor& cursor) {
  wxSetCursor(wxNullCursor);
  if (window) window->SetCursor(cursor);
}

}  // namespace platform::ui
