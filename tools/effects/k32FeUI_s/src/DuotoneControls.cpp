/*
 * Draws and drives three controls for choosing two tint colours and a tonal range. The popup shows
 * a field of colours and reports the one under the cursor through a callback, the well paints a
 * colour it fetches on demand, and the ramp renders a one-row strip through the effect and carries
 * two draggable markers. None of them changes the options itself: they report through callbacks,
 * and the owner updates its block and asks for a new picture.
 */
#include "k32FeUI_s/DuotoneControls.h"

#include <algorithm>
#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "EffectControls.h"

namespace k32feui {

namespace {

// The packed colour has red in its lowest byte. The grey weights add up to 1000, so the result
// stays within 0 to 255; pure red becomes 76245 / 1000 = 76.
wxColour ToColour(uint32_t c, bool grey) {
  int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
  if (grey) r = g = b = (299 * r + 587 * g + 114 * b) / 1000;
  return wxColour(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
}

}  // namespace

// ---- colour field ----

CColourFieldPopup::CColourFieldPopup(wxWindow* owner, int slot, uint32_t start, bool colour, Report report)
    : wxPopupTransientWindow(owner, wxBORDER_SIMPLE), m_slot(slot), m_start(start), m_report(std::move(report)) {
  SetClientSize(200, 100);
  const wxSize size = GetClientSize();
  m_pixels = ColorFieldPixels(size.x, size.y, colour);
  m_width = size.x;
  if (!m_pixels.empty()) {
    wxImage image(size.x, size.y);
    // The copy relies on the pixels being three bytes each, in the row order that wxImage uses.
    std::memcpy(image.GetData(), m_pixels.data(), m_pixels.size());
    m_bitmap = wxBitmap(image);
  }
  SetCursor(wxCursor(wxCURSOR_CROSS));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0);
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    uint32_t c = 0;
    if (!ColourAt(e.GetPosition(), c)) return;
    // Remembered so that closing without a pick knows there is a tried colour to undo.
    m_moved = true;
    m_report(DUO_MSG_HOVER, m_slot, c);
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    uint32_t c = 0;
    if (ColourAt(e.GetPosition(), c)) {
      m_picked = true;
      m_report(DUO_MSG_PICK, m_slot, c);
    }
    DismissAndNotify();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) DismissAndNotify();
    else e.Skip();
  });
}

bool CColourFieldPopup::ColourAt(const wxPoint& p, uint32_t& colour) const {
  const wxSize size = GetClientSize();
  if (m_pixels.empty() || !wxRect(size).Contains(p) || p.x >= m_width) return false;
  // Rows follow each other without padding: at width 200 the point (10, 2) starts at byte (2 * 200
  // + 10) * 3 = 1230.
  const uint8_t* px = m_pixels.data() + (size_t(p.y) * size_t(m_width) + size_t(p.x)) * 3;
  colour = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
  return true;
}

void CColourFieldPopup::OnDismiss() {
  // A hover has already changed the owner's colour, so leaving without a pick reports the starting
  // colour once more. This must precede the closing report, after which the owner forgets the
  // popup.
  if (m_moved && !m_picked) m_report(DUO_MSG_HOVER, m_slot, m_start);
  m_report(0, m_slot, 0);  // closed
  // Destruction is deferred because the popup's own event handler is still on the call stack.
  CallAfter([this] { Destroy(); });
}

// ---- colour well ----

CColourWell::CColourWell(wxWindow* parent, int id, const wxRect& rect, std::function<uint32_t()> colour, bool grey)
    : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE), m_colour(std::move(colour)),
      m_grey(grey) {
  // The buffered paint DC needs this background style; the paint handler then has to fill the
  // whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
}

// Shows a given colour in place of the owner's until Follow is called.
void CColourWell::ShowColour(uint32_t c) {
  m_shown = c;
  m_override = true;
  Refresh();
}

void CColourWell::Follow() {
  m_override = false;
  Refresh();
}

void CColourWell::Paint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize s = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  Draw3DFrame(dc, wxRect(s), true);
  dc.SetPen(*wxBLACK_PEN);
  // The owner's colour is fetched at each paint, so after a change a Refresh is enough.
  dc.SetBrush(wxBrush(ToColour(m_override ? m_shown : m_colour(), m_grey)));
  dc.DrawRectangle(5, 5, std::max(1, s.x - 25), std::max(1, s.y - 10));
  const int middle = s.y / 2 - 1, right = s.x - 5;
  // The arrow is four lines, 7, 5, 3 and 1 pixels wide, each starting one pixel further in.
  for (int k = 0; k < 4; ++k) {
    const int width = 7 - 2 * k;
    dc.DrawLine(right - 7 + k, middle + k, right - 7 + k + width, middle + k);
  }
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(s.x - 15, 5, s.x - 15, s.y - 5);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(s.x - 14, 5, s.x - 14, s.y - 5);
}

