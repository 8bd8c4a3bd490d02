/*
 * Adjusts a notebook's GTK tab strip through its native handle: one function widens the book's
 * minimum so that no tab has to be scrolled to, the other turns tab labels upright. Both do
 * nothing for a null book or a handle that is no GtkNotebook.
 */
#include "platform/ui/BookLayout.h"

#include <gtk/gtk.h>
#include <wx/notebook.h>

#include <algorithm>

namespace platform::ui {

int FitAllTabs(wxNotebook* book) {
  if (!book || !GTK_IS_NOTEBOOK(book->GetHandle())) return 0;
  GtkNotebook* notebook = GTK_NOTEBOOK(book->GetHandle());
  // A scrolling strip asks only for the room of one tab and its arrows;
  // without scrolling the toolkit asks for the whole strip.
  const gboolean scrollable = gtk_notebook_get_scrollable(notebook);
  gtk_notebook_set_scrollable(notebook, FALSE);
  int least = 0, natural = 0;
  gtk_widget_get_preferred_width(GTK_WIDGET(notebook), &least, &natural);
  gtk_notebook_set_scrollable(notebook, scrollable);
  if (least <= 0) return 0;
  const wxSize min = book->GetMinSize();
  // The width is only ever raised: an unset minimum of -1 with a strip of 300 becomes 300, while
  // 400 stays 400.
  book->SetMinSize(wxSize(std::max(min.x, least), min.y));
  return least;
}

void UprightSideTabs(wxNotebook* book) {
  if (!book || !GTK_IS_NOTEBOOK(book->GetHandle())) return;
  GtkNotebook* notebook = GTK_NOTEBOOK(book->GetHandle());
  auto upright = [](GtkWidget* widget, gpointer) {
    if (GTK_IS_LABEL(widget)) gtk_label_set_angle(GTK_LABEL(widget), 0);
  };
  for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i) {
    GtkWidget* tab = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, i));
    if (!tab) continue;
    upright(tab, nullptr);
    if (GTK_IS_ORIENTABLE(tab)) gtk_orientable_set_orientation(GTK_ORIENTABLE(tab), GTK_ORIENTATION_HORIZONTAL);
    // Reaches only the tab's direct children; a label nested deeper keeps its angle.
    if (GTK_IS_CONTAINER(tab)) gtk_container_foreach(GTK_CONTAINER(tab), upright, nullptr);
  }
  book->InvalidateBestSize();
}

}  // namespace platform::ui
