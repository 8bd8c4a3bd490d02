// What the toolkit knows of an open menu: the room its items ask for and
// the room its window was given.
#include <gtk/gtk.h>
#include <wx/menu.h>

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

}  // namespace vmbuitest
