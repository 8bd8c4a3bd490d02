// The capture manager's window part: draws the preview pictures that the
// manager's threads hand over into the session's preview window, scaled to
// fit with the picture's proportions kept.

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/WinTypes.h"
#include "platform/ui/Messages.h"

namespace {

struct Painter {
  wxImage latest;            // the newest picture, handed over by a capture thread
  bool pending = false;      // a redraw is on its way to the window thread
  wxBitmap shown;            // what the window paints (window thread only)
};

std::mutex g_lock;
std::map<HWND, std::shared_ptr<Painter>> g_painters;
std::set<HWND> g_bound;  // window thread only

std::shared_ptr<Painter> Find(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_painters.find(hwnd);
  return it == g_painters.end() ? nullptr : it->second;
}

void OnPaint(HWND hwnd, wxPaintEvent& event) {
  std::shared_ptr<Painter> p = Find(hwnd);
  wxWindow* w = platform::ui::GetHandleWindow(hwnd);
  if (!p || !w || !p->shown.IsOk()) {
    event.Skip();  // no preview: the window paints itself
    return;
  }
  wxPaintDC dc(w);
  const wxSize client = w->GetClientSize();
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  dc.DrawBitmap(p->shown, (client.x - p->shown.GetWidth()) / 2, (client.y - p->shown.GetHeight()) / 2);
}

// On the window thread: the newest picture, fitted to the window.
void Show(HWND hwnd) {
  std::shared_ptr<Painter> p = Find(hwnd);
  wxWindow* w = platform::ui::GetHandleWindow(hwnd);
  if (!p || !w) return;
  wxImage image;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    image = p->latest;
    p->pending = false;
  }
  if (!image.IsOk()) return;
  const wxSize client = w->GetClientSize();
  if (client.x < 2 || client.y < 2) return;
  const double scale = std::min(static_cast<double>(client.x) / image.GetWidth(),
                                static_cast<double>(client.y) / image.GetHeight());
  const int fw = std::max(1, static_cast<int>(image.GetWidth() * scale));
  const int fh = std::max(1, static_cast<int>(image.GetHeight() * scale));
  p->shown = wxBitmap(image.Scale(fw, fh, wxIMAGE_QUALITY_BILINEAR));
  if (g_bound.insert(hwnd).second)
    w->Bind(wxEVT_PAINT, [hwnd](wxPaintEvent& e) { OnPaint(hwnd, e); });
  w->Refresh(false);
}

}  // namespace

extern "C" {

// A preview picture: top-down BGR rows of `stride` bytes; any thread.
void kvcUiPreviewFrame(HWND hwnd, const uint8_t* bgr, int width,
                                                               int height, int stride) {
  if (!hwnd || !bgr || width <= 0 || height <= 0 || !wxTheApp) return;
  wxImage image(width, height, false);
  unsigned char* rgb = image.GetData();
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = bgr + static_cast<ptrdiff_t>(y) * stride;
    unsigned char* dst = rgb + static_cast<ptrdiff_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    std::shared_ptr<Painter>& p = g_painters[hwnd];
    if (!p) p = std::make_shared<Painter>();
    p->latest = std::move(image);
    post = !p->pending;
    p->pending = true;
  }
  // One redraw on its way at a time: a slow window drops pictures, never piles them up.
  if (post) wxTheApp->CallAfter([hwnd] { Show(hwnd); });
}

void kvcUiPreviewEnd(HWND hwnd) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_painters.erase(hwnd);
  }
  if (!wxTheApp) return;
  wxTheApp->CallAfter([hwnd] {
    if (wxWindow* w = platform::ui::GetHandleWindow(hwnd)) w->Refresh();
  });
}
}
