/*
 * Shows a before and an after picture side by side, keeps their zoom and scroll equal, and adds a
 * bar of zoom buttons. A zoom or scroll notice from either view arrives in Notify and goes on to
 * Follow, which copies the state to the other view. Pictures come in through Set, or through
 * SetAfterSource when the after view fetches its pixels on demand, and both end in ShowRecord. The
 * bar keeps a plain pointer to the view, so the view must exist whenever a button can be pressed.
 */
#include "KpView.h"

#include <wx/button.h>
#include <wx/tglbtn.h>

#include "k32Base/k32Base.h"

namespace dualview {
namespace {

constexpr int kGap = 4;
constexpr int kBarHeight = 30;
constexpr int kBeforeId = 1;
constexpr int kAfterId = 2;
constexpr int kZoomOutId = 10;
constexpr int kZoomInId = 11;
constexpr int kFitId = 12;
constexpr int kEyeDropId = 13;

// The view's type code of a buffer.
int ViewType(const KPVIEWIMAGE& r) {
  int bpp = 0;
  if (!buf32GetWHU(static_cast<HBUF32>(r.buffer), nullptr, nullptr, &bpp)) return 0;
  switch (bpp) {
    case 6: return 8192;
    case 1: return r.palette ? 4 : 32;
    default: return 2;
  }
}

}  // namespace

CKpView::CKpView(wxWindow* parent, int id, const wxRect& rect, DWORD)
    : wxPanel(parent, id, rect.GetPosition(), rect.GetSize()) {
  // A width of 404 gives views from 0 to 200 and from 204 to 404.
  const int half = (rect.width - kGap) / 2;
  m_before = kxvCreateWindow(this, kBeforeId, RECT{0, 0, half, rect.height}, true);
  m_after = kxvCreateWindow(this, kAfterId, RECT{half + kGap, 0, rect.width, rect.height}, true);
  for (HWND v : {m_before, m_after}) {
    // The low bit of the user value tells the after view from the before view.
    const INT_PTR user = reinterpret_cast<INT_PTR>(this) | (v == m_after ? 1 : 0);
    _XVCallbacks cb{sizeof(_XVCallbacks), user, &CKpView::Notify, nullptr, nullptr};
    kxvAction(v, XVA_SETCALLBACKS, &cb, 0);
    kxvAction(v, XVA_SETMODE, nullptr, XVMODE_PAN);
    kxvAction(v, XVA_REMOVECORNERBOX, nullptr, 0);
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
    const wxSize s = GetClientSize();
    // With an odd width the after view takes the spare pixel: 405 splits into 200, the gap of 4,
    // and 201.
    const int w = (s.x - kGap) / 2;
    if (wxWindow* b = kxvWindow(m_before)) b->SetSize(0, 0, w, s.y);
    if (wxWindow* a = kxvWindow(m_after)) a->SetSize(w + kGap, 0, s.x - w - kGap, s.y);
  });
}

int CKpView::Notify(INT_PTR user, int code, void*, INT_PTR) {
  // Object alignment leaves the low bit of the address free for the tag, which must be cleared
  // before the pointer is used.
  auto* self = reinterpret_cast<CKpView*>(user & ~static_cast<INT_PTR>(1));
  if (code == XVN_ZOOM || code == XVN_SCROLL) self->Follow((user & 1) ? self->m_after : self->m_before);
  return 0;
}

void CKpView::Follow(HWND from) {
  // Setting the zoom or scroll of the other view can raise a notice of its own; the flag stops the
  // two views from calling each other without end.
  if (m_following) return;
  m_following = true;
  HWND to = from == m_before ? m_after : m_before;
  const int zoom = kxvAction(from, XVA_GETZOOM, nullptr, 0);
  if (kxvAction(to, XVA_GETZOOM, nullptr, 0) != zoom) kxvAction(to, XVA_SETZOOM, nullptr, zoom);
  int32_t pos[2] = {};
  kxvAction(from, XVA_GETSCROLLPOS, pos, 0);
  // The scroll position is copied after the zoom, so it is the last word on where the picture
  // stands.
  kxvAction(to, XVA_SETSCROLLPOS, pos, 0);
  m_following = false;
}

void CKpView::ShowRecord(HWND view, const KPVIEWIMAGE& record, bool& first) {
  int w = 0, h = 0;
  if (!record.buffer || !buf32GetWHU(static_cast<HBUF32>(record.buffer), &w, &h, nullptr)) {
    // A missing or unreadable buffer empties the view and leaves `first` set, so the next real
    // picture is still fitted.
    _XVImageInfo none{sizeof(_XVImageInfo), 0, 0, 0, nullptr, nullptr, {}};
    kxvAction(view, XVA_SETIMAGE, &none, 0);
    return;
  }
  const int type = ViewType(record);
  if (type == 8192) kxvAction(view, XVA_ENABLECACHE, nullptr, 1);
  _XVImageInfo info{sizeof(_XVImageInfo), w, h, type, record.buffer, record.palette, {}};
  // Only the first picture is fitted to the view; later ones, such as each new effect result, come
  // without another fit.
  kxvAction(view, XVA_SETIMAGE, &info, first ? 0 : 1);
  if (first) {
    kxvAction(view, XVA_FIT, nullptr, 0);
    first = false;
  }
}

