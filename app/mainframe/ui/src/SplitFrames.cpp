#include "mainframeui/SplitFrames.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/sizer.h>

#include "appcore/AppResources.h"
#include "platform/ui/WindowSystem.h"
#include "settings/SettingsStore.h"

namespace {
// The program's own profile, beside its other settings files.
constexpr char kProfile[] = "VMB.ini";

// The splitter's pane 0 or 1 (row or column by its shape).
wxWindow* PaneAt(const CSplitterWnd* s, int index) {
  return s->GetRowCount() == 2 ? s->GetPane(index, 0) : s->GetPane(0, index);
}

// Puts `pane` (a child of the splitter) in place of pane `index` and
// destroys the old one; which panes are shown does not change, and the
// first pane's size becomes `sash` when it is above 0.
void ReplacePane(CSplitterWnd* s, int index, wxWindow* pane, int sash) {
  wxWindow* old = PaneAt(s, index);
  wxWindow* other = PaneAt(s, 1 - index);
  const bool shown[2] = {s->IsPaneShown(0) != FALSE, s->IsPaneShown(1) != FALSE};
  if (sash <= 0) sash = s->IsSplit() ? s->GetSashPosition() : 200;
  // Let the other pane stand alone while the old one leaves.
  s->ShowPane(1 - index, TRUE);
  s->ShowPane(index, FALSE);
  pane->SetMinSize(wxDefaultSize);
  if (index == 0) {
    s->SetPanes(pane, other, sash);
  } else {
    s->SetPanes(other, pane, sash);
  }
  for (int i = 0; i < 2; ++i) {
    if (!shown[i]) s->ShowPane(i, FALSE);
  }
  if (old) old->Destroy();
}

// Panes are as small as the user drags them: the size a window is made
// with would otherwise be its minimum.
template <class W>
W* Free(W* pane) {
  pane->SetMinSize(wxDefaultSize);
  return pane;
}

// Puts the two panes in the splitter, free of their minimum sizes.
void PutPanes(CSplitterWnd* s, wxWindow* first, wxWindow* second, int sash) {
  s->SetPanes(Free(first), Free(second), sash);
}

// Whether the layout mode's preview line has been sized once in this run:
// the first time the window may not have its final size yet.
bool g_alternateSized = false;
}  // namespace

CSplitFrame::CSplitFrame(wxWindow* parent, wxWindowID id, const char* name)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 200), wxBORDER_NONE, name) {
  SetMinSize(wxDefaultSize);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    if (m_firstSizePending && m_splitter && e.GetSize().x > 0 && e.GetSize().y > 0) OnFirstSize();
  });
}

CSplitFrame::~CSplitFrame() = default;

bool CSplitFrame::CreateSplitter(int rows, int cols) {
  m_splitter = new CSplitterWnd;
  if (!m_splitter->CreateStatic(this, rows, cols, PaneId(0, 0))) return false;
  m_columns = rows == 1;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_splitter, 1, wxEXPAND);
  SetSizer(sizer);
  return true;
}

int CSplitFrame::ReadStoredFirstSize() const {
  const UINT key = GetSizeKeyId();
  if (!key) return -1;
  const std::string section = appcore::LoadAppString(kSizeSection);
  const std::string name = appcore::LoadAppString(key);
  if (section.empty() || name.empty()) return kDefaultFirstSize;
  return CSettingsStore().GetInt(section.c_str(), name.c_str(), kDefaultFirstSize, kProfile);
}

void CSplitFrame::StoreFirstSize() const {
  const UINT key = GetSizeKeyId();
  if (!key || !m_splitter || !m_splitter->IsSplit()) return;
  const std::string section = appcore::LoadAppString(kSizeSection);
  const std::string name = appcore::LoadAppString(key);
  if (section.empty() || name.empty()) return;
  CSettingsStore().WriteInt(section.c_str(), name.c_str(), m_splitter->GetSashPosition(), kProfile);
}

