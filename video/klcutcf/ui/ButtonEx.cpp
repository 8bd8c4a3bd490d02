/*
 * Draws a push button from one of four state cells and turns mouse input into wxEVT_BUTTON events.
 * The mouse handlers set the pressed and hot flags, Cell() maps the flags to a cell, and OnPaint
 * shows that cell from the composed face or, without one, in plain colours. The face is composed
 * for four states at once, over the parent's background, and again when the button's rectangle has
 * changed. A plain button clicks on release; a repeating one clicks at the press and on timer
 * ticks.
 */
#include "ButtonEx.h"

#include <wx/dcbuffer.h>

#include "Skin.h"
#include "klcutcf/SkinDraw.h"
#include "klcutcf/SkinState.h"

namespace klcutcf::ui {

CuButtonEx::CuButtonEx(wxWindow* parent, int id, const wxString& caption, const wxPoint& at, const wxSize& size,
                       bool elliptic, bool checkStyle, int repeatMs)
    : wxControl(parent, id, at, size, wxBORDER_NONE | wxWANTS_CHARS),
      m_elliptic(elliptic),
      m_checkStyle(checkStyle),
      m_repeatMs(repeatMs),
      m_repeat(this) {
  SetLabel(caption);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_LEFT_DOWN, &CuButtonEx::OnDown, this);
  // The second press of a quick pair arrives as a double click instead of a button-down, so
  // without this binding it would be lost.
  Bind(wxEVT_LEFT_DCLICK, &CuButtonEx::OnDown, this);
  Bind(wxEVT_LEFT_UP, &CuButtonEx::OnUp, this);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    const bool hot = Hits(e.GetPosition());
    if (hot != m_hot) {
      m_hot = hot;
      Refresh();
    }
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    m_hot = false;
    Refresh();
  });
  // Once the capture is lost the release may go elsewhere, so the press ends here without a click
  // and the repeat timer stops.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_pressed = false;
    m_repeat.Stop();
    Refresh();
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (m_pressed && IsEnabled()) Click();
  });
}

// A checked button and a held one ask for the same cell, so a check button stays down after its
// release.
int CuButtonEx::Cell() const { return ChooseButtonCell(IsEnabled(), m_checked || m_pressed, false, false, m_hot); }

bool CuButtonEx::Hits(const wxPoint& p) const {
  const wxSize size = GetClientSize();
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return false;
  return !m_elliptic || InEllipse(size.x, size.y, p.x, p.y);
}

