/*
 * Shows a list of texts as a modal, borderless popup with rounded corners and returns the index of
 * the chosen row, or -1. The model decides the rows, sizes, place and current row, while the
 * window turns wx events into calls on it and acts on the answers. Run creates the window, whose
 * constructor sizes and shapes it through BuildLook before ShowModal; a key, a click or the loss
 * of activation then ends the modal loop.
 */
#include "mainframeui/PopupListDlg.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "platform/ui/WindowSystem.h"

namespace {
const wxColour kBackground(197, 177, 110);
const wxColour kHighlight(145, 128, 69);
}  // namespace

UINT VirtualKeyOf(int key) {
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return popup_key::kReturn;
    case WXK_ESCAPE: return popup_key::kEscape;
    case WXK_END: return popup_key::kEnd;
    case WXK_HOME: return popup_key::kHome;
    case WXK_LEFT: return popup_key::kLeft;
    case WXK_UP: return popup_key::kUp;
    case WXK_RIGHT: return popup_key::kRight;
    case WXK_DOWN: return popup_key::kDown;
    default: break;
  }
  if (key >= 'a' && key <= 'z') return static_cast<UINT>(key - 'a' + 'A');
  if (key >= 'A' && key <= 'Z') return static_cast<UINT>(key);
  // Control characters count from 1, so 3 becomes 'C' and 26 becomes 'Z'. The value 13 does not
  // get this far, since WXK_RETURN has taken it in the switch.
  if (key >= 1 && key <= 26) return static_cast<UINT>(key - 1 + 'A');
  return 0;
}

wxFont PopupFont(int height) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPixelSize(wxSize(0, height));
  font.SetNumericWeight(wxFONTWEIGHT_EXTRABOLD);
  return font;
}

void DrawShadowedText(wxDC& dc, const wxString& text, int x, int y) {
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(shadow);
  dc.DrawText(text, x + 1, y + 1);
  dc.DrawText(text, x + 3, y + 3);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  dc.DrawText(text, x, y);
}

void ShapeRoundedPopup(wxWindow* w, wxSize size, wxPoint place, int cornerW, int cornerH) {
  w->SetSize(place.x, place.y, size.x, size.y);
  // The region is the union of the shape's non-black pixels.
  wxBitmap bmp(size);
  {
    // The inner scope destroys the memory DC, which releases the bitmap before wxRegion reads it.
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxWHITE_PEN);
    // The radius is half the smaller corner size: 20 by 30 gives 10. OnPaint uses the same
    // formula, so its fill follows the window's edge.
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, std::min(cornerW, cornerH) / 2.0);
  }
  if (auto* tlw = dynamic_cast<wxNonOwnedWindow*>(w)) tlw->SetShape(wxRegion(bmp, *wxBLACK));
}

// m_window points at a local, so it is valid only while ShowModal runs and is cleared before the
// window goes. A cancelled popup gives -1 whatever row is current.
int CPopupListDlg::Run(wxWindow* parent) {
  if (!Start()) return -1;
  CPopupListWindow window(parent, *this);
  m_window = &window;
  const int answer = window.ShowModal();
  m_window = nullptr;
  return answer == wxID_OK ? CurrentRow() : -1;
}

CPopupListWindow::CPopupListWindow(wxWindow* parent, CPopupListModel& model)
    : wxDialog(parent, CPopupListDlg::kTemplate, wxString(), wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_SHAPED, "CPopupListDlg"),
      m_model(model) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetTransparent(static_cast<wxByte>(m_model.Alpha()));
  Bind(wxEVT_PAINT, &CPopupListWindow::OnPaint, this);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!HandleKey(VirtualKeyOf(e.GetKeyCode()), e.ControlDown(), e.ShiftDown())) e.Skip();
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (m_model.OnMouseMove(e.GetX(), e.GetY())) Refresh(false);
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    if (m_model.OnClick(e.GetX(), e.GetY()) >= 0) EndModal(wxID_OK);
  });
  // Losing the activation to another program cancels, as Escape does.
  Bind(wxEVT_ACTIVATE_APP, [this](wxActivateEvent& e) {
    e.Skip();
    // Closing is put off until this event has been handled. The dialog may end in the meantime,
    // which is why HandleKey asks IsModal again.
    if (!e.GetActive() && IsModal()) CallAfter([this] { HandleKey(popup_key::kEscape, false, false); });
  });
  BuildLook();
}

void CPopupListWindow::BuildLook() {
  if (!m_model.Measured()) {
    wxClientDC dc(this);
    dc.SetFont(PopupFont(m_model.m_fontHeight));
    int widest = 0;
    for (const std::string& t : m_model.m_texts) widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(t)).x);
    m_model.Measure(widest);
  }
  const SIZE s = m_model.WindowSize();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // The model places the popup as if the display began at 0, 0. The display's origin is added
  // below, so 100 on a display starting at 1920 becomes 2020.
  const POINT p = m_model.WindowPlace(screen.width, screen.height);
  ShapeRoundedPopup(this, wxSize(s.cx, s.cy), wxPoint(screen.x + p.x, screen.y + p.y), m_model.m_cornerWidth,
                    m_model.m_cornerHeight);
  m_built = true;
}

// Returns whether the key was used; otherwise the caller skips the event, so wx can still handle
// it.
bool CPopupListWindow::HandleKey(UINT vk, bool ctrl, bool shift) {
  switch (m_model.OnKey(vk, ctrl, shift)) {
    case PopupKeyResult::CloseOk: if (IsModal()) EndModal(wxID_OK); return true;
    case PopupKeyResult::CloseCancel: if (IsModal()) EndModal(wxID_CANCEL); return true;
    case PopupKeyResult::Moved: Refresh(false); platform::ui::PaintNow(this); return true;
    default: return false;
  }
}

void CPopupListWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  dc.SetBrush(wxBrush(kBackground));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRoundedRectangle(0, 0, size.x, size.y, std::min(m_model.m_cornerWidth, m_model.m_cornerHeight) / 2.0);
  dc.SetFont(PopupFont(m_model.m_fontHeight));
  for (int i = 0; i < m_model.RowCount(); ++i) {
    const RECT r = m_model.RowRect(i);
    if (i == m_model.CurrentRow()) {
      dc.SetBrush(wxBrush(kHighlight));
      dc.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    const wxString text = wxString::FromUTF8(m_model.m_texts[static_cast<size_t>(i)]);
    const int th = dc.GetTextExtent(text).y;
    // Centres the text in its row: text 16 high in a row 30 high starts 7 below the row's top.
    DrawShadowedText(dc, text, r.left + 20, r.top + (r.bottom - r.top - th) / 2);
  }
}