void CSplitFrame::OnFirstSize() {
  m_firstSizePending = false;
  const wxSize size = GetClientSize();
  int first = ReadStoredFirstSize();
  if (first < 0) first = (m_columns ? size.x : size.y) * 3 / 4;
  if (m_splitter->IsSplit()) m_splitter->SetSashPosition(first < 1 ? 1 : first);
}

void CSplitFrame::SetRowHeights(int h0, int h1) {
  if (m_columns || !m_splitter || !m_splitter->IsSplit()) return;
  if (h0 > 0) {
    m_splitter->SetSashPosition(h0);
  } else if (h1 > 0) {
    m_splitter->SetSashPosition(std::max(1, m_splitter->GetClientSize().y - m_splitter->GetSashSize() - h1));
  }
}

void CSplitFrame::GetRowHeights(int& h0, int& h1) const {
  h0 = h1 = 0;
  if (m_columns || !m_splitter) return;
  if (m_splitter->IsPaneShown(0)) h0 = PaneAt(m_splitter, 0)->GetSize().y;
  if (m_splitter->IsPaneShown(1)) h1 = PaneAt(m_splitter, 1)->GetSize().y;
}

CLeftFrame::CLeftFrame(wxWindow* parent, wxWindowID id, int mode, const TabContainerFactory& makeTab)
    : CSplitFrame(parent, id, "CLeftFrame") {
  CreateSplitter(2, 1);
  m_tab = makeTab(m_splitter);
  m_tab->SetId(PaneWindowId(0, 0));
  wxWindow* lower;
  if (mode > 0) {
    lower = new CFakeView(m_splitter, PaneWindowId(1, 0));
  } else {
    lower = m_preview = new CPreviewPane(m_splitter, PaneWindowId(1, 0));
  }
  PutPanes(m_splitter, m_tab, lower, 100);
  if (mode > 0) m_splitter->ShowPane(1, FALSE);
}

void CLeftFrame::ShowPlaceholder() {
  if (!m_preview) return;
  m_preview = nullptr;
  ReplacePane(m_splitter, 1, new CFakeView(m_splitter, PaneWindowId(1, 0)), 0);
  if (m_splitter->IsPaneShown(0)) m_splitter->ShowPane(1, FALSE);
}

void CLeftFrame::ShowPreview() {
  if (!m_preview) {
    m_preview = new CPreviewPane(m_splitter, PaneWindowId(1, 0));
    ReplacePane(m_splitter, 1, m_preview, 0);
  }
  m_splitter->ShowPane(1, TRUE);
}

CRightFrame::CRightFrame(wxWindow* parent, wxWindowID id, int mode) : CSplitFrame(parent, id, "CRightFrame") {
  CreateSplitter(2, 1);
  wxWindow* top;
  if (mode == 2) {
    top = m_preview = new CPreviewPane(m_splitter, PaneWindowId(0, 0));
  } else {
    top = new CFakeView(m_splitter, PaneWindowId(0, 0));
  }
  m_fileView = new CFileView(m_splitter, PaneWindowId(1, 0));
  PutPanes(m_splitter, top, m_fileView, 200);
  if (mode != 2) m_splitter->ShowPane(0, FALSE);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    if (!IsShownOnScreen()) return;
    // Counted from the window's own place rather than read from the
    // screen: the same edges move, and nothing is asked of a window that
    // the display has not shown yet (on Wayland at start).
    wxPoint at = GetPosition();
    for (wxWindow* w = GetParent(); w && !w->IsTopLevel(); w = w->GetParent()) at += w->GetPosition();
    if (wxWindow* top = wxGetTopLevelParent(this)) at += top->GetPosition();
    const wxRect r(at, GetSize());
    const RECT now{r.x, r.y, r.x + r.width, r.y + r.height};
    const RECT before = m_lastRect;
    m_lastRect = now;
    if (m_onResized) m_onResized(before, now);
  });
}

void CRightFrame::PutPreviewOnTop(int height) {
  if (!m_preview) {
    m_preview = new CPreviewPane(m_splitter, PaneWindowId(0, 0));
    ReplacePane(m_splitter, 0, m_preview, height);
  }
  m_splitter->ShowPane(0, TRUE);
  if (height > 0 && m_splitter->IsSplit()) m_splitter->SetSashPosition(height);
}