bool CKpView::Set(int selector, const KPVIEWIMAGE* records) {
  if (!records) return false;
  if (selector & KPVIEW_SET_BEFORE) ShowRecord(m_before, records[0], m_firstBefore);
  // With the after selector alone, `records` points at the after record itself; with both, it is
  // the second of two.
  if (selector & KPVIEW_SET_AFTER) ShowRecord(m_after, selector == KPVIEW_SET_AFTER ? records[0] : records[1], m_firstAfter);
  if (wxWindow* w = kxvWindow(m_after)) w->Refresh(false);
  return true;
}

void CKpView::SetAfterSource(XVSourceProc source, const KPVIEWIMAGE& like) {
  _XVSourceCallbacks cb{sizeof(_XVSourceCallbacks), reinterpret_cast<INT_PTR>(this) | 1, &CKpView::Notify,
                        nullptr, nullptr, source};
  // The source is installed before the record, which only lends the view its size, type and
  // palette. The low bit marks the after view for Notify, as in the constructor.
  kxvAction(m_after, XVA_SETSOURCE, &cb, 0);
  ShowRecord(m_after, like, m_firstAfter);
}

int CKpView::Action(int id, WPARAM wParam, LPARAM lParam) {
  switch (id) {
    case KPVIEW_GETVIEW:
      // A dialog that draws over a view or follows its mouse takes its handle.
      if (!lParam) return 0;
      *reinterpret_cast<HWND*>(lParam) = wParam == 1 ? m_after : m_before;
      return 1;
    case KPVIEW_REDRAW:
      for (HWND v : {m_before, m_after})
        if (wxWindow* w = kxvWindow(v)) w->Update();
      return 1;
    case KPVIEW_INVALIDATE:
      for (HWND v : {m_before, m_after}) {
        // Rendering under way is stopped first, so the repaint starts from the new state.
        kxvAction(v, XVA_CANCELRENDER, nullptr, 0);
        if (wxWindow* w = kxvWindow(v)) w->Refresh(false);
      }
      return 1;
    case KPVIEW_SHOW:
      Show(wParam != 0);
      return 1;
    case KPVIEW_COLORINFO:
    case KPVIEW_COLORINFO_RESIZED:
      m_colorInfo = wParam != 0;
      return 1;
    case XVA_ZOOMIN:
    case XVA_ZOOMOUT:
    case XVA_FIT:
      kxvAction(m_after, id, nullptr, 0);
      // The before view is brought along here even if the after view sent no notice.
      Follow(m_after);
      return 1;
    default:
      return 0;
  }
}

CKpCmdBar::CKpCmdBar(wxWindow* parent, CKpView* view, const wxPoint& at, int width)
    : wxPanel(parent, wxID_ANY, at, wxSize(width, kBarHeight)), m_view(view) {
  int x = 0;
  for (auto [id, label] : {std::pair{kZoomOutId, "-"}, std::pair{kZoomInId, "+"}, std::pair{kFitId, "Fit"}}) {
    auto* b = new wxButton(this, id, label, wxPoint(x, 0), wxSize(56, kBarHeight));
    x += 60;
    const int action = id == kZoomOutId ? XVA_ZOOMOUT : id == kZoomInId ? XVA_ZOOMIN : XVA_FIT;
    b->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { m_view->Action(action, 0, 0); });
  }
  // Three buttons at steps of 60 put this one at 180. It stays hidden until KPBAR_EYEDROP_BUTTON
  // shows it.
  m_eyeDrop = new wxToggleButton(this, kEyeDropId, "Pick", wxPoint(x, 0), wxSize(60, kBarHeight));
  m_eyeDrop->Hide();
}

int CKpCmdBar::Action(int id, WPARAM wParam, LPARAM lParam) {
  switch (id) {
    case KPBAR_EYEDROP_BUTTON:
      m_eyeDrop->Show(wParam != 0);
      static_cast<wxToggleButton*>(m_eyeDrop)->SetValue(lParam != 0);
      return 1;
    case KPBAR_EYEDROP:
      m_eyeDrop->Enable(wParam != 0);
      return 1;
    case KPBAR_SHOW:
      Show(wParam != 0);
      return 1;
    case KPBAR_WINDOW:
      return 1;
    default:
      return 0;
  }
}

}  // namespace dualview
