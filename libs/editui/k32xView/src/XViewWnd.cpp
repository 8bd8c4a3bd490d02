/*
 * Shows a view object in a wxWidgets window and lets callers drive it by handle with Windows-style
 * messages and commands. Toolkit events are turned into message numbers with packed parameters and
 * go through Dispatch, which runs the caller's hooks around the handling. CommonProc takes wheel,
 * size, scroll and paint messages first, and the rest goes to the handler of the current mouse
 * mode. The handlers change the view, which calls back through the host methods to invalidate or
 * place the scroll bars. Painting fills a back bitmap when it is marked dirty, then copies it out
 * and draws the selection band on top.
 */
#include "XViewWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "platform/ui/Messages.h"

namespace xv {
namespace {

constexpr int kZoomMouseMax = 160000;
// This is 1 / 1.06, so one step out undoes one step in apart from rounding: 10000 goes to 10600
// and back to 10000.
constexpr double kZoomOutFactor = 0.9433962264150942;
constexpr double kZoomInFactor = 1.06;
// A band must be larger than this many pixels in both directions to count. Anything smaller, such
// as 7 x 200, is treated as a click.
constexpr int kBandThreshold = 7;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Packs two coordinates as 16-bit halves, x low and y high. PointOf sign-extends them again, so -5
// travels as 0xFFFB and comes back as -5, which matters while the mouse is captured and moves left
// of or above the window.
LPARAM MakeLParam(int x, int y) {
  return static_cast<LPARAM>(static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}
// Right and bottom are exclusive, so an empty rectangle contains no point.
bool In(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
wxColour Colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The zoom-mode gesture and the pan drag, shared by all views.
struct Gesture {
  POINT anchor{0, 0};
  POINT last{0, 0};
  // True from the press until the release or the first zoom tick. EndGesture zooms only while it
  // is still set, so a hold that has already zoomed is not followed by a click zoom.
  bool dragging = false;
  bool moved = false;
  bool zoomOut = false;
  // Set when the hold timer fires; it makes only the first repeat step zoom about the pressed
  // point.
  bool firstTick = false;
};
Gesture g_gesture;

// Scroll positions and pointer at the start of a pan. Later moves are measured from these and not
// from the previous move, so clamping at an edge adds up no error.
struct Drag {
  bool active = false;
  POINT press{0, 0};
  int h = 0;
  int v = 0;
};
Drag g_drag;

}  // namespace

const wxCursor& CrossCursor() {
  // Created on first use, because a wxCursor at namespace scope would be built before wxWidgets is
  // initialised.
  static const wxCursor cursor(wxCURSOR_CROSS);
  return cursor;
}
const wxCursor& HandCursor() {
  static const wxCursor cursor(wxCURSOR_HAND);
  return cursor;
}

CXViewWnd* ViewWindow(HWND hwnd) {
  // The cast gives null for a handle that belongs to another kind of window, so callers must test
  // the result.
  return dynamic_cast<CXViewWnd*>(platform::ui::GetHandleWindow(hwnd));
}

CXViewWnd::CXViewWnd(wxWindow* parent, int id, const RECT& rect, bool border)
    : wxWindow(parent, id, wxPoint(rect.left, rect.top),
               wxSize(std::max(1, Width(rect)), std::max(1, Height(rect))), wxWANTS_CHARS | wxBORDER_NONE),
      platform::ui::MessageTarget(K32XVIEW_CLASS),
      m_view(std::make_unique<CxView>(this)),
      m_borderTaken(border) {
  AttachWindow(this);
  // Paint covers the whole client area itself, so the toolkit must not erase the background first;
  // that would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_hBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  m_vBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  m_hBar->Hide();
  m_vBar->Hide();
  m_view->SetBarMetrics(std::max(12, m_vBar->GetBestSize().x), std::max(12, m_hBar->GetBestSize().y));
  const wxSize size = GetClientSize();
  m_view->SetWindowSize(size.x, size.y);

  // Events are rephrased as Windows messages so that the hooks and the mode handlers see the same
  // form whether the input came from the toolkit or from WindowProc.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Dispatch(WM_PAINT, 0, 0); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
    const wxSize s = GetClientSize();
    Dispatch(WM_SIZE, 0, MakeLParam(s.x, s.y));
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,
                    wxEVT_MOUSEWHEEL, wxEVT_LEFT_DCLICK})
    Bind(type, &CXViewWnd::OnMouse, this);
  // wxWidgets expects a window that captures the mouse to handle the loss of capture. No button
  // release will follow, so the drag state and both timers are ended here.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    g_gesture.dragging = false;
    g_drag.active = false;
    KillTimer(kHoldTimer);
    KillTimer(kRepeatTimer);
    m_band = false;
  });
  m_hBar->Bind(wxEVT_SCROLL_CHANGED, [](wxScrollEvent&) {});
  for (auto* bar : {m_hBar, m_vBar}) {
    // Captured by value, because the loop variable is gone by the time the handlers run.
    const bool vertical = bar == m_vBar;
    bar->Bind(wxEVT_SCROLL_LINEUP, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_LINEDOWN, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_PAGEUP, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_PAGEDOWN, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_THUMBTRACK, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_THUMBRELEASE, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_TOP, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
    bar->Bind(wxEVT_SCROLL_BOTTOM, [this, vertical](wxScrollEvent& e) { OnScrollBar(e, vertical); });
  }
}

