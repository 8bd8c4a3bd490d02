#include "SizeGrip.h"

#include <dlfcn.h>

#include <wx/settings.h>

namespace flexpane {

namespace {

int Metric(wxSystemMetric metric, int fallback) {
  const int v = wxSystemSettings::GetMetric(metric);
  return v > 4 ? v : fallback;
}

}  // namespace

CRect GripSquare(const wxSize& client) {
  const int cx = Metric(wxSYS_VSCROLL_X, 16);
  const int cy = Metric(wxSYS_HSCROLL_Y, 16);
  return CRect(client.x - cx, client.y - cy, client.x, client.y);
}

void InvalidateGrip(wxWindow& window, const CRect& grip, bool erase) {
  if (grip.IsRectEmpty()) return;
  CRect right = grip;
  right.left = right.left + (right.right - right.left) / 2 - 2;
  CRect bottom = grip;
  bottom.top = bottom.top + (bottom.bottom - bottom.top) / 2 - 2;
  window.RefreshRect(right.ToWx(), erase);
  window.RefreshRect(bottom.ToWx(), erase);
}

void DrawGrip(wxDC& dc, const CRect& grip) {
  if (grip.IsRectEmpty()) return;
  const wxPen light(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  const wxPen dark(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  const int size = std::min(grip.Width(), grip.Height());
  // Three pairs of diagonal lines from the bottom edge to the right edge.
  for (int step = 4; step <= size - 2; step += 4) {
    dc.SetPen(dark);
    dc.DrawLine(grip.right - 1, grip.bottom - step, grip.right - step, grip.bottom - 1);
    dc.DrawLine(grip.right - 1, grip.bottom - step + 1, grip.right - step + 1, grip.bottom - 1);
    dc.SetPen(light);
    dc.DrawLine(grip.right - 1, grip.bottom - step - 1, grip.right - step - 1, grip.bottom - 1);
  }
}

void SetSizingFrame(wxWindow& window, bool on) {
#ifdef __WXGTK__
  // The toolkit takes the sizing frame from the style only when it makes
  // the window; a dialog template without one gets it from GTK directly.
  using SetResizable = void (*)(void* gtkWindow, int resizable);
  static const auto set =
      reinterpret_cast<SetResizable>(dlsym(RTLD_DEFAULT, "gtk_window_set_resizable"));
  if (set && window.IsTopLevel() && window.GetHandle()) set(window.GetHandle(), on ? 1 : 0);
#endif
}

}  // namespace flexpane