void CRightFrame::PutPlaceholderOnTop() {
  if (m_preview) {
    m_preview = nullptr;
    ReplacePane(m_splitter, 0, new CFakeView(m_splitter, PaneWindowId(0, 0)), 0);
  }
  m_splitter->ShowPane(0, FALSE);
}

CUpperFrame::CUpperFrame(wxWindow* parent, wxWindowID id, int mode, const TabContainerFactory& makeTab)
    : CSplitFrame(parent, id, "CUpperFrame") {
  CreateSplitter(1, 2);
  // The left frame starts with its placeholder in an alternate mode; the
  // middle column and the right frame start as in mode 0, and the main
  // frame enters the layout's mode once the frames are attached.
  m_left = new CLeftFrame(m_splitter, PaneWindowId(0, 0), mode < 0 || mode > 2 ? 0 : mode, makeTab);
  m_inner = new CSplitterWnd;
  m_inner->CreateStatic(m_splitter, 1, 2, PaneId(0, 1));
  m_middle = new CFakeView(m_inner, PaneWindowId(0, 1));
  m_right = new CRightFrame(m_inner, PaneWindowId(0, 2), 0);
  PutPanes(m_inner, m_middle, m_right, 300);
  m_inner->ShowPane(0, FALSE);
  PutPanes(m_splitter, m_left, m_inner, 200);
  m_right->m_onResized = [this](const RECT& before, const RECT& after) {
    // Growing or shrinking the window moves only the right edge: the
    // three-column sizes then follow what is shown.
    if (m_layout && m_layout->AlternateMode == 1 && m_mode == 1 && OnlyRightEdgeMoved(before, after))
      SaveAlternateSizes();
  };
}

void CUpperFrame::SetColumnWidths(int w0, int w1, int w2) {
  if (w0 < 0 && w1 < 0 && w2 < 0) return;
  if (w0 > 0 && m_splitter->IsSplit()) {
    m_splitter->SetSashPosition(w0);
    m_splitter->UpdateSize();
  }
  if (!m_inner->IsSplit()) return;
  // The last column takes what the others leave.
  if (w1 > 0) {
    m_inner->SetSashPosition(w1);
  } else if (w2 > 0) {
    m_inner->SetSashPosition(std::max(1, m_inner->GetClientSize().x - m_inner->GetSashSize() - w2));
  }
  m_inner->UpdateSize();
}

void CUpperFrame::GetColumnWidths(int& w0, int& w1, int& w2) const {
  w0 = m_splitter->IsPaneShown(0) ? m_left->GetSize().x : 0;
  w1 = m_inner->IsPaneShown(0) ? m_middle->GetSize().x : 0;
  w2 = m_inner->IsPaneShown(1) ? m_right->GetSize().x : 0;
}

void CUpperFrame::SaveAlternateSizes() {
  if (!m_layout) return;
  if (m_mode == 1) {
    int w0, w1, w2;
    GetColumnWidths(w0, w1, w2);
    if (w1 <= 0 || w2 <= 0) return;  // the preview is switched off: nothing to keep
    m_layout->AlternateMode1_PreviewWidth = w1;
    m_layout->AlternateMode1_FileViewWidth = w2;
  } else if (m_mode == 2) {
    int h0, h1;
    m_right->GetRowHeights(h0, h1);
    if (h0 <= 0 || h1 <= 0) return;
    m_layout->AlternateMode2_PreviewHeight = h0;
    m_layout->AlternateMode2_FileViewHeight = h1;
  }
}

void CUpperFrame::LeaveAlternateMode(bool keepSizes) {
  if (m_mode == 0) return;
  if (keepSizes) SaveAlternateSizes();
  if (m_model) m_model->LeaveAlternateMode();
  if (m_mode == 1) {
    m_inner->ShowPane(0, TRUE);
    ReplacePane(m_inner, 0, m_middle = new CFakeView(m_inner, PaneWindowId(0, 1)), 0);
    m_inner->ShowPane(0, FALSE);
  } else {
    m_right->PutPlaceholderOnTop();
  }
  m_mode = 0;
  if (m_model) Sync(*m_model, false);
  Layout();
}