CXViewWnd::~CXViewWnd() {
  // wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
  if (XVHookProc post = m_view->PostHook()) {
    LRESULT slot = 0;
    post(GetSafeHwnd(), WM_DESTROY, 0, 0, &slot);
  }
  KillTimer(kHoldTimer);
  KillTimer(kRepeatTimer);
  DestroyHandle();
}

int CXViewWnd::HostDestroy() {
  // The flag makes a second request return 0 and also stops Dispatch, so no message reaches the
  // hooks or the view between this call and the deferred deletion.
  if (m_destroying) return 0;
  m_destroying = true;
  Hide();
  // The object is gone once the command that asked for it has returned.
  CallAfter([this] { Destroy(); });
  DestroyHandle();
  return 1;
}

COLORREF CXViewWnd::ResolvedBackground() const {
  const COLORREF c = m_view->BackgroundColour();
  // All bits set means that no colour was chosen. The system button face is then looked up on each
  // call, so a change of theme is picked up at the next drawing.
  if (c != 0xFFFFFFFFu) return c;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return RGB(face.Red(), face.Green(), face.Blue());
}

void CXViewWnd::HostInvalidate(bool) {
  // Marks the back bitmap stale before the repaint; without this Paint would only copy the old
  // picture out again.
  m_backDirty = true;
  wxWindow::Refresh(false);
}

void CXViewWnd::Refresh(bool eraseBackground, const wxRect* rect) {
  // RefreshRect ends up here too. While the band is being moved m_overlayOnly is set, so the
  // picture underneath is reused and not rendered again for each mouse move.
  if (!m_overlayOnly) m_backDirty = true;
  wxWindow::Refresh(eraseBackground, rect);
}

// Places the two toolkit bars from the state kept in the view, then works out the corner
// rectangle. It has to run after changes to size or position made outside the view's own layout,
// since the bars do not follow by themselves.
void CXViewWnd::HostBarsChanged() {
  const XvBar& h = m_view->HBar();
  const XvBar& v = m_view->VBar();
  const wxSize size = GetClientSize();
  const int sbw = m_vBar->GetBestSize().x, sbh = m_hBar->GetBestSize().y;
  // Each bar is shortened by the thickness of the other one when that is shown, which leaves the
  // corner free.
  const int w = size.x - (v.shown ? sbw : 0);
  const int hgt = size.y - (h.shown ? sbh : 0);
  if (h.shown) {
    m_hBar->SetSize(0, size.y - sbh, w, sbh);
    // The view's maximum is inclusive while wxScrollBar wants a count, hence the + 1. With max 999
    // and page 400 the range is 1000 and the last position 600, the same as XvBar::MaxPos gives.
    m_hBar->SetScrollbar(h.pos, h.page, h.max + 1, h.page);
  }
  if (v.shown) {
    m_vBar->SetSize(size.x - sbw, 0, sbw, hgt);
    m_vBar->SetScrollbar(v.pos, v.page, v.max + 1, v.page);
  }
  m_hBar->Show(h.shown);
  m_vBar->Show(v.shown);
  // The corner box sits between the two bars when both are needed.
  RECT& box = m_view->CornerBox();
  if (m_view->ScrollNeed() == 3 && m_view->CornerBoxRecord() && h.shown && v.shown)
    box = RECT{size.x - sbw, size.y - sbh, size.x, size.y};
  else
    box = RECT{0, 0, -1, -1};
}

