/*
 * Shows a thumbnail of the view's picture in a popup and turns mouse movement over it into
 * scrolling. Open renders the thumbnail, places the window and captures the mouse in the child.
 * The child passes moves to MouseMoved, which shifts the frame and scrolls the view, and passes
 * the button's release to LeftReleased, which posts WM_CLOSE. Closing runs through OnClose, where
 * `closing_` lets the work happen once.
 */
#include "CGlobalViewer.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>

#include "CViewerView.h"
#include "InviewLibrary.h"
#include "NavigatorGeometry.h"
#include "PictureRender.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

namespace inview {

namespace {
constexpr int kChildId = 6160;
}  // namespace

// The child that shows the thumbnail; it hands the mouse to the navigator.
class CPseudoView : public wxWindow {
 public:
  explicit CPseudoView(CGlobalViewer* owner)
      : wxWindow(owner, kChildId, wxDefaultPosition, owner->GetClientSize(), wxBORDER_NONE),
        owner_(owner) {
    // OnPaint clears the whole area itself, so no separate background erase is needed, which would
    // flicker while the frame follows the mouse.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPseudoView::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { owner_->MouseMoved(e.GetPosition()); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { owner_->LeftReleased(); });
    // wxWidgets expects a window that captures the mouse to handle the loss of it. It counts as a
    // release, since the real one might no longer arrive here.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { owner_->LeftReleased(); });
  }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const RECT t = owner_->ThumbRect();
    if (owner_->Thumbnail().IsOk()) dc.DrawBitmap(owner_->Thumbnail(), t.left, t.top);
    const RECT f = owner_->FrameRect();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(255, 255, 0), 1));  // two nested one-pixel frames
    dc.DrawRectangle(f.left, f.top, f.right - f.left, f.bottom - f.top);
    // The inner frame is inset by one pixel on each side and so is two smaller each way: 40 x 30
    // outside gives 38 x 28 inside.
    dc.DrawRectangle(f.left + 1, f.top + 1, f.right - f.left - 2, f.bottom - f.top - 2);
  }

  CGlobalViewer* owner_;
};

BEGIN_MESSAGE_MAP(CGlobalViewer, platform::ui::MessageTarget)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CGlobalViewer::CGlobalViewer(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, wxString(), wxPoint(0, 0),
              wxSize(NavigatorSize(wxGetDisplaySize().x).cx, NavigatorSize(wxGetDisplaySize().x).cy),
              wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_SIMPLE |
                  wxRESIZE_BORDER) {
  AttachWindow(this);
  platform::ui::MakePopupOfParent(this);
  child_ = new CPseudoView(this);  // a child window, owned by this frame
  Bind(wxEVT_ACTIVATE, &CGlobalViewer::OnActivateEvent, this);
  Bind(wxEVT_CLOSE_WINDOW, &CGlobalViewer::OnCloseEvent, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    if (child_) child_->SetSize(GetClientSize());
    e.Skip();
  });
}

CGlobalViewer::~CGlobalViewer() { InviewLibrary::Get().NavigatorClosed(this); }

CGlobalViewer* CGlobalViewer::Create(CViewerView* owner) {
  if (!owner) return nullptr;
  return new CGlobalViewer(wxGetTopLevelParent(owner));  // destroys itself when closed
}

