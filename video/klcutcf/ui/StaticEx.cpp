/*
 * Shows a caption as its own small window and sends presses on to the parent. The constructor
 * takes caption, place and size from the state string, and SetCaption writes that string anew from
 * the window's present rectangle. CaptionRect measures with the font OnPaint draws with, which
 * keeps the pressable area on the visible text.
 */
#include "StaticEx.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "Skin.h"
#include "klcutcf/SkinState.h"

namespace klcutcf::ui {

// The base is built empty and Create is called later, because place and size are known only after
// parsing.
CuStaticEx::CuStaticEx(wxWindow* parent, int id, const wxString& state) : m_state(state) {
  StaticState parsed;
  ParseStaticState(state.utf8_string(), &parsed);
  m_caption = wxString::FromUTF8(parsed.caption);
  m_stateSize = wxSize(parsed.width, parsed.height);
  Create(parent, id, wxPoint(parsed.x, parsed.y), m_stateSize, wxBORDER_NONE);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetForegroundColour(*wxBLACK);
  Bind(wxEVT_PAINT, &CuStaticEx::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CuStaticEx::OnLeftDown, this);
}

void CuStaticEx::InitStatic(unsigned backgroundId, bool link, const wxColour& linkColour, bool cursor) {
  m_backgroundId = backgroundId;
  m_link = link;
  m_linkColour = linkColour;
  if (link && cursor) SetCursor(wxCursor(wxCURSOR_HAND));
  Refresh();
}

void CuStaticEx::SetDrawFont(const wxFont& font) {
  m_font = font;
  Refresh();
}

void CuStaticEx::SetCaption(const wxString& text) {
  // The place and size stay; a sizer may have moved the window since its
  // state string was written.
  const wxRect r = GetRect();
  StaticState state{r.width, r.height, r.x, r.y, text.utf8_string()};
  m_state = wxString::FromUTF8(FormatStaticState(state));
  m_caption = text;
  Refresh();
}

// This stays the size parsed in the constructor, even after SetCaption has written another into
// the state string.
wxSize CuStaticEx::DoGetBestSize() const { return m_stateSize; }

wxRect CuStaticEx::CaptionRect() const {
  wxClientDC dc(const_cast<CuStaticEx*>(this));
  dc.SetFont(DrawFont());
  wxCoord w = 0;
  wxCoord h = 0;
  dc.GetMultiLineTextExtent(m_caption, &w, &h);
  // Starts at 0, 0 because OnPaint draws the text there; the two have to move together.
  return wxRect(0, 0, w, h);
}

wxColour CuStaticEx::CaptionColour() const {
  // Disabled goes before link, so a disabled link is grey as well.
  if (!IsEnabled()) return wxColour(0x7F, 0x7F, 0x7F);
  if (m_link) return m_linkColour;
  return GetForegroundColour();
}

void CuStaticEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxRect all(GetClientSize());
  // A missing bitmap makes TileSkin return false, and the parent's background is used as for id 0.
  if (m_backgroundId == 0 || !TileSkin(dc, all, SkinBitmap(m_backgroundId))) {
    const wxImage under = ParentBackgroundUnder(this);
    if (under.IsOk()) dc.DrawBitmap(wxBitmap(under), 0, 0);
  }
  dc.SetFont(DrawFont());
  dc.SetTextForeground(CaptionColour());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // DrawText shows every character as it stands ('&' included).
  dc.DrawText(m_caption, 0, 0);
}

void CuStaticEx::OnLeftDown(wxMouseEvent& event) {
  if (CaptionRect().Contains(event.GetPosition())) {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(click);
    return;
  }
  // Beside the text the press belongs to what lies underneath.
  wxMouseEvent under(event);
  // The parent expects its own coordinates: a press at 5, 3 in a static placed at 100, 40 becomes
  // 105, 43.
  under.SetPosition(event.GetPosition() + GetPosition());
  under.SetEventObject(GetParent());
  GetParent()->GetEventHandler()->ProcessEvent(under);
}

}  // namespace klcutcf::ui
