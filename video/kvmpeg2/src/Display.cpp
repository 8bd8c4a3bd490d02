// Showing frames in a window: a display context keeps the window and the
// client area it had when the context was made; each frame is drawn stretched
// into that area. Contexts are checked against the ones alive.

#include <wx/dcclient.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <set>
#include <span>

#include "kvmpeg2/kvMPEG2.h"
#include "platform/Export.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/Messages.h"

namespace {

struct DISPLAYCONTEXT {
  wxWeakRef<wxWindow> window;
  wxRect area;
};

std::set<DISPLAYCONTEXT*>& Contexts() {
  static std::set<DISPLAYCONTEXT*> contexts;
  return contexts;
}

}  // namespace

extern "C" {

VMB_EXPORT void* VIODRIVER_DisplayBegin(HWND window) {
  wxWindow* w = platform::ui::GetHandleWindow(window);
  if (!w) return nullptr;
  auto* c = new DISPLAYCONTEXT{w, wxRect(w->GetClientSize())};
  Contexts().insert(c);
  return c;
}

VMB_EXPORT BOOL VIODRIVER_Display(void* context, const BITMAPINFOHEADER* dib) {
  auto* c = static_cast<DISPLAYCONTEXT*>(context);
  if (!Contexts().contains(c) || !dib) return FALSE;
  wxWindow* w = c->window;
  if (!w) return FALSE;  // the window is gone
  // The header gives the length of the whole DIB; it is checked before any
  // pixel is read.
  std::size_t length = 0;
  if (!platform::ui::PackedDibLength(reinterpret_cast<const std::uint8_t*>(dib), length)) return FALSE;
  wxClientDC dc(w);
  return platform::ui::DrawDib(dc, c->area, std::span(reinterpret_cast<const std::uint8_t*>(dib), length)) ? TRUE
                                                                                                         : FALSE;
}

VMB_EXPORT void VIODRIVER_DisplayEnd(void* context) {
  auto* c = static_cast<DISPLAYCONTEXT*>(context);
  if (Contexts().erase(c)) delete c;
}
}
