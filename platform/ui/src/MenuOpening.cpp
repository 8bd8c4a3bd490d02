/*
 * Sends wxEVT_MENU_OPEN for a menu from its GTK "show" signal and marks the widget once that is
 * done. TellOpeningBeforeSizing hooks the menus of a bar, submenus included. The mark lasts until
 * the menu hides, and IsOpeningTold reads it.
 */
#include "platform/ui/MenuOpening.h"

#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace platform::ui {

namespace {

constexpr char kSetUp[] = "vmb-opening-set-up";
constexpr char kTold[] = "vmb-opening-told";

// The menu widget starts to show, its window still hidden: nothing is
// sized yet.
void OnShow(GtkWidget* widget, gpointer data) {
  auto* menu = static_cast<wxMenu*>(data);
  wxWindow* window = menu->GetWindow();
  if (!window) return;
  wxMenuEvent event(wxEVT_MENU_OPEN, wxID_ANY, menu);
  event.SetEventObject(menu);
  window->HandleWindowEvent(event);
  // Set after the handlers have run, so IsOpeningTold does not yet answer true for this showing
  // while they do.
  g_object_set_data(G_OBJECT(widget), kTold, GINT_TO_POINTER(1));
}

void OnHide(GtkWidget* widget, gpointer) { g_object_set_data(G_OBJECT(widget), kTold, nullptr); }

void SetUp(wxMenu* menu) {
  if (!menu || !menu->m_menu) return;
  GObject* widget = G_OBJECT(menu->m_menu);
  // Connecting twice would send the event twice per showing; the walk below still runs, so
  // submenus added since get hooked.
  if (!g_object_get_data(widget, kSetUp)) {
    g_object_set_data(widget, kSetUp, GINT_TO_POINTER(1));
    g_signal_connect(widget, "show", G_CALLBACK(OnShow), menu);
    g_signal_connect(widget, "hide", G_CALLBACK(OnHide), nullptr);
  }
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSubMenu()) SetUp(item->GetSubMenu());
  }
}

}  // namespace

void TellOpeningBeforeSizing(wxMenuBar* bar) {
  if (!bar) return;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) SetUp(bar->GetMenu(i));
}

bool IsOpeningTold(const wxMenu* menu) {
  return menu && menu->m_menu && g_object_get_data(G_OBJECT(menu->m_menu), kTold) != nullptr;
}

}  // namespace platform::ui