void CXViewWnd::OnScrollBar(wxScrollEvent& event, bool vertical) {
  // The codes are the Windows SB_ values. A released thumb has no branch of its own and keeps the
  // 4, SB_THUMBPOSITION.
  int code = 4;
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_SCROLL_LINEUP) code = 0;
  else if (t == wxEVT_SCROLL_LINEDOWN) code = 1;
  else if (t == wxEVT_SCROLL_PAGEUP) code = 2;
  else if (t == wxEVT_SCROLL_PAGEDOWN) code = 3;
  else if (t == wxEVT_SCROLL_THUMBTRACK) code = 5;
  else if (t == wxEVT_SCROLL_TOP) code = 6;
  else if (t == wxEVT_SCROLL_BOTTOM) code = 7;
  Dispatch(vertical ? WM_VSCROLL : WM_HSCROLL,
           static_cast<WPARAM>(code) | (static_cast<WPARAM>(event.GetPosition() & 0xFFFF) << 16), 0);
  // Keep the bar where the view put it.
  HostBarsChanged();
}

WPARAM CXViewWnd::Keys(const wxMouseEvent& event) const {
  // Builds the button and modifier bits as Windows puts them in wParam for mouse messages, the
  // form the hooks and handlers test.
  WPARAM keys = 0;
  if (event.LeftIsDown()) keys |= 0x0001;
  if (event.RightIsDown()) keys |= 0x0002;
  if (event.MiddleIsDown()) keys |= 0x0010;
  if (event.ShiftDown()) keys |= kMkShift;
  if (event.ControlDown()) keys |= kMkControl;
  return keys;
}

void CXViewWnd::OnMouse(wxMouseEvent& event) {
  const wxEventType t = event.GetEventType();
  WPARAM keys = Keys(event);
  const LPARAM at = MakeLParam(event.GetX(), event.GetY());
  if (t == wxEVT_MOUSEWHEEL) {
    // Only the direction of the wheel is kept, as one standard notch of 120, so one event scrolls
    // one line or makes one zoom step however far the wheel turned.
    const int delta = event.GetWheelRotation() > 0 ? 120 : -120;
    // Windows sends wheel positions in screen coordinates, unlike the other mouse messages.
    // CommonProc converts the point back.
    const wxPoint screen = ClientToScreen(event.GetPosition());
    Dispatch(WM_MOUSEWHEEL, keys | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16),
             MakeLParam(screen.x, screen.y));
    return;
  }
  UINT msg = WM_MOUSEMOVE;
  // A double click replaces the second press in wxWidgets, so it is sent as a press; otherwise
  // every second quick click would be lost.
  if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) msg = WM_LBUTTONDOWN;
  else if (t == wxEVT_LEFT_UP) msg = WM_LBUTTONUP;
  else if (t == wxEVT_RIGHT_DOWN) msg = WM_RBUTTONDOWN;
  else if (t == wxEVT_RIGHT_UP) msg = WM_RBUTTONUP;
  Dispatch(msg, keys, at);
  event.Skip(msg == WM_LBUTTONDOWN);  // focus
}

LRESULT CXViewWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return Dispatch(msg, wParam, lParam); }

// Gives one message to the pre-hook, the handlers and the post-hook in that order. A pre-hook that
// returns non-zero ends the handling and its slot value becomes the result. The post-hook may
// still change the result through the slot.
LRESULT CXViewWnd::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_destroying) return 0;
  bool skipHooks = false;
  // Only these three messages carry a client point that is tested here. Inside the corner box they
  // bypass both hooks, so a caller's hook cannot swallow a click on the box.
  if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)
    skipHooks = m_view->InCornerBox(PointOf(lParam));
  // The mode must change before ModeProc picks a handler, so that this same press already starts
  // the pan.
  if (msg == WM_RBUTTONDOWN && m_view->RightPan()) m_view->SetMouseMode(XVMODE_PAN);
  const HWND self = GetSafeHwnd();
  LRESULT slot = static_cast<LRESULT>(msg);
  if (!skipHooks) {
    if (XVHookProc pre = m_view->PreHook()) {
      if (pre(self, msg, wParam, lParam, &slot)) {
        // Creating the paint DC validates the window. Without it, a paint taken over by the hook
        // would leave the area invalid and the paint message would keep coming back.
        if (msg == WM_PAINT) wxPaintDC validate(this);
        return slot;
      }
    }
  }
  slot = ModeProc(msg, wParam, lParam);
  // Handling the message may have destroyed the window, in which case its handle is gone and the
  // hook must not be called.
  if (!skipHooks && !m_destroying) {
    if (XVHookProc post = m_view->PostHook()) post(self, msg, wParam, lParam, &slot);
  }
  return slot;
}

