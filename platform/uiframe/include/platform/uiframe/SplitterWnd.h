#pragma once
// A static splitter of two panes, side by side (1 row, 2 columns) or one
// above the other (2 rows, 1 column). Panes may themselves be splitters, so
// splits nest. Either pane can be hidden: the other then fills the splitter,
// and showing it again restores the last sash position.

#include <wx/splitter.h>

#include "platform/WinTypes.h"

class CSplitterWnd : public wxSplitterWindow {
 public:
  CSplitterWnd() = default;
  // rows x cols must be 1 x 2 or 2 x 1.
  BOOL CreateStatic(wxWindow* parent, int rows, int cols, UINT nID = 0xE900);
  UINT GetDlgCtrlID() const { return m_nID; }
  int GetRowCount() const { return m_rows; }
  int GetColumnCount() const { return m_cols; }

  // Puts the two panes (children of this splitter) in place.
  BOOL SetPanes(wxWindow* first, wxWindow* second, int sashPosition = 0);
  // Pane at (row, col), or null.
  wxWindow* GetPane(int row, int col) const;

  // Shows or hides pane 0 or 1; hiding the last shown pane is refused.
  BOOL ShowPane(int index, BOOL show);
  BOOL IsPaneShown(int index) const;

 private:
  void Resplit();
  UINT m_nID = 0;
  int m_rows = 0;
  int m_cols = 0;
  wxWindow* m_panes[2] = {nullptr, nullptr};
  bool m_shown[2] = {true, true};
  int m_sash = 0;
};
