/*
 * Shows a balloon-shaped tip beside the cursor after the mouse has rested on a registered control.
 * CBalloonToolTip keeps the texts and one delay timer shared by its controls; when the timer
 * fires, ShowFor hands the text to a single CBalloonWindow. That window gets its layout from
 * LayOutBalloon and uses it both to cut its shape and to paint, so the two must stay in step.
 */
#include "BalloonTip.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/region.h>

namespace klcutcf::ui {

namespace {
constexpr int kDelayMs = 700;
const wxColour kBody(0xFF, 0xFF, 0xE1);  // pale yellow
const wxColour kShadow(0x7F, 0x7F, 0x7F);

// The offset moves the body alone; the pointer stays at the layout's own coordinates.
wxRegion BodyRegion(const BalloonLayout& b, int dx, int dy, bool withPointer) {
  wxRegion region;
  const int w = b.bodyRight - b.bodyLeft;
  const int h = b.bodyBottom - b.bodyTop;
  // A rounded rectangle with 7 x 7 corners, as rows of spans.
  for (int y = 0; y < h; ++y) {
    // Rows 0, 1 and 2 are inset by 3, 2 and 1 pixels, and the last three mirror them: with h = 20,
    // row 17 gets 1 and row 19 gets 3.
    int inset = 0;
    if (y < 3) inset = 3 - y;
    if (y >= h - 3) inset = y - (h - 4);
    region.Union(b.bodyLeft + dx + inset, b.bodyTop + dy + y, std::max(0, w - 2 * inset), 1);
  }
  if (withPointer) {
    const wxPoint tri[] = {{b.baseX1, b.baseY}, {b.tipX, b.tipY}, {b.baseX2, b.baseY}};
    region.Union(wxRegion(3, tri));
  }
  return region;
}
}  // namespace

// wxFRAME_SHAPED is needed for SetShape, and the paint background style for the buffered DC in
// OnPaint.
CBalloonWindow::CBalloonWindow(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_NONE | wxFRAME_SHAPED) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(parent->GetFont().Smaller());
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
}

void CBalloonWindow::ShowText(const wxString& text, const wxPoint& cursor) {
  m_text = text;
  if (text.empty()) {
    Hide();
    return;
  }
  // GetFromPoint gives -1 for a point on no display; the first display is used then. The layout
  // works relative to this area, so its origin is added back in SetSize.
  const wxRect area = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromPoint(cursor)))).GetClientArea();
  wxClientDC measure(this);
  measure.SetFont(GetFont());
  const wxSize textSize = measure.GetMultiLineTextExtent(text);
  m_layout = LayOutBalloon(cursor.x - area.x, cursor.y - area.y, textSize.x, textSize.y, area.width, area.height);
  SetSize(area.x + m_layout.x, area.y + m_layout.y, m_layout.width, m_layout.height);
  // The shape is the balloon plus its body shifted by 2 pixels, which leaves a strip for the
  // shadow.
  wxRegion shape = BodyRegion(m_layout, 0, 0, true);
  shape.Union(BodyRegion(m_layout, 2, 2, false));
  SetShape(shape);
  Show();
  Refresh();
}

void CBalloonWindow::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  // The shadow colour fills everything first; once the balloon is drawn over it, only the shifted
  // strip still shows it.
  dc.SetBackground(wxBrush(kShadow));
  dc.Clear();
  const BalloonLayout& b = m_layout;
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(kBody));
  const wxRect body(b.bodyLeft, b.bodyTop, b.bodyRight - b.bodyLeft, b.bodyBottom - b.bodyTop);
  dc.DrawRoundedRectangle(body, 3.5);
  const wxPoint tri[] = {{b.baseX1, b.baseY}, {b.tipX, b.tipY}, {b.baseX2, b.baseY}};
  // Filled without a pen so that no line separates pointer and body; only the two sloping sides
  // are then outlined.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawPolygon(3, tri);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(tri[0], tri[1]);
  dc.DrawLine(tri[1], tri[2]);
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(GetFont());
  dc.DrawLabel(m_text, wxRect(body).Deflate(7), wxALIGN_CENTER);
}

CBalloonToolTip::CBalloonToolTip(wxWindow* owner) : m_owner(owner), m_delay(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (m_waiting) ShowFor(m_waiting, wxGetMousePosition());
  });
}

CBalloonToolTip::~CBalloonToolTip() { m_delay.Stop(); }

void CBalloonToolTip::Add(wxWindow* control, const wxString& text) {
  // A control added again just gets its new text, since a second set of handlers would run
  // everything twice.
  const bool known = m_texts.count(control) != 0;
  m_texts[control] = text;
  if (known) return;
  control->Bind(wxEVT_ENTER_WINDOW, [this, control](wxMouseEvent& e) {
    m_waiting = control;
    m_delay.StartOnce(kDelayMs);
    // Skipping passes the event on, so the control still reacts to the mouse and keys as usual.
    e.Skip();
  });
  control->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    Hide();
    e.Skip();
  });
  const auto hide = [this](wxMouseEvent& e) {
    Hide();
    e.Skip();
  };
  control->Bind(wxEVT_LEFT_DOWN, hide);
  control->Bind(wxEVT_LEFT_UP, hide);
  control->Bind(wxEVT_RIGHT_DOWN, hide);
  control->Bind(wxEVT_RIGHT_UP, hide);
  control->Bind(wxEVT_MIDDLE_DOWN, hide);
  control->Bind(wxEVT_MIDDLE_UP, hide);
  control->Bind(wxEVT_MOUSEWHEEL, hide);
  control->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    Hide();
    e.Skip();
  });
  // The map is keyed by window pointer, so the entry has to go with the window.
  control->Bind(wxEVT_DESTROY, [this, control](wxWindowDestroyEvent& e) {
    Remove(control);
    e.Skip();
  });
}

void CBalloonToolTip::Remove(wxWindow* control) {
  m_texts.erase(control);
  if (m_waiting == control) {
    m_waiting = nullptr;
    m_delay.Stop();
  }
}

void CBalloonToolTip::Hide() {
  // With this cleared, a timer event that still arrives shows nothing.
  m_waiting = nullptr;
  m_delay.Stop();
  if (m_balloon && m_balloon->IsShown()) m_balloon->Hide();
}

void CBalloonToolTip::Restart(wxWindow* control) {
  // Hide comes first because it clears m_waiting and stops the timer, both of which are set anew
  // below.
  Hide();
  m_waiting = control;
  m_delay.StartOnce(kDelayMs);
}

void CBalloonToolTip::ShowFor(wxWindow* control, const wxPoint& cursor) {
  const auto found = m_texts.find(control);
  if (found == m_texts.end() || found->second.empty()) return;
  // Created at the first tip and reused for later ones.
  if (!m_balloon) m_balloon = new CBalloonWindow(m_owner);
  m_balloon->ShowText(found->second, cursor);
}

}  // namespace klcutcf::ui