// ---- tint ramp ----

CTintRamp::CTintRamp(wxWindow* parent, const wxRect& gradient, int channels)
    : wxWindow(parent, wxID_ANY, wxPoint(gradient.x - 7, gradient.y), wxSize(gradient.width + 14, gradient.height + 8),
               wxBORDER_NONE),
      m_width(gradient.width), m_height(gradient.height), m_channels(channels == 3 ? 3 : 1) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnDown(e.GetPosition()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMove(e.GetPosition()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnUp(); });
  // The system can take the capture away during a drag; without this handler the marker would stay
  // in drag mode.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_markers.EndDrag(); });
  // The window is 7 pixels wider than the gradient on each side, which leaves room for a marker at
  // either end.
  m_markers.SetGradient(7, 7 + m_width);
  const std::vector<uint8_t> row = DuotoneRampRow(m_width, m_channels);
  if (row.empty() || !buf32Alloc(&m_ramp, 8 * m_channels, m_width, 1, 0, nullptr) ||
      !buf32MergeMem(m_ramp, 0, 0, row.data(), m_width, 1)) {
    if (m_ramp) buf32Free(m_ramp);
    // A null ramp marks the failure, and Render then does nothing.
    m_ramp = nullptr;
  }
}

CTintRamp::~CTintRamp() {
  if (m_ramp) buf32Free(m_ramp);
  if (m_result) buf32Free(m_result);
}

void CTintRamp::Render(const DuotoneOptions& block) {
  if (!m_ramp) return;
  // The effect call takes a writable block, so it gets a copy and the caller's stays constant.
  DuotoneOptions copy = block;
  void* result = nullptr;
  if (!k32FeAction(34, K32FE_PARAM_RAMP, &copy, m_channels == 3 ? 2 : 32, m_ramp, nullptr, &result, nullptr) ||
      !result)
    return;  // the ramp keeps its previous picture
  // The old result is freed only once a new one exists, so a failed render leaves the last picture
  // on show.
  if (m_result) buf32Free(m_result);
  m_result = static_cast<HBUF32>(result);
  m_bitmap = BufferBitmap(m_result);
  ++m_renders;
  Refresh(false);
}

void CTintRamp::Paint() {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  const wxRect g(7, 0, m_width, m_height);
  // The strip is one row high and is repeated down the height of the gradient.
  if (m_bitmap.IsOk())
    for (int y = g.y; y < g.GetBottom() + 1; ++y) dc.DrawBitmap(m_bitmap, g.x, y);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(g);
  const int top = g.GetBottom() + 1, bottom = top + 7;
  const wxPoint left[3] = {{m_markers.Edge1(), top}, {m_markers.Edge1(), bottom}, {m_markers.Edge1() - 7, bottom}};
  const wxPoint right[3] = {{m_markers.Edge2(), top}, {m_markers.Edge2(), bottom}, {m_markers.Edge2() + 7, bottom}};
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.DrawPolygon(3, left);
  dc.DrawPolygon(3, right);
}

void CTintRamp::OnDown(const wxPoint& p) {
  // Only the band below the gradient starts a drag, and the owner can forbid it through canDrag.
  if ((canDrag && !canDrag()) || p.y < m_height) return;
  if (m_markers.BeginDrag(p.x)) CaptureMouse();
}

void CTintRamp::OnMove(const wxPoint& p) {
  if (!m_markers.Dragging()) return;
  // The owner hears of the movement before the new levels arrive, even if this step leaves them
  // unchanged.
  if (onDragMove) onDragMove();
  int level1 = 0, level2 = 0;
  if (!m_markers.DragTo(p.x, level1, level2)) return;
  Refresh(false);
  if (onLevels) onLevels(level1, level2);
}

void CTintRamp::OnUp() {
  m_markers.EndDrag();
  // A button release can arrive without a drag, and releasing a capture that is not held is an
  // error in wxWidgets.
  if (HasCapture()) ReleaseMouse();
}

// Plays a whole drag through the mouse handlers in four steps. With dx 10 the offsets are 2, 5, 7
// and 10, so the last step lands on the full distance.
void CTintRamp::DragMarker(int which, int dx) {
  const int y = m_height + 3;
  const int x = which == 1 ? m_markers.Edge1() - 3 : m_markers.Edge2() + 3;
  OnDown(wxPoint(x, y));
  for (int k = 1; k <= 4; ++k) OnMove(wxPoint(x + dx * k / 4, y));
  OnUp();
}

}  // namespace k32feui
