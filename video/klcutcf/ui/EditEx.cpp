/*
 * Wraps a borderless text control in a window that paints the border around it. The constructor
 * loads the frame bitmap and sets the field inside the border, a resize keeps that inset, and
 * OnPaint builds the border from the bitmap's cells.
 */
#include "EditEx.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include "Skin.h"
#include "klcutcf/SkinDraw.h"

namespace klcutcf::ui {

CuEditEx::CuEditEx(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_frame = SkinBitmap(kFrameBitmap);
  // The cells reach up to pixel 8 in both directions, so a smaller bitmap would make GetSubBitmap
  // cut outside it. It is dropped here, and OnPaint then stops after the white background.
  if (m_frame.IsOk() && (m_frame.GetWidth() < 9 || m_frame.GetHeight() < 9)) m_frame = wxBitmap();
  m_text = new wxTextCtrl(this, id, value, wxPoint(kBorder, kBorder),
                          wxSize(size.x - 2 * kBorder, size.y - 2 * kBorder), wxBORDER_NONE);
  SetMinSize(size);
  Bind(wxEVT_PAINT, &CuEditEx::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    const wxSize s = GetClientSize();
    m_text->SetSize(kBorder, kBorder, s.x - 2 * kBorder, s.y - 2 * kBorder);
    Refresh();
    e.Skip();
  });
}

void CuEditEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize s = GetClientSize();
  dc.SetBackground(wxBrush(*wxWHITE));
  dc.Clear();
  if (!m_frame.IsOk()) return;
  const int b = kBorder;
  // The arguments are the pixel offset of a cell in the bitmap: 0, 3 or 6.
  const auto cell = [this](int cx, int cy) { return m_frame.GetSubBitmap(wxRect(cx, cy, 3, 3)); };
  // Edges first, tiled between the corners, then the corners over them.
  TileSkin(dc, wxRect(b, 0, s.x - 2 * b, b), cell(3, 0));
  TileSkin(dc, wxRect(b, s.y - b, s.x - 2 * b, b), cell(3, 6));
  TileSkin(dc, wxRect(0, b, b, s.y - 2 * b), cell(0, 3));
  TileSkin(dc, wxRect(s.x - b, b, b, s.y - 2 * b), cell(6, 3));
  dc.DrawBitmap(cell(0, 0), 0, 0);
  dc.DrawBitmap(cell(6, 0), s.x - b, 0);
  dc.DrawBitmap(cell(0, 6), 0, s.y - b);
  dc.DrawBitmap(cell(6, 6), s.x - b, s.y - b);
}

}  // namespace klcutcf::ui
