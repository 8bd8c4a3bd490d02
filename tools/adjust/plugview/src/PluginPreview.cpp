/*
 * Shows a picture shrunk into a small window and turns mouse input into marks in picture pixels.
 * SetPicture stores the scaled bitmap with the scale and origin that place it, and ToWindow and
 * ToPicture convert through those same values. A press starts a drag, motion stretches it, and the
 * release hands onMark either a point or a box. OnPaint draws the picture, then the caller's
 * overlay, then the drag frame on top.
 */
#include "plugview/PluginPreview.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/image.h>

namespace {
// A press and release closer than this is a click, not a box.
constexpr int kClickSlack = 3;
}  // namespace

CPluginPreview::CPluginPreview(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_SUNKEN) {
  // wxAutoBufferedPaintDC in OnPaint requires this style, which also leaves clearing the
  // background to OnPaint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_CROSS));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLeftDown(e.GetPosition()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLeftUp(e.GetPosition()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (m_dragging && e.LeftIsDown()) {
      m_dragTo = e.GetPosition();
      Refresh();
    }
  });
}

CPluginPreview* CPluginPreview::ReplaceControl(wxWindow* dialog, int id) {
  wxWindow* place = dialog ? dialog->FindWindow(id) : nullptr;
  if (!place) return nullptr;
  auto* preview = new CPluginPreview(dialog, id, place->GetPosition(), place->GetSize());
  // The sizer slot passes to the new control before the old one is destroyed, so the layout keeps
  // its place.
  if (wxSizer* sizer = place->GetContainingSizer()) sizer->Replace(place, preview);
  place->Destroy();
  return preview;
}

void CPluginPreview::SetPicture(const uint8_t* pixels, int width, int height, int channels) {
  // Resetting first means refused input leaves no picture, and ToPicture then answers false.
  m_width = m_height = 0;
  m_bitmap = wxBitmap();
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3)) {
    Refresh();
    return;
  }
  wxImage image(width, height, false);
  unsigned char* out = image.GetData();
  const size_t count = size_t(width) * size_t(height);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) out[i * 3 + size_t(c)] = pixels[i * size_t(channels) + size_t(channels == 3 ? c : 0)];
  const wxSize box = GetClientSize();
  // The limit of 1.0 keeps small pictures from being enlarged. A 1600 x 800 picture in a 400 x 300
  // window gets min(1, 0.25, 0.375) = 0.25, is shown at 400 x 200 and starts at (0, 50).
  m_scale = std::min({1.0, double(std::max(box.x, 1)) / width, double(std::max(box.y, 1)) / height});
  const int shownW = std::max(1, int(width * m_scale)), shownH = std::max(1, int(height * m_scale));
  if (shownW != width || shownH != height) image.Rescale(shownW, shownH, wxIMAGE_QUALITY_BOX_AVERAGE);
  m_bitmap = wxBitmap(image);
  m_width = width;
  m_height = height;
  m_origin = wxPoint((box.x - shownW) / 2, (box.y - shownH) / 2);
  Refresh();
}

wxPoint CPluginPreview::ToWindow(double x, double y) const {
  return wxPoint(m_origin.x + int(x * m_scale), m_origin.y + int(y * m_scale));
}

bool CPluginPreview::ToPicture(const wxPoint& point, int* x, int* y) const {
  if (m_width <= 0 || m_scale <= 0) return false;
  const int px = int((point.x - m_origin.x) / m_scale), py = int((point.y - m_origin.y) / m_scale);
  if (point.x < m_origin.x || point.y < m_origin.y || px >= m_width || py >= m_height) return false;
  *x = px;
  *y = py;
  return true;
}

void CPluginPreview::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, m_origin);
  if (overlay) overlay(dc);
  if (m_dragging && m_dragFrom != m_dragTo) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(wxRect(m_dragFrom, m_dragTo));
  }
}

void CPluginPreview::OnLeftDown(const wxPoint& at) {
  m_dragging = true;
  m_dragFrom = m_dragTo = at;
  // With the mouse captured, a release outside the window still reaches OnLeftUp.
  if (!HasCapture()) CaptureMouse();
}

void CPluginPreview::OnLeftUp(const wxPoint& at) {
  if (HasCapture()) ReleaseMouse();
  if (!m_dragging) return;
  m_dragging = false;
  Refresh();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Both axes must stay under the slack: a move of 2 by 2 is a click, 3 by 0 a box.
  const bool click = std::abs(at.x - m_dragFrom.x) < kClickSlack && std::abs(at.y - m_dragFrom.y) < kClickSlack;
  if (click) {
    // A click is reported as a box with equal corners, which a dragged box never has because its
    // far edges are exclusive.
    if (ToPicture(at, &x0, &y0) && onMark) onMark(x0, y0, x0, y0);
    return;
  }
  // A box may start or end beside the picture: it is clipped to it.
  auto clipped = [this](wxPoint p, int* x, int* y) {
    p.x = std::clamp(p.x, m_origin.x, m_origin.x + int(m_width * m_scale) - 1);
    p.y = std::clamp(p.y, m_origin.y, m_origin.y + int(m_height * m_scale) - 1);
    return ToPicture(p, x, y);
  };
  if (clipped(m_dragFrom, &x0, &y0) && clipped(at, &x1, &y1) && onMark)
    onMark(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1);
}
