/*
 * Builds a tool bar from a picture strip and a list of command numbers, and keeps its buttons in
 * step with a command target. The strip is loaded first, since SetButtons copies pictures out of
 * m_images as it adds the tools. Later lookups go by position or by command number, and
 * UpdateCmdUI asks the target about each command and applies only what it changed. The art class
 * draws the hot pictures.
 */
#include "platform/uiframe/ToolBar.h"

#include "platform/ResourceUi.h"

namespace {

// The toolkit's look, with a button's hot picture drawn while the mouse is
// over it (or it is held down).
class CToolBarArt : public wxAuiDefaultToolBarArt {
 public:
  // Without this override a cloned provider would be the plain toolkit class and lose the hot
  // pictures.
  wxAuiToolBarArt* Clone() override { return new CToolBarArt(*this); }
  void DrawButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item, const wxRect& rect) override {
    const int state = item.GetState();
    if ((state & (wxAUI_BUTTON_STATE_HOVER | wxAUI_BUTTON_STATE_PRESSED)) && !(state & wxAUI_BUTTON_STATE_DISABLED) &&
        item.GetHoverBitmapBundle().IsOk()) {
      // The item is const, so a copy carries the hover picture into the toolkit's own drawing
      // code.
      wxAuiToolBarItem hot(item);
      hot.SetBitmap(item.GetHoverBitmapBundle());
      wxAuiDefaultToolBarArt::DrawButton(dc, wnd, hot, rect);
      return;
    }
    wxAuiDefaultToolBarArt::DrawButton(dc, wnd, item, rect);
  }
  // The same for a button with a drop-down arrow.
  void DrawDropDownButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item, const wxRect& rect) override {
    const int state = item.GetState();
    if ((state & (wxAUI_BUTTON_STATE_HOVER | wxAUI_BUTTON_STATE_PRESSED)) && !(state & wxAUI_BUTTON_STATE_DISABLED) &&
        item.GetHoverBitmapBundle().IsOk()) {
      wxAuiToolBarItem hot(item);
      hot.SetBitmap(item.GetHoverBitmapBundle());
      wxAuiDefaultToolBarArt::DrawDropDownButton(dc, wnd, hot, rect);
      return;
    }
    wxAuiDefaultToolBarArt::DrawDropDownButton(dc, wnd, item, rect);
  }
};

}  // namespace

BOOL CToolBar::Create(wxWindow* parent, UINT nID) {
  m_nID = nID;
  if (!wxAuiToolBar::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL))
    return FALSE;
  // The tool bar takes ownership of the art provider and deletes it.
  SetArtProvider(new CToolBarArt);
  return TRUE;
}

// Cuts whole cells row by row, left to right, and drops any remainder: a 50x16 strip with 16x16
// cells gives three pictures, at x = 0, 16 and 32, and the last 2 pixels are ignored. A cell size
// of zero is refused because the loops would not advance.
std::vector<wxBitmap> CToolBar::SplitBitmapStrip(const wxBitmap& strip, SIZE cell) {
  std::vector<wxBitmap> out;
  if (!strip.IsOk() || cell.cx <= 0 || cell.cy <= 0) return out;
  for (int y = 0; y + cell.cy <= strip.GetHeight(); y += cell.cy) {
    for (int x = 0; x + cell.cx <= strip.GetWidth(); x += cell.cx) {
      out.push_back(strip.GetSubBitmap(wxRect(x, y, cell.cx, cell.cy)));
    }
  }
  return out;
}

BOOL CToolBar::SetBitmapStrip(const wxBitmap& strip, SIZE cell) {
  m_images = SplitBitmapStrip(strip, cell);
  if (m_images.empty()) return FALSE;
  SetToolBitmapSize(wxSize(cell.cx, cell.cy));
  return TRUE;
}

BOOL CToolBar::LoadBitmap(HINSTANCE lib, UINT bitmapId, SIZE cell) {
  return SetBitmapStrip(platform::LoadResourceBitmap(lib, bitmapId), cell);
}

BOOL CToolBar::SetButtons(std::span<const UINT> ids, std::span<const int> images, HINSTANCE lib) {
  ClearTools();
  int nextImage = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == ID_SEPARATOR) {
      AddSeparator();
      continue;
    }
    // `images` is indexed by position with separators counted, so {10, separator, 11} with {4, -1,
    // 2} gives button 11 picture 2. Buttons past its end use a counter that skips separators: with
    // no `images`, 10 and 11 get pictures 0 and 1.
    const int image = i < images.size() ? images[i] : nextImage++;
    wxBitmap bmp = image >= 0 && static_cast<size_t>(image) < m_images.size()
                       ? m_images[static_cast<size_t>(image)]
                       : wxBitmap();
    std::string tip;
    if (lib) {
      const std::string text = platform::LoadResourceString(lib, ids[i]);
      // Only the part after the line break is the tip: "Open a file\nOpen" gives "Open".
      const size_t nl = text.find('\n');
      if (nl != std::string::npos) tip = text.substr(nl + 1);
    }
    AddTool(static_cast<int>(ids[i]), wxString(), bmp, wxString::FromUTF8(tip));
  }
  Realize();
  return TRUE;
}

UINT CToolBar::GetItemID(int index) const {
  wxAuiToolBarItem* item = const_cast<CToolBar*>(this)->FindToolByIndex(index);
  // A bad index and a separator give the same answer, so callers need a single test.
  if (!item || item->GetKind() == wxITEM_SEPARATOR) return ID_SEPARATOR;
  return static_cast<UINT>(item->GetId());
}

int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItemID(i) == id && id != ID_SEPARATOR) return i;
  }
  return -1;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  if (wxAuiToolBarItem* item = FindToolByIndex(index)) {
    if (item->GetKind() == wxITEM_SEPARATOR) return;
    item->SetKind((style & TBBS_CHECKBOX) ? wxITEM_CHECK : wxITEM_NORMAL);
    // A changed kind or label can change the layout, so the bar is laid out again.
    Realize();
  }
}

UINT CToolBar::GetButtonStyle(int index) const {
  wxAuiToolBarItem* item = const_cast<CToolBar*>(this)->FindToolByIndex(index);
  return item && item->GetKind() == wxITEM_CHECK ? TBBS_CHECKBOX : TBBS_BUTTON;
}

void CToolBar::SetButtonText(int index, LPCSTR text) {
  if (wxAuiToolBarItem* item = FindToolByIndex(index)) {
    item->SetLabel(wxString::FromUTF8(text ? text : ""));
    Realize();
  }
}

void CToolBar::UpdateCmdUI(CCmdTarget* target, BOOL autoDisable) {
  if (!target) return;
  bool changed = false;
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = GetItemID(i);
    if (id == ID_SEPARATOR) continue;
    CCmdUI ui(id);
    target->DoUpdate(ui, autoDisable);
    const int tool = static_cast<int>(id);
    // Comparing with the current state keeps an idle update from repainting a bar that already
    // looks right.
    if (ui.m_bEnableChanged && GetToolEnabled(tool) != ui.m_bEnabled) {
      EnableTool(tool, ui.m_bEnabled);
      changed = true;
    }
    if (ui.m_bCheckChanged && GetToolToggled(tool) != (ui.m_nCheck != 0)) {
      ToggleTool(tool, ui.m_nCheck != 0);
      changed = true;
    }
    if (ui.m_bTextChanged) {
      SetToolLabel(tool, wxString::FromUTF8(ui.m_strText));
      changed = true;
    }
  }
  if (changed) Refresh(false);
}
