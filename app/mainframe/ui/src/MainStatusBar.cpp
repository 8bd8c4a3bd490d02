/*
 * Builds a status bar whose panes follow a display mode: one wide message pane, four panes for the
 * browser, or seven for the viewer, which adds a prefetch indicator and a button. The rank icon,
 * indicator and button are child windows laid over panes by hand, so SetDisplayMode and the resize
 * handler both place them again. The message, rank and prefetch state are kept in members, which
 * lets them be shown again after the panes have been rebuilt.
 */
#include "mainframeui/MainStatusBar.h"

#include <array>

#include <wx/dcclient.h>
#include <wx/statbmp.h>

#include "appdialogs/ThemedButton.h"
#include "appdialogs/UxTheme.h"

#include "platform/ResourceUi.h"
#include "platform/uiframe/FrameWnd.h"

CMainStatusBar::CMainStatusBar() = default;
CMainStatusBar::~CMainStatusBar() = default;

BOOL CMainStatusBar::Create(CFrameWnd* frame) {
  if (!CStatusBar::Create(frame, kIdMainStatusBar)) return FALSE;
  SetName("CMainStatusBar");
  // The viewer's button, shown in its mode only, with a hand over it.
  m_theme = std::make_unique<CUxTheme>();
  m_button = new CThemedButton;
  m_button->Create(this, kIdStatusButton, wxString(), wxDefaultPosition,
                   wxSize(kStatusButtonSide, kStatusButtonSide));
  m_button->SetTheme(m_theme.get());
  m_button->SetFlat(TRUE, FALSE);
  m_button->SetCursor(wxCursor(wxCURSOR_HAND));
  m_button->Hide();
  m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_onButton) m_onButton();
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    const int pane = PaneAt(e.GetPosition());
    if (pane >= 0 && m_onDoubleClick) m_onDoubleClick(pane);
  });
  m_lib = frame->GetResourceHandle();
  m_indicators = platform::LoadResourceBitmap(m_lib, kBitmapPrefetchStrip);
  const UINT one[] = {0};
  SetIndicators(one);
  SetPaneInfo(0, 0, SBPS_NORMAL, 1500);
  // Skip lets the base class handle the size event too, and CallAfter delays the placing until
  // that is done, since the placing depends on the field rectangles of the new size.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] {
      PlaceIndicator();
      PlaceButton();
      ShowRank();
    });
  });
  return TRUE;
}

// Only ever widens: a pane that is wide enough keeps its width, and a stretching pane is left
// alone. With text 60 pixels wide and 7-pixel characters, 60 + 14 = 74 is needed, so a pane of 80
// stays and one of 30 becomes 74.
void CMainStatusBar::FitPaneToText(int index, const std::string& text) {
  if (index < 0 || index >= GetFieldsCount() || text.empty()) return;
  UINT id = 0, style = 0;
  int width = 0;
  GetPaneInfo(index, id, style, width);
  if (style & SBPS_STRETCH) return;
  // The field's own margins and border take about a character each side.
  const int needed = GetTextExtent(wxString::FromUTF8(text)).x + 2 * GetCharWidth();
  if (needed > width) SetPaneInfo(index, id, style, needed);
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
  // Stored before the calls below, because ShowRank, PlaceIndicator and PlaceButton read the mode
  // to decide whether their pane is in use.
  m_displayMode = mode;
  RestoreMessageText();
  ShowRank();
  PlaceIndicator();
  PlaceButton();
  Refresh();
}

int CMainStatusBar::PaneAt(const wxPoint& pt) const {
  for (int i = 0; i < GetFieldsCount(); ++i) {
    wxRect r;
    if (GetFieldRect(i, r) && r.Contains(pt)) return i;
  }
  return -1;
}

void CMainStatusBar::PlaceButton() {
  if (!m_button) return;
  wxRect r;
  if (m_displayMode != 2 || GetFieldsCount() < 7 || !GetFieldRect(6, r)) {
    m_button->Hide();
    return;
  }
  // The top comes from pane 6, but the left edge comes from the client width, so the button ends
  // flush with the bar's right edge whatever the pane's width.
  m_button->SetPosition(wxPoint(GetClientSize().x - kStatusButtonSide, r.y));
  m_button->Show();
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
  if (m_displayMode == 0 || GetFieldsCount() <= kRankPane) return;
  // The browser list's rank icon, drawn at the pane's top-left corner; a
  // star per rank where the resource library has no such icon.
  wxIcon icon;
  // Ranks 1 to 3 use consecutive icon ids, so rank 3 loads kFirstRankIcon + 2. A rank of 0 or less
  // gives neither icon nor stars, which leaves the pane empty.
  if (m_rank >= 1 && m_rank <= 3) icon = platform::LoadResourceIcon(m_lib, kFirstRankIcon + static_cast<UINT>(m_rank) - 1);
  std::string stars;
  if (!icon.IsOk()) {
    for (int i = 0; i < m_rank && i < 3; ++i) stars += "\xe2\x98\x85";
  }
  SetPaneText(kRankPane, stars.c_str(), FALSE);
  wxRect r;
  if (icon.IsOk() && GetFieldRect(kRankPane, r)) {
    if (!m_rankIcon) m_rankIcon = new wxStaticBitmap(this, wxID_ANY, wxBitmap(icon));
    m_rankIcon->SetBitmap(wxBitmap(icon));
    m_rankIcon->SetPosition(r.GetTopLeft());
    m_rankIcon->Show();
  } else if (m_rankIcon) {
    m_rankIcon->Hide();
  }
}

void CMainStatusBar::PlaceIndicator() {
  wxRect r;
  if (m_displayMode != 2 || GetFieldsCount() < 6 || !GetFieldRect(5, r) || !m_indicators.IsOk()) {
    if (m_indicator) m_indicator->Hide();
    return;
  }
  constexpr int kCell = 16;
  // The strip is a row of 16-pixel cells chosen by m_prefetch. The done state, 1, needs a strip at
  // least 32 pixels wide and is cut from x = 16.
  if ((m_prefetch + 1) * kCell > m_indicators.GetWidth() || m_indicators.GetHeight() < kCell) return;
  const wxBitmap cell = m_indicators.GetSubBitmap(wxRect(m_prefetch * kCell, 0, kCell, kCell));
  r.Deflate(1);
  // Centred on the pane when it is smaller than a cell, never moved right or down.
  const int dx = r.width < kCell ? (kCell - r.width) / 2 : 0;
  const int dy = r.height < kCell ? (kCell - r.height) / 2 : 0;
  if (!m_indicator) m_indicator = new wxStaticBitmap(this, wxID_ANY, cell);
  m_indicator->SetBitmap(cell);
  m_indicator->SetPosition(wxPoint(r.x - dx, r.y - dy));
  m_indicator->Show();
}