bool CuButtonEx::Enable(bool enable) {
  // Disabling in the middle of a press forgets it: the later release finds m_pressed false and
  // sends no click, and the mouse is given back.
  if (!enable) {
    m_pressed = false;
    m_hot = false;
    m_repeat.Stop();
    if (HasCapture()) ReleaseMouse();
  }
  const bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

void CuButtonEx::SetFace(const ButtonFace& face) {
  m_faceDef = face;
  m_faceStale = true;
  ComposeFace();
  Refresh();
}

void CuButtonEx::ComposeFace() {
  // Marked as done before anything can fail, and the place is recorded too. A face that cannot be
  // loaded is thus not tried again on each paint, only after a move, a resize or a new SetFace.
  m_faceStale = false;
  m_composedAt = GetRect();
  m_face = wxBitmap();
  const wxSize size = GetClientSize();
  const wxBitmap strip = SkinBitmap(m_faceDef.faceId);
  if (!strip.IsOk() || size.x <= 0 || size.y <= 0) return;
  wxImage face = strip.ConvertToImage();
  const wxBitmap maskBitmap = m_faceDef.maskId ? SkinBitmap(m_faceDef.maskId) : wxBitmap();
  wxImage mask = maskBitmap.IsOk() ? maskBitmap.ConvertToImage() : wxImage();
  if (m_faceDef.sliceW > 0 && m_faceDef.sliceH > 0) {
    // Each state cell of the face and of its mask stretched to the button.
    const int cw = m_faceDef.sliceW, ch = m_faceDef.sliceH;
    if (face.GetWidth() < m_faceDef.cellX + cw || face.GetHeight() < 4 * ch) return;
    // A mask too small for the four cells is left out as a whole, and the face is then merged
    // without one.
    const bool masked = mask.IsOk() && mask.GetWidth() >= m_faceDef.cellX + cw && mask.GetHeight() >= 4 * ch;
    wxImage stretched(size.x, 4 * size.y), stretchedMask(size.x, 4 * size.y);
    const std::vector<SliceBlit> blits = NineSliceBlits(cw, ch, size.x, size.y);
    for (int cell = 0; cell < 4; ++cell)
      for (const SliceBlit& b : blits) {
        // Cells keep their order but change height: with ch 10 and a button 30 high, cell 2 is
        // read from row 20 and written from row 60.
        const int sx = m_faceDef.cellX + b.src.x, sy = cell * ch + b.src.y, dy = cell * size.y + b.dst.y;
        stretched.Paste(face.GetSubImage(wxRect(sx, sy, b.src.width, b.src.height)), b.dst.x, dy);
        if (masked) stretchedMask.Paste(mask.GetSubImage(wxRect(sx, sy, b.src.width, b.src.height)), b.dst.x, dy);
      }
    face = stretched;
    mask = masked ? stretchedMask : wxImage();
  } else if (face.GetWidth() < m_faceDef.cellX + size.x || face.GetHeight() < 4 * size.y) {
    return;
  }
  // The stretched image already starts at column 0, because cellX was used when its pieces were
  // cut out.
  const int cellX = m_faceDef.sliceW > 0 ? 0 : m_faceDef.cellX;
  const wxImage under = ParentBackgroundUnder(this);
  wxImage cells(size.x, 4 * size.y);
  for (int cell = 0; cell < 4; ++cell) {
    // The background goes in first, so that the masked face merged next has something to show
    // through.
    MergeBlock(cells, 0, cell * size.y, under, 0, 0, size.x, size.y, wxImage());
    MergeBlock(cells, 0, cell * size.y, face, cellX, cell * size.y, size.x, size.y, mask);
  }
  m_face = wxBitmap(cells);
}

wxBitmap CuButtonEx::FaceCell() {
  // What lies under the button changes with its place and size.
  if (m_faceStale || (m_faceDef.faceId && GetRect() != m_composedAt)) ComposeFace();
  const wxSize size = GetClientSize();
  if (!m_face.IsOk() || m_face.GetHeight() < 4 * size.y || m_face.GetWidth() < size.x) return wxBitmap();
  return m_face.GetSubBitmap(wxRect(0, Cell() * size.y, size.x, size.y));
}

void CuButtonEx::SetValue(bool checked) {
  m_checked = checked;
  Refresh();
}

void CuButtonEx::Click() {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

void CuButtonEx::OnDown(wxMouseEvent& e) {
  if (!IsEnabled() || !Hits(e.GetPosition())) return;
  m_pressed = true;
  // With the mouse captured, the release reaches OnUp even when the pointer has left the button.
  if (!HasCapture()) CaptureMouse();
  Refresh();
  if (m_repeatMs > 0) {
    // A repeating button acts at the press and then on every tick.
    Click();
    m_repeat.Start(m_repeatMs);
  }
}

void CuButtonEx::OnUp(wxMouseEvent& e) {
  if (HasCapture()) ReleaseMouse();
  const bool was = m_pressed;
  m_pressed = false;
  m_repeat.Stop();
  Refresh();
  // A click needs a press that began on this button and a release still over it. A repeating
  // button has already clicked at the press.
  if (!was || m_repeatMs > 0 || !Hits(e.GetPosition())) return;
  // Toggled before the event goes out, so a handler that calls GetValue() sees the new state.
  if (m_checkStyle) m_checked = !m_checked;
  Click();
}

void CuButtonEx::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (const wxBitmap cell = FaceCell(); cell.IsOk()) {
    dc.DrawBitmap(cell, 0, 0);
    if (m_faceDef.sliceW > 0) {
      // OK and Cancel carry their caption on the face.
      dc.SetTextForeground(*wxBLACK);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.SetFont(GetFont());
      dc.DrawLabel(GetLabel(), wxRect(size), wxALIGN_CENTER);
    }
    return;
  }
  // Neither the ellipse nor the rounded rectangle fills the corners, so the panel's tile, or else
  // the parent's colour, is laid down first.
  if (!TileSkin(dc, wxRect(size), SkinBitmap(kPanelTile))) {
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
  }
  // One colour set per state cell.
  static const wxColour kFace[] = {wxColour(74, 78, 92), wxColour(40, 120, 200), wxColour(52, 54, 62),
                                   wxColour(98, 104, 124)};
  static const wxColour kInk[] = {wxColour(235, 235, 240), *wxWHITE, wxColour(120, 120, 128), *wxWHITE};
  const int cell = Cell();
  dc.SetPen(wxPen(cell == kCellDisabled ? wxColour(64, 66, 74) : wxColour(140, 146, 164)));
  dc.SetBrush(wxBrush(kFace[cell]));
  const wxRect face(0, 0, size.x, size.y);
  if (m_elliptic)
    dc.DrawEllipse(face);
  else
    dc.DrawRoundedRectangle(face, 4);
  dc.SetTextForeground(kInk[cell]);
  dc.SetFont(GetFont());
  dc.DrawLabel(GetLabel(), face, wxALIGN_CENTER);
}

}  // namespace klcutcf::ui
