/*
 * Draws a clickable patch of colour and lets the user change it. A click runs Choose, which tries
 * the plug-in first and the wxWidgets dialog second; both store the pick through SetColor. The
 * parent is told after a successful click, while SetColor and Choose called from code send no
 * event.
 */
#include "ColorWnd.h"

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "albumgen/ColorPicker.h"
#include "platform/Modules.h"
#include "platform/ResourceBlob.h"
#include "platform/ResourceUi.h"

namespace albumgen {

namespace {

wxColour ToColour(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

uint32_t FromColour(const wxColour& c) {
  return static_cast<uint32_t>(c.Red()) | static_cast<uint32_t>(c.Green()) << 8 |
         static_cast<uint32_t>(c.Blue()) << 16;
}

}  // namespace

wxCursor LoadPickerCursor(HINSTANCE resources, unsigned id) {
  wxImage image = platform::LoadResourceImage(resources, platform::res::kTypeIcon, id);
  if (!image.IsOk()) return wxCursor(wxCURSOR_HAND);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
  return wxCursor(image);
}

CColorWnd::CColorWnd(wxWindow* parent, int id, HINSTANCE resources)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(40, 24), wxFULL_REPAINT_ON_RESIZE) {
  // wxAutoBufferedPaintDC requires this style, and OnPaint covers the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(LoadPickerCursor(resources, kColorWellCursor));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
    if (!Choose()) return;
    wxCommandEvent changed(wxEVT_BUTTON, GetId());
    changed.SetEventObject(this);
    wxPostEvent(GetParent(), changed);
  });
}

void CColorWnd::SetColor(uint32_t color, bool redraw) {
  color_ = color & 0xFFFFFF;
  if (redraw) Refresh();
}

bool CColorWnd::Choose() {
  uint32_t picked = color_;
  int result = kPickUnchanged;
  // The address of a function compiled here leads to the module holding this code, which need not
  // be the program's own folder.
  const std::string folder =
      platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ToColour)).parent_path().string();
  if (PickColorByPlugin(folder, reinterpret_cast<HWND>(this), picked, result)) {
    // The plug-in ran but nothing was chosen, so the second dialog must not open.
    if (result != kPickChosen) return false;
    SetColor(picked, true);
    return true;
  }
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(ToColour(color_));
  wxColourDialog dlg(this, &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  SetColor(FromColour(dlg.GetColourData().GetColour()), true);
  return true;
}

void CColorWnd::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  // A sunken frame, then the colour one pixel in.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
  dc.DrawLine(0, 0, size.x - 1, 0);
  dc.DrawLine(0, 0, 0, size.y - 1);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT)));
  // DrawLine leaves out its end point, so these two run to the full size to fill the far corners.
  dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
  dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // A disabled well shows the face colour but keeps color_ for when it is enabled again.
  dc.SetBrush(wxBrush(IsEnabled() ? ToColour(color_) : wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
  dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
}

}  // namespace albumgen
