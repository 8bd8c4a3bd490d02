/*
 * Shows two child windows side by side or one above the other and can hide either one.
 * CreateStatic fixes the direction and must come before SetPanes, which accepts only children of
 * this window. SetPanes and ShowPane store what is wanted in the members, and Resplit then brings
 * the wxSplitterWindow in line with them.
 */
#include "platform/uiframe/SplitterWnd.h"

BOOL CSplitterWnd::CreateStatic(wxWindow* parent, int rows, int cols, UINT nID) {
  if (!((rows == 1 && cols == 2) || (rows == 2 && cols == 1))) return FALSE;
  m_nID = nID;
  m_rows = rows;
  m_cols = cols;
  if (!wxSplitterWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxSP_3D | wxSP_LIVE_UPDATE))
    return FALSE;
  SetMinimumPaneSize(20);
  return TRUE;
}

BOOL CSplitterWnd::SetPanes(wxWindow* first, wxWindow* second, int sashPosition) {
  if (!first || !second || first->GetParent() != this || second->GetParent() != this) return FALSE;
  m_panes[0] = first;
  m_panes[1] = second;
  m_shown[0] = m_shown[1] = true;
  m_sash = sashPosition;
  Resplit();
  return TRUE;
}

wxWindow* CSplitterWnd::GetPane(int row, int col) const {
  if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) return nullptr;
  // One dimension is always 1, so the sum is the pane number: (0,1) and (1,0) both give 1.
  return m_panes[row + col];
}

void CSplitterWnd::Resplit() {
  // Keeps the sash where the user dragged it, for the next split.
  if (IsSplit()) m_sash = GetSashPosition();
  if (m_shown[0] && m_shown[1]) {
    if (IsSplit()) return;
    m_panes[0]->Show();
    m_panes[1]->Show();
    if (m_rows == 2) {
      SplitHorizontally(m_panes[0], m_panes[1], m_sash);
    } else {
      SplitVertically(m_panes[0], m_panes[1], m_sash);
    }
    return;
  }
  const int keep = m_shown[0] ? 0 : 1;
  if (IsSplit()) {
    Unsplit(m_panes[1 - keep]);
  } else {
    m_panes[1 - keep]->Hide();
    Initialize(m_panes[keep]);
  }
  m_panes[keep]->Show();
}

BOOL CSplitterWnd::ShowPane(int index, BOOL show) {
  if (index < 0 || index > 1 || !m_panes[index]) return FALSE;
  // The last visible pane cannot be hidden.
  if (!show && !m_shown[1 - index]) return FALSE;
  if (m_shown[index] == (show != FALSE)) return TRUE;
  m_shown[index] = show != FALSE;
  Resplit();
  return TRUE;
}

BOOL CSplitterWnd::IsPaneShown(int index) const {
  return index >= 0 && index <= 1 && m_panes[index] && m_shown[index];
}