LRESULT CXViewWnd::ModeProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  // Runs first, so wheel, size, scroll, paint and scroll-to messages behave alike in all mouse
  // modes.
  const LRESULT r = CommonProc(msg, wParam, lParam, handled);
  if (handled) return r;
  switch (m_view->MouseMode()) {
    case XVMODE_ZOOM: return ZoomProc(msg, wParam, lParam);
    case XVMODE_PAN: return PanProc(msg, wParam, lParam);
    default: return PlainProc(msg, wParam, lParam);
  }
}

LRESULT CXViewWnd::CommonProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  switch (msg) {
    case WM_MOUSEWHEEL: {
      // The wheel is ignored while a button is down, so it cannot move or zoom the picture in the
      // middle of a drag.
      if (wParam & kMkButtons) return 0;
      const int delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
      if (!(wParam & kMkControl)) {
        m_view->ScrollRequest(true, delta < 0 ? 1 : 0, 0);
        HostBarsChanged();
        return 0;
      }
      const POINT screen = PointOf(lParam);
      const wxPoint client = ScreenToClient(wxPoint(screen.x, screen.y));
      // With Ctrl held the step is made about the image point under the pointer, so the client
      // point is converted before the zoom changes.
      const POINT p = m_view->ClientToImage(POINT{client.x, client.y}, 0);
      if (delta > 0) m_view->StepIn(&p, nullptr);
      else m_view->StepOut(&p, nullptr);
      return 0;
    }
    case WM_SIZE: {
      const POINT s = PointOf(lParam);
      // A size with a zero side is not passed on to the view, which keeps its last layout. The
      // bars are placed in either case.
      if (s.x > 0 && s.y > 0) {
        m_back = wxBitmap();
        m_view->Resize(s.x, s.y);
      }
      HostBarsChanged();
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      m_view->ScrollRequest(msg == WM_VSCROLL, static_cast<int>(wParam & 0xFF), static_cast<int>((wParam >> 16) & 0xFFFF));
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case XVM_SCROLLTO: {
      const int x = static_cast<int>(lParam & 0xFFFF);
      const int y = static_cast<int>((lParam >> 16) & 0xFFFF);
      // The halves are read unsigned, so -1 arrives as 0xFFFF and has to be turned back; otherwise
      // it would be taken as position 65535.
      m_view->ScrollTo(x == 0xFFFF ? -1 : x, y == 0xFFFF ? -1 : y);
      return 0;
    }
    default:
      handled = false;
      return 0;
  }
}

LRESULT CXViewWnd::PlainProc(UINT msg, WPARAM, LPARAM lParam) {
  const POINT p = PointOf(lParam);
  switch (msg) {
    case WM_MOUSEMOVE:
      SetCursor(m_view->InCornerBox(p) ? CrossCursor() : wxNullCursor);
      return 0;
    case WM_LBUTTONDOWN:
      if (m_view->InCornerBox(p)) HostOverview(p, true);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
      return 0;
    default:
      return 0;
  }
}

// Starts a press that can still become a click, a band or a hold. The capture keeps moves and the
// release coming when the pointer leaves the window. If the pointer stays still for 1000 ms the
// hold timer starts continuous zooming.
void CXViewWnd::StartGesture(POINT p, bool zoomOut) {
  g_gesture.anchor = g_gesture.last = p;
  g_gesture.dragging = true;
  g_gesture.moved = false;
  g_gesture.zoomOut = zoomOut;
  m_band = false;
  if (!HasCapture()) CaptureMouse();
  SetTimer(kHoldTimer, 1000);
}

