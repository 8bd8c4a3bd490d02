/*
 * Draws a position slider and turns mouse input into notifications, while CSliderModel keeps the
 * positions and the arithmetic of the drags. A press chooses the part, starts the drag in the
 * model and captures the mouse; moves feed the same drag, and a release or a lost capture ends it
 * in OnUp. m_dragging links these handlers and also sets the thumb's colour in OnPaint. The
 * setters here repaint the control, but a change made through Model() needs a Refresh by the
 * caller.
 */
#include "SliderCtrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "Skin.h"

namespace klcutcf::ui {

CuSlider::CuSlider(wxWindow* parent, int id, const wxPoint& at, const wxSize& size)
    : wxWindow(parent, id, at, size, wxCLIP_SIBLINGS | wxWANTS_CHARS) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The window already has its size before the size handler below is bound, so the model gets its
  // first geometry here.
  m_model.SetGeometry(size.x, kSliderThumbWidth, kSliderMarkerWidth, kSliderMarkerWidth);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    m_model.SetGeometry(e.GetSize().x, kSliderThumbWidth, kSliderMarkerWidth, kSliderMarkerWidth);
    Refresh();
  });
  Bind(wxEVT_LEFT_DOWN, &CuSlider::OnDown, this);
  Bind(wxEVT_MOTION, &CuSlider::OnMove, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnUp(); });
  // A capture taken away by the system ends the drag like a release, so the owner still gets its
  // kSliderDragEnd and m_dragging does not stay set.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { OnUp(); });
}

// The line between the marks above and the thumb below: 16 in a client area 40 high. Hit testing
// and painting both use it and have to agree.
int CuSlider::TrackTop() const { return GetClientSize().y / 2 - 4; }

void CuSlider::SetRange(int count, bool keep) {
  m_model.SetRange(count, keep);
  Refresh();
}

void CuSlider::SetPosClamped(int p) {
  if (m_model.SetPosClamped(p)) Refresh();
}

void CuSlider::ShowMarks(bool on) {
  m_marksVisible = on;
  Refresh();
}

void CuSlider::SetProgress(int percent) {
  m_model.SetProgress(percent);
  Refresh();
  // Paints at once instead of at the next turn of the event loop, so the fill advances even while
  // the caller is busy with its work.
  Update();
}

// Thumb and marks may share the same x; p.y against the track's top tells them apart. Spans
// include their left end and leave out the right one.
int CuSlider::HitTestPart(const wxPoint& p) const {
  const wxSize size = GetClientSize();
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return -1;
  const int top = TrackTop();
  const auto inside = [&](const SliderSpan& s) { return p.x >= s.left && p.x < s.right; };
  if (m_model.ThumbVisible() && p.y >= top && inside(m_model.Thumb())) return kSliderThumb;
  if (m_marksVisible && p.y < top && inside(m_model.MarkInSpan())) return kSliderMarkIn;
  if (m_marksVisible && p.y < top && inside(m_model.MarkOutSpan())) return kSliderMarkOut;
  return kSliderElsewhere;
}

void CuSlider::Send(int part, int code, int value) {
  if (m_notify) m_notify(part, code, value);
}

void CuSlider::OnDown(wxMouseEvent& e) {
  // With no positions or while disabled the press is passed on, and neither focus, capture nor
  // drag begins.
  if (m_model.Count() == 0 || !IsEnabled()) {
    e.Skip();
    return;
  }
  SetFocus();
  const int part = HitTestPart(e.GetPosition());
  const int x = e.GetX();
  if (part == kSliderThumb) {
    m_dragging = kSliderThumb;
    m_model.BeginThumbDrag(x, true);
    Send(kSliderThumb, kSliderDragStart, m_model.DragThumb(x));
  } else if (part == kSliderMarkIn || part == kSliderMarkOut) {
    m_dragging = part;
    const int which = part == kSliderMarkIn ? 1 : 2;
    m_model.BeginMarkDrag(which, x);
    // The value sent is read back from the model after the drag step, so the owner gets the mark's
    // position as the model holds it.
    m_model.DragMark(which, x);
    Send(part, kSliderDragStart, which == 1 ? m_model.MarkIn() : m_model.MarkOut());
  } else if (e.GetY() >= TrackTop()) {
    // A click on the track: the thumb's centre jumps there, then drags.
    m_dragging = kSliderThumb;
    m_model.BeginThumbDrag(x, false);
    Send(kSliderThumb, kSliderClick, m_model.DragThumb(x));
  } else {
    // A press above the track and beside the marks still captures the mouse, but with 0 here
    // OnMove ignores the moves and OnUp sends nothing.
    m_dragging = 0;
  }
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

void CuSlider::OnMove(wxMouseEvent& e) {
  if (!HasCapture() || !m_dragging) return;
  const int x = e.GetX();
  if (m_dragging == kSliderThumb) {
    Send(kSliderThumb, kSliderDragMove, m_model.DragThumb(x));
  } else {
    const int which = m_dragging == kSliderMarkIn ? 1 : 2;
    m_model.DragMark(which, x);
    Send(m_dragging, kSliderDragMove, which == 1 ? m_model.MarkIn() : m_model.MarkOut());
  }
  Refresh();
}

void CuSlider::OnUp() {
  if (HasCapture()) ReleaseMouse();
  const int part = m_dragging;
  // Cleared before Send, so an owner that calls back into the slider finds the drag over, and a
  // second OnUp for the same press sends nothing more.
  m_dragging = 0;
  if (part == kSliderThumb) {
    // The thumb settles on the position it reports.
    m_model.SetPos(m_model.GetPos(), true);
    Send(kSliderThumb, kSliderDragEnd, m_model.GetPos());
  } else if (part) {
    Send(part, kSliderDragEnd, part == kSliderMarkIn ? m_model.MarkIn() : m_model.MarkOut());
  }
  Refresh();
}

void CuSlider::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  // The track lies on the panel's own face.
  if (!TileSkin(dc, wxRect(size), SkinBitmap(kPanelTile))) {
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
  }
  const int top = TrackTop();
  const int mid = top + (size.y - top) / 2;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(IsEnabled() ? wxColour(110, 110, 122) : wxColour(70, 70, 78)));
  dc.DrawRoundedRectangle(4, mid - 3, std::max(0, size.x - 8), 6, 3);
  if (m_model.Progress() > 0) {
    dc.SetBrush(wxBrush(wxColour(230, 160, 40)));
    // The fill starts at 11 and ends at ProgressRight: a right end of 61 gives 50 pixels, one left
    // of 11 gives none.
    dc.DrawRectangle(11, mid - 3, std::max(0, m_model.ProgressRight() - 11), 6);
  }
  if (!m_model.ThumbVisible()) return;
  const SliderSpan& t = m_model.Thumb();
  dc.SetBrush(wxBrush(m_dragging == kSliderThumb ? wxColour(255, 255, 255) : wxColour(210, 214, 224)));
  dc.SetPen(wxPen(wxColour(20, 20, 24)));
  dc.DrawRoundedRectangle(t.left, top, t.right - t.left, size.y - top, 3);
  if (!m_marksVisible) return;
  dc.SetBrush(wxBrush(wxColour(60, 200, 90)));
  for (const SliderSpan* s : {&m_model.MarkInSpan(), &m_model.MarkOutSpan()})
    dc.DrawRectangle(s->left, 0, s->right - s->left, top);
}

}  // namespace klcutcf::ui
