/*
 * Turns pixel buffers into bitmaps and runs three small panels for the effect dialogs. The picture
 * panel takes a source buffer, adopts or makes a display buffer from it, and caches a bitmap so
 * that painting never touches the buffers. The swatch and the ring each hold a value that a mouse
 * click changes; they send no event of their own, so their owner has to read the value back. All
 * three draw their borders with the same frame helper.
 */
#include "EffectControls.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "k32Base/k32Image.h"
#include "k32Comm/ColorChooser.h"
#include "k32FeUI_s/PictureFit.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"

// The toolkit makes the controls of a template by these class names.
wxClassInfo CPicControl::ms_classInfo(wxT("PicClass"), &wxPanel::ms_classInfo, nullptr,
                                      int(sizeof(CPicControl)), CPicControl::wxCreateObject);
wxClassInfo* CPicControl::GetClassInfo() const { return &CPicControl::ms_classInfo; }
wxObject* CPicControl::wxCreateObject() { return new CPicControl; }
wxClassInfo CColorSwatch::ms_classInfo(wxT("IColorClass"), &wxPanel::ms_classInfo, nullptr,
                                       int(sizeof(CColorSwatch)), CColorSwatch::wxCreateObject);
wxClassInfo* CColorSwatch::GetClassInfo() const { return &CColorSwatch::ms_classInfo; }
wxObject* CColorSwatch::wxCreateObject() { return new CColorSwatch; }
wxClassInfo CDirButtons::ms_classInfo(wxT("DirButtonClass"), &wxPanel::ms_classInfo, nullptr,
                                      int(sizeof(CDirButtons)), CDirButtons::wxCreateObject);
wxClassInfo* CDirButtons::GetClassInfo() const { return &CDirButtons::ms_classInfo; }
wxObject* CDirButtons::wxCreateObject() { return new CDirButtons; }

namespace {
// Half the side of a ring button, so each button is 12 by 12 pixels around its centre.
constexpr int kButtonHalf = 6;

// The handle of the nearest window up from `w` that has one (the dialog).
HWND OwnerHandle(wxWindow* w) {
  for (; w; w = w->GetParent())
    if (auto* target = dynamic_cast<platform::ui::MessageTarget*>(w)) return target->GetSafeHwnd();
  return nullptr;
}
constexpr int kAskColour = 1029;
}  // namespace

wxBitmap BufferBitmap(HBUF32 buffer) {
  int w = 0, h = 0, bpp = 0;
  if (!buffer || !buf32GetWHU(buffer, &w, &h, &bpp) || w <= 0 || h <= 0) return {};
  // Two-byte pixels are accepted as well; any other size gives an invalid bitmap.
  if (bpp != 1 && bpp != 2 && bpp != 3 && bpp != 6) return {};
  // Each factor is widened before multiplying, so a large picture does not overflow int.
  std::vector<BYTE> data(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bpp));
  if (!buf32GetMem(buffer, 0, 0, w, h, data.data())) return {};
  wxImage image(w, h);
  BYTE* out = image.GetData();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < n; ++i) {
    const BYTE* p = data.data() + i * static_cast<size_t>(bpp);
    BYTE* q = out + i * 3;
    // Sixteen-bit samples are reduced to their second byte, the high one when the low byte comes
    // first: a sample stored as FF 80 is shown as 80.
    switch (bpp) {
      case 1: q[0] = q[1] = q[2] = p[0]; break;
      case 2: q[0] = q[1] = q[2] = p[1]; break;
      case 3: q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; break;
      default: q[0] = p[1]; q[1] = p[3]; q[2] = p[5]; break;
    }
  }
  return wxBitmap(image);
}

void Draw3DFrame(wxDC& dc, const wxRect& r, bool raised) {
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  dc.SetPen(wxPen(raised ? light : dark));
  dc.DrawLine(r.x, r.y, r.GetRight(), r.y);
  dc.DrawLine(r.x, r.y, r.x, r.GetBottom());
  dc.SetPen(wxPen(raised ? dark : light));
  // DrawLine leaves out its end point, so this line runs one pixel further to cover the bottom
  // right corner.
  dc.DrawLine(r.x, r.GetBottom(), r.GetRight() + 1, r.GetBottom());
  dc.DrawLine(r.GetRight(), r.y, r.GetRight(), r.GetBottom());
}

// ---- "PicClass" ---------------------------------------------------------------------

CPicControl::CPicControl() { Bind(wxEVT_PAINT, &CPicControl::OnPaint, this); }

// The display buffer is freed unconditionally, the source only if it was handed over with
// SetOwnsSource.
CPicControl::~CPicControl() {
  if (m_display) buf32Free(m_display);
  if (m_source && OwnsSource()) buf32Free(m_source);
}

