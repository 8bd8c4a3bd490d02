/*
 * Models which panes of the split layout are hidden and computes pane sizes, without touching a
 * window. CPaneModel holds hidden flags for the left rows, upper columns and right rows, plus the
 * current mode. Its two toggles turn a switch of the tab container or the preview into a list of
 * Ops, run that list through Apply so the flags stay in step, and return it. The free functions
 * derive heights and extents from plain numbers.
 */
#include "mainframe/PaneLayout.h"

#include <algorithm>

// Opens upper column 1 only in mode 1 and right row 0 only in mode 2. The other flags keep their
// values, except that the lower left row is hidden outside mode 0.
void CPaneModel::SetMode(int mode) {
  m_mode = mode;
  m_upperHidden[1] = mode != 1;
  m_rightHidden[0] = mode != 2;
  if (mode != 0) m_leftHidden[1] = true;
}

void CPaneModel::EnterAlternateMode(bool threeColumns) {
  // Undoes the mode in force first, so that going straight from mode 1 to mode 2 closes upper
  // column 1 again.
  LeaveAlternateMode();
  if (threeColumns) {
    m_upperHidden[0] = m_upperHidden[1] = m_upperHidden[2] = false;
    m_mode = 1;
  } else {
    m_rightHidden[0] = m_rightHidden[1] = false;
    m_mode = 2;
  }
  m_leftHidden[1] = true;
}

// The lower left row is not touched here; it stays hidden until an op shows it.
void CPaneModel::LeaveAlternateMode() {
  if (m_mode == 1) {
    m_upperHidden[0] = m_upperHidden[2] = false;
    m_upperHidden[1] = true;
  } else if (m_mode == 2) {
    m_rightHidden[0] = true;
    m_rightHidden[1] = false;
  }
  m_mode = 0;
}

void CPaneModel::Apply(Op op) {
  switch (op) {
    case LeftShowAllRows:
      m_leftHidden[0] = m_leftHidden[1] = false;
      // In the alternate modes the lower row holds a placeholder.
      if (m_mode != 0) m_leftHidden[1] = true;
      break;
    case LeftHideRow0: m_leftHidden[0] = true; break;
    case LeftHideRow1: m_leftHidden[1] = true; break;
    case UpperShowAllColumns: m_upperHidden[0] = m_upperHidden[1] = m_upperHidden[2] = false; break;
    case UpperHideColumn0: m_upperHidden[0] = true; break;
    case UpperHideColumn1: m_upperHidden[1] = true; break;
    case UpperSetColumn0Width: m_column0Width = kLeftColumnWidth; break;
    case RightShowAllRows: m_rightHidden[0] = m_rightHidden[1] = false; break;
    case RightHideRow0: m_rightHidden[0] = true; break;
  }
}

// T is the flag being switched, P the preview's flag, and L tells whether the left column is open;
// all three are updated in place. Example in mode 0: T=1, P=0, L=1 closes the column and gives
// T=0, P=1, L=0. The next call gives T=1, P=0, L=1 with only the tab row shown.
std::vector<CPaneModel::Op> CPaneModel::ToggleTabContainer(BOOL& T, BOOL& P, BOOL& L) {
  std::vector<Op> ops;
  T = T ? 0 : 1;
  if (m_mode == 0) {
    if (!T && !P) {
      if (L) {
        // Both rows are shown before the column closes, so reopening it only has to hide the row
        // that is not wanted.
        ops = {LeftShowAllRows, UpperHideColumn0};
        P = 1;
        L = 0;
      }
    } else if (!L) {
      ops = {UpperShowAllColumns, LeftHideRow1, UpperHideColumn1, UpperSetColumn0Width};
      L = 1;
      P = 0;
    } else {
      ops = {T ? LeftShowAllRows : LeftHideRow0};
    }
  } else if (!T) {
    // The lower row is only a placeholder in these modes, so the whole column closes with T,
    // whatever P says.
    if (L) {
      ops = {LeftShowAllRows, UpperHideColumn0};
      L = 0;
    }
  } else if (L) {
    ops = {LeftShowAllRows};
  } else if (m_mode == 1) {
    ops = {UpperShowAllColumns};
    // UpperShowAllColumns has opened column 1 too, which is the preview in mode 1, so it is closed
    // again when P is off.
    if (!P) ops.push_back(UpperHideColumn1);
    ops.push_back(LeftHideRow1);
    ops.push_back(UpperSetColumn0Width);
    L = 1;
  } else {
    ops = {UpperShowAllColumns, UpperHideColumn1, LeftHideRow1, UpperSetColumn0Width};
    L = 1;
  }
  for (Op op : ops) Apply(op);
  return ops;
}