void CXViewWnd::SetBandTo(POINT to) {
  auto bandRect = [](POINT a, POINT b) {
    return wxRect(wxPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                  wxPoint(std::max(a.x, b.x), std::max(a.y, b.y)));
  };
  // Covers both the old and the new band, so the old outline is wiped as the new one is drawn. The
  // extra 2 pixels take in the edges of the lines.
  wxRect dirty = bandRect(g_gesture.anchor, g_gesture.last).Union(bandRect(g_gesture.anchor, to));
  g_gesture.last = to;
  m_band = true;
  m_overlayOnly = true;
  RefreshRect(dirty.Inflate(2), false);
  m_overlayOnly = false;
}

// One step of the zoom that runs while the button is held. Shift is read live from the keyboard
// because a timer message carries no key state, so the user can reverse the direction during the
// hold.
void CXViewWnd::ZoomTick() {
  g_gesture.dragging = false;
  const bool out = wxGetKeyState(WXK_SHIFT) || g_gesture.zoomOut;
  const double z = m_view->Zoom() * (out ? kZoomOutFactor : kZoomInFactor);
  const int zoom = out ? std::max(1, static_cast<int>(std::floor(z + 0.5)))
                       : std::min(kZoomMouseMax, static_cast<int>(std::floor(z + 0.5)));
  if (g_gesture.firstTick) {
    // Only the first tick passes a point, the image position under the press. Later ticks pass
    // none.
    const POINT p = m_view->ClientToImage(g_gesture.anchor, 0);
    m_view->SetZoom(zoom, &p, nullptr);
  } else {
    m_view->SetZoom(zoom, nullptr, nullptr);
  }
  g_gesture.firstTick = false;
}

// Decides on release what the gesture was: a band zooms to fit it, a small move or none is a click
// and makes one step, and a finished hold does nothing more. Shift or the right button turns
// zooming in into zooming out.
void CXViewWnd::EndGesture(POINT p, WPARAM keys, bool right) {
  if (HasCapture()) ReleaseMouse();
  const RECT& d = m_view->DisplayRect();
  POINT centre = p;
  if (g_gesture.moved) {
    // The release can lie far outside the window because of the capture, so it is brought back to
    // the last pixel inside the display before the band is measured.
    p.x = std::clamp<LONG>(p.x, d.left, d.right - 1);
    p.y = std::clamp<LONG>(p.y, d.top, d.bottom - 1);
    m_band = false;
    m_overlayOnly = true;
    RefreshRect(wxRect(wxPoint(std::min(g_gesture.anchor.x, g_gesture.last.x), std::min(g_gesture.anchor.y, g_gesture.last.y)),
                       wxPoint(std::max(g_gesture.anchor.x, g_gesture.last.x), std::max(g_gesture.anchor.y, g_gesture.last.y))).Inflate(2),
                false);
    m_overlayOnly = false;
    centre = POINT{(g_gesture.anchor.x + p.x) / 2, (g_gesture.anchor.y + p.y) / 2};
  }
  if (g_gesture.dragging && !m_view->InCornerBox(p)) {
    const bool shift = (keys & kMkShift) != 0;
    const int dx = std::abs(p.x - g_gesture.anchor.x), dy = std::abs(p.y - g_gesture.anchor.y);
    // The target is converted to image coordinates while the old zoom still holds: the middle of
    // the band, or the release point for a click.
    const POINT ip = m_view->ClientToImage(centre, 0);
    if (g_gesture.moved && dx > kBandThreshold && dy > kBandThreshold) {
      // The smaller ratio is used so that the whole band fits. In an 800 x 600 client a band of
      // 200 x 100 gives min(4, 6) = 4, so zoom 10000 becomes 40000, or 2500 when zooming out.
      const double factor = std::min(static_cast<double>(m_view->ClientWidth()) / dx,
                                     static_cast<double>(m_view->ClientHeight()) / dy);
      const bool divide = shift || right;
      const double z = divide ? m_view->Zoom() / factor : m_view->Zoom() * factor;
      const int zoom = std::clamp(static_cast<int>(std::floor(z + 0.5)), 1, kZoomMouseMax);
      m_view->SetZoom(zoom, &ip, nullptr);
    } else if (shift || right) {
      m_view->StepOut(&ip, nullptr);
    } else {
      m_view->StepIn(&ip, nullptr);
    }
  }
  KillTimer(kHoldTimer);
  KillTimer(kRepeatTimer);
  g_gesture.dragging = false;
  g_gesture.moved = false;
  if (right) g_gesture.zoomOut = false;
}

