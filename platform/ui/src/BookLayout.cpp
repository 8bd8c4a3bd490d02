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
  book->SetMinSize(wxSize(std::max(min.x, least), min.y));
  return least;
}

}  // namespace platform::ui
