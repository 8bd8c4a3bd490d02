// What the toolkit knows of a menu: the room its items ask for and, when
// it is open, the room its window was given.
#include <sstream>

#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "platform/ui/WindowSystem.h"
#include "vmbuitest/UiTest.h"

namespace vmbuitest {

::testing::AssertionResult ShownMenuFitsWhole(wxMenu* menu) {
  if (!menu || !menu->m_menu || !GTK_IS_MENU(menu->m_menu)) return ::testing::AssertionFailure() << "no menu";
  GtkWidget* widget = menu->m_menu;
  if (!gtk_widget_get_mapped(widget)) return ::testing::AssertionFailure() << "the menu is not open";
  int least = 0, natural = 0;
  gtk_widget_get_preferred_height(widget, &least, &natural);
  const int given = gtk_widget_get_allocated_height(widget);
  if (given < natural)
    return ::testing::AssertionFailure() << "the menu scrolls: its items need " << natural << " pixels, its window has "
                                         << given;
  return ::testing::AssertionSuccess() << "the menu's " << natural << " pixels fit in " << given;
}

::testing::AssertionResult ClickMenuTitle(wxMenuBar* bar, size_t index) {
  wxMenu* menu = bar && index < bar->GetMenuCount() ? bar->GetMenu(index) : nullptr;
  GtkWidget* title = menu ? menu->m_owner : nullptr;
  if (!title || !gtk_widget_get_mapped(title)) return ::testing::AssertionFailure() << "no title " << index << " shown";
  // The title's middle in the bar's own terms; ScreenPoint finds it on the
  // screen (on Wayland no program knows where its windows lie).
  GtkAllocation place{};
  gtk_widget_get_allocation(title, &place);
  int inBarX = 0, inBarY = 0;
  if (!gtk_widget_translate_coordinates(title, bar->m_widget, place.width / 2, place.height / 2, &inBarX, &inBarY))
    return ::testing::AssertionFailure() << "title " << index << " is not inside its bar";
  const size_t before = MappedPopups().size();
  const auto shown = [&] { return MappedPopups().size() == before + 1 && gtk_widget_get_mapped(menu->m_menu); };
  wxUIActionSimulator input;
  input.MouseMove(ScreenPoint(bar, wxPoint(inBarX, inBarY)));
  if (!platform::ui::OnWayland()) {
    // A click: GTK takes a button let go on the title more than half a
    // second after the press for the end of a drag through the menu, and
    // closes it, so the press is not held while a busy display catches up.
    input.MouseClick();
    return PumpUntil(shown, "the menu open");
  }
  // On Wayland a menu that comes after the button was let go has no press
  // to open from, and the compositor closes it again: the button is held
  // until the menu shows. GTK in turn takes a title let go of more than half
  // a second after its press for the end of a drag that chose nothing and
  // closes the menu, and a busy machine can take longer than that to show
  // it. What is simulated is a click: the release reaches GTK stamped just
  // after the press, as a person's click is, however long the machine took.
  struct Click {
    guint32 pressedAt = 0;
    bool pressed = false;
    bool letGo = false;
  } click;
  const auto onPress = +[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
    auto* c = static_cast<Click*>(data);
    if (event->type == GDK_BUTTON_PRESS && !c->pressed) {
      c->pressed = true;
      c->pressedAt = event->button.time;
    }
    return FALSE;
  };
  const auto onRelease = +[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
    auto* c = static_cast<Click*>(data);
    if (c->pressed && !c->letGo) event->button.time = c->pressedAt + 1;
    c->letGo = true;
    return FALSE;
  };
  const gulong pressOnBar = g_signal_connect(bar->m_widget, "button-press-event", G_CALLBACK(onPress), &click);
  const gulong onBar = g_signal_connect(bar->m_widget, "button-release-event", G_CALLBACK(onRelease), &click);
  const gulong onMenu = g_signal_connect(menu->m_menu, "button-release-event", G_CALLBACK(onRelease), &click);
  input.MouseDown();
  ::testing::AssertionResult open = PumpUntil(shown, "the menu open");
  input.MouseUp();
  if (open) (void)PumpUntil([&] { return click.letGo; }, "the button let go");
  g_signal_handler_disconnect(bar->m_widget, pressOnBar);
  g_signal_handler_disconnect(bar->m_widget, onBar);
  g_signal_handler_disconnect(menu->m_menu, onMenu);
  if (open && !gtk_widget_get_mapped(menu->m_menu))
    return ::testing::AssertionFailure() << "the menu closed as the button was let go";
  return open;
}

::testing::AssertionResult PressKeyUntil(int key, const std::function<bool()>& done, const std::string& what) {
  wxUIActionSimulator keys;
  if (!platform::ui::OnWayland()) {
    keys.Char(key);
    return PumpUntil(done, what);
  }
  keys.KeyDown(key);
  ::testing::AssertionResult result = PumpUntil(done, what);
  keys.KeyUp(key);
  return result;
}

::testing::AssertionResult OpenSubmenu(wxMenu* menu, wxMenuItem* item) {
  wxMenu* sub = item ? item->GetSubMenu() : nullptr;
  GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
  if (!sub || !widget || !menu || !gtk_widget_get_mapped(menu->m_menu) || !gtk_widget_get_mapped(widget))
    return ::testing::AssertionFailure() << "no open menu showing that submenu's item";
  GtkAllocation place{};
  gtk_widget_get_allocation(widget, &place);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  wxUIActionSimulator input;
  input.MouseMove(x + place.x + place.width / 2, y + place.y + place.height / 2);
  return PumpUntil([&] { return gtk_widget_get_mapped(sub->m_menu); }, "the submenu open");
}

namespace {

void FindTallMenus(wxMenu* menu, const std::string& where, int room, std::vector<std::string>& faults) {
  int least = 0, natural = 0;
  gtk_widget_get_preferred_height(menu->m_menu, &least, &natural);
  if (natural > room) {
    std::ostringstream s;
    s << where << " (" << menu->GetMenuItemCount() << " items): " << natural << " pixels high past a room of " << room;
    faults.push_back(s.str());
  }
  for (wxMenuItem* item : menu->GetMenuItems())
    if (wxMenu* sub = item->GetSubMenu())
      FindTallMenus(sub, where + " > " + item->GetItemLabelText().ToStdString(), room, faults);
}

}  // namespace

std::vector<std::string> TallMenus(wxMenu* menu, const std::string& where, int room) {
  std::vector<std::string> faults;
  if (menu && menu->m_menu) FindTallMenus(menu, where, room, faults);
  return faults;
}

}  // namespace vmbuitest