LRESULT CXViewWnd::ZoomProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT p = PointOf(lParam);
  const RECT& d = m_view->DisplayRect();
  switch (msg) {
    case WM_LBUTTONDOWN:
      KillTimer(kHoldTimer);
      KillTimer(kRepeatTimer);
      g_gesture.zoomOut = false;
      if (m_view->InCornerBox(p)) HostOverview(p, true);
      else if (In(d, p)) StartGesture(p, false);
      return 0;
    case WM_RBUTTONDOWN:
      KillTimer(kHoldTimer);
      KillTimer(kRepeatTimer);
      if (In(d, p)) StartGesture(p, true);
      return 0;
    case WM_MOUSEMOVE:
      if (g_gesture.dragging && HasCapture()) {
        g_gesture.zoomOut = false;
        // Any movement before the hold time is up makes this a band, so the hold must no longer
        // fire.
        KillTimer(kHoldTimer);
        POINT q{std::clamp<LONG>(p.x, d.left, d.right - 1), std::clamp<LONG>(p.y, d.top, d.bottom - 1)};
        g_gesture.moved = true;
        SetBandTo(q);
      } else {
        SetCursor(m_view->InCornerBox(p) ? CrossCursor() : wxNullCursor);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kHoldTimer) {
        // The one-second wait is over, so its timer is replaced by a faster one that zooms every
        // 100 ms until the release.
        KillTimer(kHoldTimer);
        g_gesture.firstTick = true;
        SetTimer(kRepeatTimer, 100);
      } else if (wParam == kRepeatTimer) {
        ZoomTick();
      }
      return 0;
    case WM_LBUTTONUP:
      EndGesture(p, wParam, false);
      return 0;
    case WM_RBUTTONUP:
      EndGesture(p, wParam, true);
      return 0;
    case XVM_PUMPQUEUE:
      return 0;
    default:
      return 0;
  }
}

// Drags the picture with either button. The right button works only when right panning is on; it
// then borrows this mode for one drag, and its release returns the view to plain mode.
LRESULT CXViewWnd::PanProc(UINT msg, WPARAM, LPARAM lParam) {
  const POINT p = PointOf(lParam);
  const RECT& d = m_view->DisplayRect();
  auto startDrag = [&] {
    g_drag.active = true;
    g_drag.press = p;
    g_drag.h = m_view->HPos();
    g_drag.v = m_view->VPos();
    if (!HasCapture()) CaptureMouse();
  };
  auto endDrag = [&] {
    if (HasCapture()) ReleaseMouse();
    g_drag.active = false;
  };
  switch (msg) {
    case WM_LBUTTONDOWN:
      // There is nothing to drag when neither axis scrolls, so the press is then ignored.
      if (m_view->InCornerBox(p)) HostOverview(p, true);
      else if (In(d, p) && m_view->ScrollNeed()) startDrag();
      return 0;
    case WM_RBUTTONDOWN:
      if (!m_view->RightPan()) return 0;
      if (In(d, p) && m_view->ScrollNeed()) {
        m_savedCursor = GetCursor();
        SetCursor(HandCursor());
        startDrag();
      } else {
        // Dispatch has already switched to pan mode for this press. No drag starts, so the mode is
        // put back at once.
        m_view->SetMouseMode(XVMODE_PLAIN);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (g_drag.active && HasCapture()) {
        // Moving the pointer right lowers the scroll position, so the image follows the hand. A
        // press at x 100 with position 300 and a pointer now at 140 gives 260.
        m_view->PanTo(g_drag.h + (g_drag.press.x - p.x), g_drag.v + (g_drag.press.y - p.y));
        HostBarsChanged();
      } else {
        SetCursor(m_view->InCornerBox(p) ? CrossCursor() : wxNullCursor);
      }
      return 0;
    case WM_RBUTTONUP:
      if (!m_view->RightPan()) return 0;
      SetCursor(m_savedCursor);
      m_view->SetMouseMode(XVMODE_PLAIN);
      endDrag();
      return 0;
    case WM_LBUTTONUP:
      endDrag();
      return 0;
    default:
      return 0;
  }
}

// ---- painting --------------------------------------------------------------------

void CXViewWnd::DrawBackground(wxDC& dc) {
  const wxSize size = GetClientSize();
  const RECT& d = m_view->DisplayRect();
  const bool metafile = m_view->Image().type == XV_TYPE_METAFILE;
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (metafile) {
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
  }
  // When both axes scroll, the picture fills the display and no background shows around it, so
  // this fill is skipped.
  if (m_view->ScrollNeed() != 3) {
    wxRegion outside(0, 0, size.x, size.y);
    wxRect keep(d.left, d.top, Width(d), Height(d));
    if (m_view->Border()) keep.Inflate(1);
    if (m_view->HasImage()) outside.Subtract(keep);
    // Clipping keeps the fill off the picture area, which RenderInto draws afterwards.
    dc.SetDeviceClippingRegion(outside);
    dc.SetBrush(wxBrush(Colour(ResolvedBackground())));
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (m_view->Border() && m_view->HasImage()) {
      // A flat sunken edge around the picture.
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
      dc.DrawLine(keep.x, keep.y, keep.GetRight(), keep.y);
      dc.DrawLine(keep.x, keep.y, keep.x, keep.GetBottom());
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
      dc.DrawLine(keep.x, keep.GetBottom(), keep.GetRight() + 1, keep.GetBottom());
      dc.DrawLine(keep.GetRight(), keep.y, keep.GetRight(), keep.GetBottom());
    }
    dc.DestroyClippingRegion();
  }
  if (m_borderTaken) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(Colour(kFrameGrey)));
    dc.DrawRectangle(0, 0, size.x, size.y);
  }
  // The corner box between the scroll bars.
  const RECT box = m_view->CornerBox();
  // The rectangle is empty unless HostBarsChanged found both bars showing, so a record alone does
  // not draw a box.
  if (const _XVCornerBox* rec = m_view->CornerBoxRecord(); rec && box.right > box.left) {
    wxRect r(box.left, box.top, Width(box), Height(box));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(r);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(r.x, r.y, r.GetRight(), r.y);
    dc.DrawLine(r.x, r.y, r.x, r.GetBottom());
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(r.x, r.GetBottom(), r.GetRight() + 1, r.GetBottom());
    dc.DrawLine(r.GetRight(), r.y, r.GetRight(), r.GetBottom());
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(r).Deflate(3));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Colour(rec->colour)));
    dc.DrawRectangle(wxRect(r).Deflate(4));
  }
}

