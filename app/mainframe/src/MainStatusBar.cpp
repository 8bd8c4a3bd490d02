/*
 * Runs the main window's status bar, whose panes depend on the display mode: 1 and 2 have pane
 * sets of their own, any other value counts as 0. Message, rank and prefetch state are kept in
 * members, so SetDisplayMode can show them again after it has changed the panes. The prefetch
 * picture is a child window laid over a pane, and PlaceIndicator has to run whenever the panes
 * move.
 */
#include "mainframe/MainStatusBar.h"

#include <array>

#include <wx/statbmp.h>

#include "platform/ResourceUi.h"
#include "platform/uiframe/FrameWnd.h"

BOOL CMainStatusBar::Create(CFrameWnd* frame) {
  if (!CStatusBar::Create(frame, kIdMainStatusBar)) return FALSE;
  SetName("CMainStatusBar");
  m_indicators = platform::LoadResourceBitmap(frame->GetResourceHandle(), kBitmapPrefetchStrip);
  const UINT one[] = {0};
  SetIndicators(one);
  SetPaneInfo(0, 0, SBPS_NORMAL, 1500);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    // Put off until the size event is dealt with, so that the pane rectangles asked for are the
    // new ones.
    CallAfter([this] { PlaceIndicator(); });
  });
  return TRUE;
}

void CMainStatusBar::SetDisplayMode(int mode) {
  if (mode == m_displayMode) return;
  struct PaneSpec {
    int width;
    UINT style;
  };
  static constexpr std::array<PaneSpec, 4> kBrowser = {{{350, SBPS_NORMAL}, {100, SBPS_STRETCH}, {16, SBPS_NORMAL}, {80, SBPS_NORMAL}}};
  static constexpr std::array<PaneSpec, 7> kViewer = {{{350, SBPS_NORMAL}, {100, SBPS_STRETCH}, {16, SBPS_NORMAL}, {80, SBPS_NORMAL},
                                                       {30, SBPS_NORMAL}, {16, SBPS_NORMAL}, {30, SBPS_NORMAL}}};
  auto apply = [this](const auto& panes) {
    std::vector<UINT> ids(panes.size(), 0);
    SetIndicators(ids);
    for (size_t i = 0; i < panes.size(); ++i) SetPaneInfo(static_cast<int>(i), 0, panes[i].style, panes[i].width);
  };
  if (mode == 1) {
    apply(kBrowser);
  } else if (mode == 2) {
    apply(kViewer);
  } else {
    mode = 0;
    SetPaneInfo(0, 0, SBPS_NORMAL, 1500);
  }
  // Set before the calls below, as ShowRank and PlaceIndicator test it.
  m_displayMode = mode;
  RestoreMessageText();
  ShowRank();
  PlaceIndicator();
  Refresh();
}

void CMainStatusBar::SetMessageText(const std::string& text) {
  m_message = text;
  SetPaneText(0, text.c_str());
}

void CMainStatusBar::RestoreMessageText() { SetPaneText(0, m_message.c_str(), FALSE); }

void CMainStatusBar::SetRank(int rank) {
  m_rank = rank;
  ShowRank();
}

void CMainStatusBar::SetPrefetchDone(BOOL done) {
  if (m_displayMode != 2) return;
  m_prefetch = done ? 1 : 0;
  PlaceIndicator();
}

void CMainStatusBar::ShowRank() {
  // The stars go into the third pane, so at least three must exist. Ranks above 3 show three
  // stars, and a rank of 0 or less clears the pane.
  if (m_displayMode == 0 || GetFieldsCount() < 3) return;
  std::string stars;
  for (int i = 0; i < m_rank && i < 3; ++i) stars += "\xe2\x98\x85";  // a star per rank
  SetPaneText(2, stars.c_str(), FALSE);
}

void CMainStatusBar::PlaceIndicator() {
  wxRect r;
  // The picture belongs to the sixth pane, which only the viewer set has; in other modes it is
  // hidden but kept for later use.
  if (m_displayMode != 2 || GetFieldsCount() < 6 || !GetFieldRect(5, r) || !m_indicators.IsOk()) {
    if (m_indicator) m_indicator->Hide();
    return;
  }
  constexpr int kCell = 16;
  // The strip holds one 16-pixel cell per state, side by side: state 1 starts at x 16 and needs a
  // strip at least 32 wide.
  if ((m_prefetch + 1) * kCell > m_indicators.GetWidth() || m_indicators.GetHeight() < kCell) return;
  const wxBitmap cell = m_indicators.GetSubBitmap(wxRect(m_prefetch * kCell, 0, kCell, kCell));
  r.Deflate(1);
  // Centred on the pane when it is smaller than a cell, never moved right or down.
  const int dx = r.width < kCell ? (kCell - r.width) / 2 : 0;
  // A pane 12 high gives (16 - 12) / 2 = 2, so the cell starts 2 pixels above it.
  const int dy = r.height < kCell ? (kCell - r.height) / 2 : 0;
  // Created on first use and then reused; as a child window it is destroyed along with the bar.
  if (!m_indicator) m_indicator = new wxStaticBitmap(this, wxID_ANY, cell);
  m_indicator->SetBitmap(cell);
  m_indicator->SetPosition(wxPoint(r.x - dx, r.y - dy));
  m_indicator->Show();
}
