/*
 * Walks a window tree and makes its vertical spin buttons compact but never shorter than GTK
 * needs: each gets a style without vertical padding, then a height checked against the minimum GTK
 * reports.
 */
#include "platform/ui/SpinButtonFit.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/spinbutt.h>
#include <wx/window.h>

namespace platform::ui {

namespace {

GtkStyleProvider* SmallParts() {
  // Built on the first call and kept for the life of the process, so all spin buttons share one
  // provider.
  static GtkCssProvider* css = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    "entry { min-height: 0; padding-top: 0; padding-bottom: 0;"
                                    " border-top-width: 0; border-bottom-width: 0; }"
                                    "button { min-height: 0; padding-top: 0; padding-bottom: 0; }",
                                    -1, nullptr);
    return provider;
  }();
  return GTK_STYLE_PROVIDER(css);
}

void Fit(wxSpinButton* spin) {
  GtkWidget* widget = spin->GetHandle();
  if (widget == nullptr || !spin->HasFlag(wxSP_VERTICAL)) return;
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), SmallParts(),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  int minimum = 0, natural = 0;
  // Asked for after the style is added, so that the minimum reflects the reduced padding. If it is
  // 28, a button 20 high grows to 28 and one 40 high keeps 40.
  gtk_widget_get_preferred_height(widget, &minimum, &natural);
  const wxSize size = spin->GetSize();
  if (size.y < minimum) spin->SetSize(size.x, minimum);
  spin->SetMinSize(wxSize(-1, std::max(size.y, minimum)));
}

}  // namespace

void FitSpinButtons(wxWindow* root) {
  if (root == nullptr) return;
  if (auto* spin = dynamic_cast<wxSpinButton*>(root)) Fit(spin);
  for (wxWindow* child : root->GetChildren()) FitSpinButtons(child);
}

}  // namespace platform::ui