// Draws the part of the picture inside `area` tile by tile and tells the owner about the stages:
// begin, each tile drawn, and end. The owner gets the DC in the record, so it can draw over the
// tiles before the next one comes.
void CXViewWnd::RenderInto(wxDC& dc, const wxRect& area) {
  CxView& v = *m_view;
  const RECT& d = v.DisplayRect();
  const wxRect disp(d.left, d.top, Width(d), Height(d));
  const wxRect target = area.Intersect(disp);
  if (target.IsEmpty()) return;
  if (v.Image().type == XV_TYPE_METAFILE) {
    // No metafile player here: the owner draws what it holds at stage 0.
    _XVPaintInfo info{sizeof(_XVPaintInfo), &dc, XVPS_METAFILE, RECT{target.x, target.y, target.GetRight() + 1, target.GetBottom() + 1}, {}};
    info.image = v.ClientRectToImage(info.view);
    v.Notify(XVN_PAINT, &info, 0);
    return;
  }
  _XVPaintInfo info{sizeof(_XVPaintInfo), &dc, XVPS_BEGIN, {}, {}};
  v.Notify(XVN_PAINT, &info, 0);
  // One buffer for the largest tile, 128 x 128 x 3 = 49152 bytes, is reused for all tiles.
  std::vector<BYTE> pixels(static_cast<size_t>(kTileSize) * kTileSize * 3);
  // Tiles on a grid that starts at the picture's top-left corner.
  const int x0 = d.left + (target.x - d.left) / kTileSize * kTileSize;
  const int y0 = d.top + (target.y - d.top) / kTileSize * kTileSize;
  for (int y = y0; y <= target.GetBottom(); y += kTileSize) {
    for (int x = x0; x <= target.GetRight(); x += kTileSize) {
      // Tiles at the right and bottom edges are cut to the picture, so they can be narrower or
      // lower than 128.
      const RECT tile{x, y, std::min<LONG>(x + kTileSize, d.right), std::min<LONG>(y + kTileSize, d.bottom)};
      if (tile.right <= tile.left || tile.bottom <= tile.top) continue;
      // A tile that was not drawn is passed over without a notification, so the background stays
      // visible there.
      if (!v.RenderTile(tile, pixels.data())) continue;
      const int tw = Width(tile), th = Height(tile);
      // The last argument tells wxImage that the pixels are not its own; otherwise it would free
      // the vector's memory. The rows must be packed to the tile's width, as wxImage knows no
      // padding.
      wxImage image(tw, th, pixels.data(), true);
      dc.DrawBitmap(wxBitmap(image), tile.left, tile.top);
      info.stage = XVPS_TILE;
      info.view = tile;
      info.image = v.ClientRectToImage(tile);
      v.Notify(XVN_PAINT, &info, 0);
    }
  }
  info.stage = XVPS_END;
  info.view = RECT{target.x, target.y, target.GetRight() + 1, target.GetBottom() + 1};
  info.image = v.ClientRectToImage(info.view);
  v.Notify(XVN_PAINT, &info, 0);
  if (!v.HasSource()) v.Notify(XVN_PAINTDONE, &info, 0);
}