void CUpperFrame::EnterAlternateMode(bool threeColumns) {
  if (!m_layout || !m_model) return;
  LeaveAlternateMode(true);
  const CLayoutSettings& layout = *m_layout;
  const wxSize client = GetClientSize();
  const RECT& frame = layout.FrameRect;
  AlternateEntry e;
  e.mode = threeColumns ? 1 : 2;
  e.firstInProcess = !g_alternateSized;
  g_alternateSized = true;
  m_model->EnterAlternateMode(threeColumns);
  if (threeColumns) {
    int w0, w1, w2;
    // Every column shows in mode 1; the left one is measured as shown.
    m_splitter->ShowPane(0, TRUE);
    GetColumnWidths(w0, w1, w2);
    // The panes share what the two splitter bars leave.
    e.clientExtent = client.x - m_splitter->GetSashSize() - m_inner->GetSashSize();
    e.frameRectExtent = frame.right - frame.left;
    e.column0 = w0;
    e.thumbExtent = layout.ThumbSize.cx;
    e.border = std::max(1, wxSystemSettings::GetMetric(wxSYS_BORDER_X, this));
    e.storedPreview = layout.AlternateMode1_PreviewWidth;
    e.storedFileView = layout.AlternateMode1_FileViewWidth;
    const AlternateLines lines = EnterAlternateLines(e);
    m_middle = new CPreviewPane(m_inner, PaneWindowId(0, 1));
    ReplacePane(m_inner, 0, m_middle, lines.preview);
    m_mode = 1;
    Sync(*m_model, false);
    SetColumnWidths(-1, lines.preview, lines.fileView);
  } else {
    e.clientExtent = client.y - m_right->GetSplitter()->GetSashSize();
    e.frameRectExtent = frame.bottom - frame.top;
    e.thumbExtent = layout.ThumbSize.cy;
    e.border = std::max(1, wxSystemSettings::GetMetric(wxSYS_BORDER_Y, this));
    e.storedPreview = layout.AlternateMode2_PreviewHeight;
    e.storedFileView = layout.AlternateMode2_FileViewHeight;
    const AlternateLines lines = EnterAlternateLines(e);
    m_right->PutPreviewOnTop(lines.preview);
    m_mode = 2;
    Sync(*m_model, false);
    m_right->SetRowHeights(lines.preview, lines.fileView);
  }
  Layout();
}

CPreviewPane* CUpperFrame::GetPreviewPane() const {
  switch (m_mode) {
    case 1: return dynamic_cast<CPreviewPane*>(m_middle);
    case 2: return m_right->GetPreview();
    default: return m_left->GetPreview();
  }
}

void CUpperFrame::Sync(const CPaneModel& model, bool setColumn0Width) {
  // Shown lines first, so that a splitter never has to hide its last pane.
  auto apply = [](CSplitterWnd* s, bool hide0, bool hide1) {
    if (!hide0) s->ShowPane(0, TRUE);
    if (!hide1) s->ShowPane(1, TRUE);
    if (hide0) s->ShowPane(0, FALSE);
    if (hide1) s->ShowPane(1, FALSE);
  };
  apply(m_left->GetSplitter(), model.LeftRowHidden(0), model.LeftRowHidden(1));
  apply(m_right->GetSplitter(), model.RightRowHidden(0), model.RightRowHidden(1));
  apply(m_inner, model.UpperColumnHidden(1), model.UpperColumnHidden(2));
  apply(m_splitter, model.UpperColumnHidden(0), false);
  if (setColumn0Width && model.Column0Width() > 0 && m_splitter->IsSplit()) m_splitter->SetSashPosition(model.Column0Width());
  Layout();
}

void CUpperFrame::StoreSizes() const {
  StoreFirstSize();
  m_left->StoreFirstSize();
  m_right->StoreFirstSize();
}