// The view must not be null and must have a document, since both are used unchecked. The view
// stays in use until the navigator closes or ForgetView clears it.
void CGlobalViewer::Open(CViewerView* view, POINT at) {
  view_ = view;
  CViewerDoc* doc = view->GetDocument();
  const wxSize client = GetClientSize();
  const NavigatorThumb t = LayoutThumb(doc->m_nWidth, doc->m_nHeight, client.x, client.y);
  thumb_ = t.rect;
  // The old bitmap goes first, so when the lock or the rendering fails OnPaint finds none and
  // draws only the frame.
  thumbnail_ = wxBitmap();
  BYTE* bits = nullptr;
  if (doc->m_picture && buf32Lock(doc->m_picture.get(), BUF32_LOCK_READ, &bits)) {
    const RECT all{0, 0, thumb_.right - thumb_.left, thumb_.bottom - thumb_.top};
    std::vector<uint8_t> rgb =
        RenderZoomed(PictureBits{bits, doc->m_nWidth, doc->m_nHeight}, t.mode, t.factor, all);
    buf32Unlock(doc->m_picture.get());
    if (!rgb.empty()) {
      // wxImage takes ownership of this block and releases it with free(), so it has to come from
      // malloc.
      auto* data = static_cast<unsigned char*>(malloc(rgb.size()));
      if (data) {
        std::copy(rgb.begin(), rgb.end(), data);
        thumbnail_ = wxBitmap(wxImage(all.right, all.bottom, data));
      }
    }
  }
  const ViewLayout& l = view->GetLayout();
  const RECT pr = l.PicRect();
  frame_ = NavigatorFrame(thumb_, view->Displayed(), l.ScrollPos(),
                          SIZE{std::min<LONG>(pr.right - pr.left, l.DisplayedWidth()),
                               std::min<LONG>(pr.bottom - pr.top, l.DisplayedHeight())});
  openedAt_ = at;
  // On Wayland the navigator is a popup of the main window, which the
  // program knows only from the inside: it is kept within the window.
  const bool wayland = platform::ui::OnWayland();
  const wxRect screen =
      wayland ? wxRect(GetParent()->ClientToScreen(wxPoint(0, 0)), GetParent()->GetClientSize())
              : wxDisplay(wxDisplay::GetFromPoint(wxPoint(at.x, at.y)) == wxNOT_FOUND
                              ? 0u
                              : static_cast<unsigned>(wxDisplay::GetFromPoint(wxPoint(at.x, at.y))))
                    .GetGeometry();
  const wxSize outer = GetSize();
  const wxSize inner = GetClientSize();
  // Half the difference between outer and client size is taken as the border on each side: 210
  // outside and 200 inside give 5.
  const wxPoint origin((outer.x - inner.x) / 2, (outer.y - inner.y) / 2);
  // wxRect's right and bottom are inclusive while a RECT's are not, hence the + 1: x 0 and width
  // 1920 give GetRight() 1919 and a right edge of 1920.
  const NavigatorPlacement place =
      PlaceNavigator(at, frame_, SIZE{outer.x, outer.y}, SIZE{origin.x, origin.y},
                     RECT{screen.x, screen.y, screen.GetRight() + 1, screen.GetBottom() + 1});
  platform::ui::MoveOverParent(this, wxPoint(place.topLeft.x, place.topLeft.y));
  Show(true);
  Raise();
  Enable(true);
  child_->Show(true);
  child_->Refresh();
  child_->SetFocus();
  // With the capture, moves and the release arrive even when the pointer leaves the thumbnail. A
  // window that already has the capture must not take it again.
  if (!child_->HasCapture()) child_->CaptureMouse();
  // Wayland moves no pointer: it stays where it was, off the frame's middle
  // when the navigator had to move; and the popup's place is the
  // compositor's answer, which comes later, so the pointer's place in it is
  // reckoned from the place asked for.
  const bool warped = place.moved && !wayland;
  if (warped) child_->WarpPointer((frame_.left + frame_.right) / 2, (frame_.top + frame_.bottom) / 2);
  const wxPoint pointer = warped ? wxPoint(place.cursor.x, place.cursor.y) : wxPoint(at.x, at.y);
  // Kept in the child's client coordinates, like the positions MouseMoved receives; any other
  // origin would make the frame jump on the first move.
  last_ = wayland ? pointer - wxPoint(place.topLeft.x, place.topLeft.y) - origin : child_->ScreenToClient(pointer);
  child_->SetCursor(wxCursor(wxCURSOR_CROSS));  // the navigator's cursor
}

void CGlobalViewer::MouseMoved(wxPoint p) {
  if (closing_ || p == last_ || !view_) return;
  // The frame moves with the mouse and stays inside the thumbnail.
  LONG dx = p.x - last_.x, dy = p.y - last_.y;
  // The frame must not be larger than the thumbnail, or the clamp's bounds would cross. With a
  // thumbnail from 0 to 200 and a frame from 150 to 190, a move of 30 is cut to 10.
  dx = std::clamp<LONG>(dx, thumb_.left - frame_.left, thumb_.right - frame_.right);
  dy = std::clamp<LONG>(dy, thumb_.top - frame_.top, thumb_.bottom - frame_.bottom);
  frame_.left += dx;
  frame_.right += dx;
  frame_.top += dy;
  frame_.bottom += dy;
  child_->Refresh(false);
  const ViewLayout& l = view_->GetLayout();
  if (!l.WholeVisible()) {
    const RECT pr = l.PicRect();
    view_->ScrollTo(ScrollForFrame(frame_, thumb_, view_->Displayed(),
                                   SIZE{pr.right - pr.left, pr.bottom - pr.top}));
  }
  // The true pointer position is kept even when the move was cut, so a move back shifts the frame
  // at once.
  last_ = p;
}

// Posting lets the child's mouse handler return before the window is closed.
void CGlobalViewer::LeftReleased() { PostMessage(WM_CLOSE); }

void CGlobalViewer::OnActivateEvent(wxActivateEvent& event) {
  if (!event.GetActive()) PostMessage(WM_CLOSE);
  event.Skip();
}

void CGlobalViewer::OnCloseEvent(wxCloseEvent&) { OnClose(); }

void CGlobalViewer::OnClose() {
  if (closing_) return;
  // Set before anything else, because releasing the mouse and moving the pointer can cause further
  // events, which MouseMoved and OnClose then ignore.
  closing_ = true;
  if (child_ && child_->HasCapture()) child_->ReleaseMouse();
  // The opening point is in screen coordinates, and WarpPointer wants the view's own.
  if (view_) view_->WarpPointer(view_->ScreenToClient(wxPoint(openedAt_.x, openedAt_.y)).x,
                                view_->ScreenToClient(wxPoint(openedAt_.x, openedAt_.y)).y);
  // Destroy deletes a top-level window later, so the library is told now. The destructor reports
  // the same pointer again, and NavigatorClosed has to accept that.
  InviewLibrary::Get().NavigatorClosed(this);
  DestroyHandle();
  Destroy();
}

}  // namespace inview