void CXViewWnd::DrawBand(wxDC& dc) {
  if (!m_band) return;
  const wxRect r(wxPoint(std::min(g_gesture.anchor.x, g_gesture.last.x), std::min(g_gesture.anchor.y, g_gesture.last.y)),
                 wxPoint(std::max(g_gesture.anchor.x, g_gesture.last.x), std::max(g_gesture.anchor.y, g_gesture.last.y)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A solid white rectangle under black dashes keeps the band visible on both dark and light
  // pictures.
  dc.SetPen(*wxWHITE_PEN);
  dc.DrawRectangle(r);
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
  dc.DrawRectangle(r);
}

void CXViewWnd::Paint() {
  // The paint DC is created before any early return, because wxWidgets needs one in each paint
  // handler to validate the window.
  wxPaintDC paint(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // The bitmap must match the client size. A new one has undefined content, so it is marked for
  // drawing.
  if (!m_back.IsOk() || m_back.GetWidth() != size.x || m_back.GetHeight() != size.y) {
    m_back = wxBitmap(size.x, size.y, 24);
    m_backDirty = true;
  }
  if (m_backDirty) {
    // The memory DC lives only in this block, so the bitmap is deselected again before it is drawn
    // to the window.
    wxMemoryDC mem(m_back);
    DrawBackground(mem);
    if (m_view->HasImage()) RenderInto(mem, wxRect(0, 0, size.x, size.y));
    m_backDirty = false;
  }
  paint.DrawBitmap(m_back, 0, 0);
  // The band goes straight to the window and never into the back bitmap, so removing it needs only
  // a copy.
  DrawBand(paint);
}

void CXViewWnd::HostOverview(POINT client, bool cornerKind) {
  // A request from the corner box counts only while the box exists and both axes scroll; other
  // requests always open the overview.
  if (cornerKind && !(m_view->CornerBoxRecord() && m_view->ScrollNeed() == 3)) return;
  OpenOverview(this, client, cornerKind);
}

}  // namespace xv

// ---- exports ----------------------------------------------------------------------

HWND kxvCreateWindow(wxWindow* parent, int id, const RECT& rect, bool border) {
  // The window is always a child. Its parent deletes it, so the caller holds only the handle.
  if (!parent) return nullptr;
  auto* wnd = new xv::CXViewWnd(parent, id, rect, border);  // owned by its parent
  return wnd->GetSafeHwnd();
}

wxWindow* kxvWindow(HWND view) { return xv::ViewWindow(view); }

extern "C" int kxvAction(HWND view, int command, void* in, INT_PTR out) {
  xv::CXViewWnd* wnd = xv::ViewWindow(view);
  if (!wnd) return 0;
  // Answered here because the view knows only the stored value; the window turns "none chosen"
  // into the actual system colour.
  if (command == XVA_GETBKCOLOR) {
    if (!in) return 0;
    *static_cast<COLORREF*>(in) = wnd->ResolvedBackground();
    return 1;
  }
  // A destroy command only schedules the deletion, so the window object can still be used after
  // this call returns.
  const int result = wnd->View().Action(command, in, out);
  // The view does not call its host for these three commands, so the bars, the corner rectangle
  // and the picture are brought up to date here.
  if (command == XVA_SETSCROLLBARS || command == XVA_SETCORNERBOX || command == XVA_REMOVECORNERBOX) {
    wnd->HostBarsChanged();
    wnd->HostInvalidate(true);
  }
  return result;
}
