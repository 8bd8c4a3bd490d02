/*
 * Keeps a status bar whose panes carry command numbers, with the pane records in m_panes matching
 * the toolkit's fields by index. SetIndicators builds the records, sizes them from resource
 * strings and sets the field count; ApplyWidths then hands the widths to wxStatusBar and runs
 * again after each SetPaneInfo.
 */
#include "platform/uiframe/StatusBar.h"

#include "platform/ResourceLibrary.h"
#include "platform/ui/WindowSystem.h"
#include "platform/uiframe/FrameWnd.h"

BOOL CStatusBar::Create(CFrameWnd* frame, UINT nID) {
  m_nID = nID;
  m_frame = frame;
  if (!wxStatusBar::Create(frame, wxID_ANY)) return FALSE;
  frame->SetStatusBar(this);
  return TRUE;
}

BOOL CStatusBar::SetIndicators(std::span<const UINT> ids) {
  if (ids.empty()) return FALSE;
  m_panes.assign(ids.size(), Pane{});
  HINSTANCE lib = m_frame ? m_frame->GetResourceHandle() : nullptr;
  const int charWidth = GetCharWidth();
  for (size_t i = 0; i < ids.size(); ++i) {
    Pane& p = m_panes[i];
    p.id = ids[i];
    // The first pane takes the space the others leave, so it needs no measured width.
    if (i == 0) {
      p.style = SBPS_STRETCH;
      continue;
    }
    const std::string text = platform::LoadResourceString(lib, ids[i]);
    p.width = GetTextExtent(wxString::FromUTF8(text)).GetWidth() + charWidth;
    // Without a string the pane gets room for ten characters: at a character width of 7 that is 70
    // pixels.
    if (text.empty()) p.width = 10 * charWidth;
  }
  SetFieldsCount(static_cast<int>(m_panes.size()));
  ApplyWidths();
  return TRUE;
}

void CStatusBar::ApplyWidths() {
  std::vector<int> widths;
  // wxStatusBar reads a negative width as a share of the remaining space.
  for (const Pane& p : m_panes) widths.push_back((p.style & SBPS_STRETCH) ? -1 : p.width);
  SetStatusWidths(static_cast<int>(widths.size()), widths.data());
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    if (m_panes[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_panes.size()
             ? m_panes[static_cast<size_t>(index)].id
             : 0;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
  if (index < 0 || index >= GetFieldsCount()) return FALSE;
  const wxString value = wxString::FromUTF8(text ? text : "");
  // Unchanged text causes no repaint, which matters when it is set repeatedly.
  if (value == GetStatusText(index)) return TRUE;
  SetStatusText(value, index);
  if (update) platform::ui::PaintNow(this);
  return TRUE;
}

// Called by wxStatusBar when a field's text changes; it repaints that field alone if its rectangle
// is known.
void CStatusBar::DoUpdateStatusText(int number) {
  wxRect rect;
  if (GetFieldRect(number, rect))
    RefreshRect(rect);
  else
    Refresh();
}

std::string CStatusBar::GetPaneText(int index) const {
  if (index < 0 || index >= GetFieldsCount()) return {};
  return GetStatusText(index).ToStdString(wxConvUTF8);
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return;
  m_panes[static_cast<size_t>(index)] = Pane{id, style, width};
  ApplyWidths();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  // A bad index leaves the defaults of Pane in the outputs.
  Pane p;
  if (index >= 0 && static_cast<size_t>(index) < m_panes.size()) p = m_panes[static_cast<size_t>(index)];
  id = p.id;
  style = p.style;
  width = p.width;
}