// Every failure returns before m_display is touched, so the earlier picture stays on show. With
// neither source nor ready buffer the control is emptied.
bool CPicControl::SetPicture(HBUF32 source, HBUF32 ready) {
  if (m_source && m_source != source && OwnsSource()) buf32Free(m_source);
  m_source = source;
  const wxSize client = GetClientSize();
  HBUF32 display = nullptr;
  if (ready) {
    display = ready;
  } else if (source) {
    int w = 0, h = 0;
    if (!buf32GetWHU(source, &w, &h, nullptr)) return false;
    const k32feui::FitResult fit = k32feui::FitPictureToBox(client.x, client.y, w, h);
    if (fit.width != w || fit.height != h) {
      const int size[2] = {fit.width, fit.height};
      if (!k32BufferResample(size, source, &display, nullptr)) return false;
    } else if (!buf32DupBuf(source, &display)) {
      return false;
    }
  }
  // The comparison lets a caller pass the current display buffer again as `ready` without losing
  // it.
  if (m_display && m_display != display) buf32Free(m_display);
  m_display = display;
  int w = 0, h = 0;
  if (m_display) buf32GetWHU(m_display, &w, &h, nullptr);
  // Centres the picture: a 60 by 40 display in a 100 by 80 client area starts at (20, 20). Without
  // a display, w and h stay 0 and the bitmap is invalid, so OnPaint stops after the outer frame.
  m_rect = wxRect((client.x - w) / 2, (client.y - h) / 2, w, h);
  m_bitmap = BufferBitmap(m_display);
  Refresh();
  return true;
}

void CPicControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw3DFrame(dc, wxRect(GetClientSize()), true);
  if (!m_bitmap.IsOk()) return;
  Draw3DFrame(dc, wxRect(m_rect).Inflate(1), false);
  dc.DrawBitmap(m_bitmap, m_rect.x, m_rect.y);
}

// ---- "IColorClass" ------------------------------------------------------------------

CColorSwatch::CColorSwatch() {
  Bind(wxEVT_PAINT, &CColorSwatch::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CColorSwatch::OnDown, this);
  Bind(wxEVT_RIGHT_DOWN, &CColorSwatch::OnDown, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnUp(e, false); });
  Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) { OnUp(e, true); });
  // The toolkit expects a window that captures the mouse to handle losing it. Clearing the flag
  // makes the later button release do nothing.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_captured = false; });
  SetCursor(wxCursor(wxCURSOR_HAND));
}

void CColorSwatch::SetSwatch(bool grey, COLORREF colour) {
  m_grey = grey;
  m_colour = colour;
}

void CColorSwatch::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxRect all(GetClientSize());
  Draw3DFrame(dc, all, true);
  int r = GetRValue(m_colour), g = GetGValue(m_colour), b = GetBValue(m_colour);
  // Luma weights that add up to 1000, so white stays 255 and pure red becomes 76. Only the drawing
  // is grey; m_colour keeps the chosen colour.
  if (m_grey) r = g = b = (r * 299 + g * 587 + b * 114) / 1000;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                               static_cast<unsigned char>(b))));
  dc.DrawRectangle(wxRect(all).Deflate(1));
}

void CColorSwatch::OnDown(wxMouseEvent&) {
  // The second button may go down while the first is held, and the mouse must not be captured
  // twice.
  if (!HasCapture()) CaptureMouse();
  m_captured = true;
}

// A click counts only if it was pressed here and is released inside the panel. The capture is
// given up before a chooser can open.
void CColorSwatch::OnUp(wxMouseEvent& e, bool right) {
  if (!m_captured) return;
  m_captured = false;
  if (HasCapture()) ReleaseMouse();
  if (!wxRect(GetClientSize()).Contains(e.GetPosition())) return;
  COLORREF colour = m_colour;
  HWND self = OwnerHandle(this);
  int asked = 0;
  if (m_host && m_host->pProcessCBFct)
    asked = m_host->pProcessCBFct(kAskColour, reinterpret_cast<INT_PTR>(self), right ? 1 : 0, &colour);
  if (!asked && !k32ChooseColor(self, &colour)) return;
  m_colour = colour;
  Refresh();
}

// ---- "DirButtonClass" ---------------------------------------------------------------

CDirButtons::CDirButtons() {
  Bind(wxEVT_PAINT, &CDirButtons::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CDirButtons::OnDown, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Refresh();
    e.Skip();
  });
}

void CDirButtons::SetDirection(int value, int count) {
  // The count bounds the loops over the buttons, so it is kept within 1 to 8.
  m_count = std::clamp(count, 1, 8);
  m_value = value;
  m_pressed = k32feui::ButtonOfDirection(value, m_count);
  Refresh();
}

wxRect CDirButtons::ButtonRect(int i) const {
  const wxSize s = GetClientSize();
  const k32feui::DirPoint c = k32feui::DirButtonCentre(i, m_count, s.x / 2, s.y / 2);
  // A centre at (50, 40) gives a square from (44, 34) to (55, 45).
  return wxRect(c.x - kButtonHalf, c.y - kButtonHalf, 2 * kButtonHalf, 2 * kButtonHalf);
}

// Where a small panel makes buttons overlap, the lowest index wins.
int CDirButtons::ButtonAt(const wxPoint& p) const {
  for (int i = 0; i < m_count; ++i)
    if (ButtonRect(i).Contains(p)) return i;
  return -1;
}

void CDirButtons::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  for (int i = 0; i < m_count; ++i) {
    const wxRect r = ButtonRect(i);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(i == m_pressed ? wxSYS_COLOUR_BTNSHADOW : wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(r);
    Draw3DFrame(dc, r, i != m_pressed);
  }
}

void CDirButtons::OnDown(wxMouseEvent& e) {
  const int i = ButtonAt(e.GetPosition());
  // A click on the pressed button leaves m_value exactly as SetDirection stored it.
  if (i < 0 || i == m_pressed) return;
  m_pressed = i;
  m_value = k32feui::DirectionOfButton(i);
  Refresh();
}