// Mirrors ToggleTabContainer in mode 0, with the rows swapped. In the alternate modes the preview
// has a place of its own, so T and L stay unchanged.
std::vector<CPaneModel::Op> CPaneModel::TogglePreview(BOOL& T, BOOL& P, BOOL& L) {
  std::vector<Op> ops;
  P = P ? 0 : 1;
  if (m_mode == 0) {
    if (!P && !T) {
      if (L) {
        ops = {LeftShowAllRows, UpperHideColumn0};
        T = 1;
        L = 0;
      }
    } else if (!L) {
      ops = {UpperShowAllColumns, LeftHideRow0, UpperHideColumn1, UpperSetColumn0Width};
      L = 1;
      T = 0;
    } else {
      ops = {P ? LeftShowAllRows : LeftHideRow1};
    }
  } else if (m_mode == 1) {
    if (P) {
      ops = {UpperShowAllColumns};
      // Showing all columns would also reopen a closed left column, so that one is hidden again.
      if (!L) ops.push_back(UpperHideColumn0);
    } else {
      ops = {UpperHideColumn1};
    }
  } else {
    ops = {P ? RightShowAllRows : RightHideRow0};
  }
  for (Op op : ops) Apply(op);
  return ops;
}

bool CPaneModel::IsTabContainerVisible() const { return !m_upperHidden[0] && !m_leftHidden[0]; }

bool CPaneModel::IsPreviewVisible() const {
  switch (m_mode) {
    case 1: return !m_upperHidden[1];
    case 2: return !m_upperHidden[2] && !m_rightHidden[0];
    default: return !m_upperHidden[0] && !m_leftHidden[1];
  }
}

// Example: H 601 with a slide show and trayPreferred 400 caps the tray at 300 and leaves U at 301.
// Preview and tab then get 150 each, and the odd pixel goes to neither. In an alternate mode the
// tab takes all of U.
PaneHeights ComputePaneHeights(int H, BOOL showSlideShow, int trayPreferred, BOOL showPreview,
                               BOOL showTab, int alternateMode) {
  PaneHeights out;
  // Without a usable height the result keeps its defaults.
  if (H <= 0) return out;
  int tray = -1;
  if (showSlideShow) tray = trayPreferred < H / 2 ? trayPreferred : H / 2;
  const int U = H - (tray > 0 ? tray : 0);
  const bool previewShown = showPreview && alternateMode == 0;
  if (previewShown) {
    if (showTab) {
      out.previewRow = std::max(1, U / 2);
      out.tabRow = std::max(1, U / 2);
    } else {
      out.previewRow = U;
    }
  } else if (showTab) {
    out.tabRow = U;
  }
  out.upper = std::max(1, U);
  if (showSlideShow) out.orderPane = std::max(1, tray);
  return out;
}

AlternateLines EnterAlternateLines(const AlternateEntry& e) {
  AlternateLines out;
  const int column0 = e.mode == 1 ? e.column0 : 0;
  const int slack = e.mode == 1 ? 40 : 80;
  // Example for mode 1: extent 1000, column0 200, thumbExtent 300 and border 2 leave 1000 - 200 -
  // 300 - 40 - 4 = 456.
  out.preview = std::max(1, e.clientExtent - column0 - e.thumbExtent - slack - 2 * e.border);
  // A kept preview size is only meaningful beside its file view size: the
  // two are kept together, and without the second the preview would take
  // more than the whole frame.
  if (e.storedPreview >= 0 && e.storedFileView >= 0) {
    const int extent = e.firstInProcess ? e.frameRectExtent : e.clientExtent;
    // storedPreview only has to be present; the size is worked out anew from the file view. Extent
    // 1000, file view 350 and column0 200 give 450.
    const int preview = extent - e.storedFileView - column0;
    out.preview = preview > 0 ? preview : 20;
  }
  if (e.storedFileView >= 0) out.fileView = std::max(1, e.storedFileView);
  return out;
}

// The file view keeps its stored size and the preview takes the rest: total 1000 with 350 stored
// gives 650.
AlternateLines ShareAlternateLines(int total, int storedFileView) {
  AlternateLines out;
  if (total <= 0 || storedFileView < 0) return out;
  out.fileView = std::max(1, storedFileView);
  out.preview = std::max(1, total - out.fileView);
  return out;
}

// Equal rectangles give false, since the right edge must really differ.
bool OnlyRightEdgeMoved(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.bottom == b.bottom && a.right != b.right;
}
