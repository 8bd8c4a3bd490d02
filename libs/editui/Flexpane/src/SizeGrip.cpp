/*
 * Computes, repaints and draws the size grip in a window's bottom-right corner, and can give a
 * top-level window the whole grip behaviour through AttachSizeGrip. The square is derived from the
 * client size each time it is drawn or hit-tested; the last one is kept only so that its old place
 * can be repainted after a resize. SetSizingFrame is separate and concerns the window's frame, not
 * the grip.
 */
#include "Flexpane/SizeGrip.h"

#include <dlfcn.h>

#include <memory>

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace flexpane {

namespace {

// wxWidgets reports -1 for a metric it does not know; that and values up to 4 give the fallback.
int Metric(wxSystemMetric metric, int fallback) {
  const int v = wxSystemSettings::GetMetric(metric);
  return v > 4 ? v : fallback;
}

}  // namespace

// Right and bottom are exclusive: a 450 x 320 client with 16-pixel metrics gives 434, 304 to 450,
// 320.
CRect GripSquare(const wxSize& client) {
  const int cx = Metric(wxSYS_VSCROLL_X, 16);
  const int cy = Metric(wxSYS_HSCROLL_Y, 16);
  return CRect(client.x - cx, client.y - cy, client.x, client.y);
}

void InvalidateGrip(wxWindow& window, const CRect& grip, bool erase) {
  if (grip.IsRectEmpty()) return;
  CRect right = grip;
  // For a square from 434 to 450 the right strip starts at 434 + 8 - 2 = 440.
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

void AttachSizeGrip(wxTopLevelWindow& window) {
  struct Drag {
    bool on = false;
    wxPoint start;
    wxSize size;
    CRect grip;
  };
  // The handlers share this one state and keep it alive. The plain window pointer is enough for
  // them, since they are bound to that same window.
  auto drag = std::make_shared<Drag>();
  drag->grip = GripSquare(window.GetClientSize());
  wxTopLevelWindow* w = &window;
  window.Bind(wxEVT_PAINT, [w](wxPaintEvent&) {
    wxPaintDC dc(w);
    if (!w->IsMaximized()) DrawGrip(dc, GripSquare(w->GetClientSize()));
  });
  window.Bind(wxEVT_SIZE, [w, drag](wxSizeEvent& e) {
    e.Skip();
    InvalidateGrip(*w, drag->grip, true);
    drag->grip = GripSquare(w->GetClientSize());
    // A maximised window shows no grip, so the whole window is repainted.
    if (w->IsMaximized()) w->Refresh();
    else InvalidateGrip(*w, drag->grip, true);
  });
  auto onGrip = [w](const wxPoint& p) {
    return !w->IsMaximized() && GripSquare(w->GetClientSize()).PtInRect(POINT{p.x, p.y});
  };
  window.Bind(wxEVT_LEFT_DOWN, [w, drag, onGrip](wxMouseEvent& e) {
    e.Skip();
    if (!onGrip(e.GetPosition())) return;
    drag->on = true;
    drag->start = w->ClientToScreen(e.GetPosition());
    drag->size = w->GetSize();
    if (!w->HasCapture()) w->CaptureMouse();
  });
  window.Bind(wxEVT_MOTION, [w, drag, onGrip](wxMouseEvent& e) {
    e.Skip();
    if (drag->on && e.Dragging()) {
      const wxPoint now = w->ClientToScreen(e.GetPosition());
      wxSize size = drag->size + wxSize(now.x - drag->start.x, now.y - drag->start.y);
      size.IncTo(w->GetMinSize());
      w->SetSize(size);
    }
    w->SetCursor(drag->on || onGrip(e.GetPosition()) ? wxCursor(wxCURSOR_SIZENWSE) : wxNullCursor);
  });
  window.Bind(wxEVT_LEFT_UP, [w, drag](wxMouseEvent& e) {
    e.Skip();
    if (!drag->on) return;
    drag->on = false;
    if (w->HasCapture()) w->ReleaseMouse();
  });
  window.Bind(wxEVT_MOUSE_CAPTURE_LOST, [drag](wxMouseCaptureLostEvent&) { drag->on = false; });
}

void SetSizingFrame(wxWindow& window, bool on) {
#ifdef __WXGTK__
  // The toolkit takes the sizing frame from the style only when it makes
  // the window; a dialog template without one gets it from GTK directly.
  using SetResizable = void (*)(void* gtkWindow, int resizable);
  // Looked up once among the libraries already loaded; when the symbol is absent the call does
  // nothing. Only a top-level window with a handle is passed, as GTK expects a GtkWindow here.
  static const auto set =
      reinterpret_cast<SetResizable>(dlsym(RTLD_DEFAULT, "gtk_window_set_resizable"));
  if (set && window.IsTopLevel() && window.GetHandle()) set(window.GetHandle(), on ? 1 : 0);
#endif
}

}  // namespace flexpane
