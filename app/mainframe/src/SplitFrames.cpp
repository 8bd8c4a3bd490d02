/*
 * Builds the nested splitter windows and remembers the sizes of their first panes. CUpperFrame
 * puts a left frame beside an inner splitter that holds a middle pane and a right frame; the mode
 * decides which of the three places gets the real preview, while the others get a CFakeView. Sync
 * carries the hidden flags of a CPaneModel over to the splitters. Stored sizes are applied at the
 * first size event with a real extent and written back by StoreSizes.
 */
#include "mainframe/SplitFrames.h"

#include <algorithm>

#include <wx/sizer.h>

#include "appcore/AppResources.h"
#include "settings/SettingsStore.h"

namespace {
// The program's own profile, beside its other settings files.
constexpr char kProfile[] = "VMB.ini";
}  // namespace

CSplitFrame::CSplitFrame(wxWindow* parent, wxWindowID id, const char* name)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 200), wxBORDER_NONE, name) {
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // Without Skip the panel's own size handling would not run and the sizer would not lay out the
    // splitter.
    e.Skip();
    // Waits for a real extent, because the fallback size is a share of it; m_splitter is null
    // until CreateSplitter has run.
    if (m_firstSizePending && m_splitter && e.GetSize().x > 0 && e.GetSize().y > 0) OnFirstSize();
  });
}

CSplitFrame::~CSplitFrame() = default;

bool CSplitFrame::CreateSplitter(int rows, int cols) {
  m_splitter = new CSplitterWnd;
  if (!m_splitter->CreateStatic(this, rows, cols, PaneId(0, 0))) return false;
  // A single row means panes side by side, so the first size is a width; otherwise it is a height.
  m_columns = rows == 1;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_splitter, 1, wxEXPAND);
  SetSizer(sizer);
  return true;
}

// Gives -1 for a frame without a size key and kDefaultFirstSize when a name or the setting is
// missing.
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
  // With one pane hidden there is no meaningful sash position, so the stored value is left as it
  // was.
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
  // A negative size means three quarters of the extent: a height of 400 puts the sash at 300.
  if (first < 0) first = (m_columns ? size.x : size.y) * 3 / 4;
  if (m_splitter->IsSplit()) m_splitter->SetSashPosition(first < 1 ? 1 : first);
}

// h0 takes precedence. h1 is measured from the bottom, so h1 120 in a height of 500 puts the sash
// at 380. If neither is positive, the sash stays.
void CSplitFrame::SetRowHeights(int h0, int h1) {
  if (m_columns || !m_splitter || !m_splitter->IsSplit()) return;
  if (h0 > 0) {
    m_splitter->SetSashPosition(h0);
  } else if (h1 > 0) {
    m_splitter->SetSashPosition(std::max(1, m_splitter->GetClientSize().y - h1));
  }
}

CLeftFrame::CLeftFrame(wxWindow* parent, wxWindowID id, int mode) : CSplitFrame(parent, id, "CLeftFrame") {
  CreateSplitter(2, 1);
  m_tab = new CTabContainer(m_splitter, PaneId(0, 0));
  wxWindow* lower;
  if (mode > 0) {
    lower = new CFakeView(m_splitter, PaneId(1, 0));
  } else {
    // m_preview is set only here, where the left frame holds the real preview; with a positive
    // mode the lower row is a placeholder and starts hidden.
    lower = m_preview = new CPreviewPane(m_splitter, PaneId(1, 0));
  }
  m_splitter->SetPanes(m_tab, lower, 100);
  if (mode > 0) m_splitter->ShowPane(1, FALSE);
}

CRightFrame::CRightFrame(wxWindow* parent, wxWindowID id, int mode) : CSplitFrame(parent, id, "CRightFrame") {
  CreateSplitter(2, 1);
  wxWindow* top;
  if (mode == 2) {
    top = m_preview = new CPreviewPane(m_splitter, PaneId(0, 0));
  } else {
    top = new CFakeView(m_splitter, PaneId(0, 0));
  }
  m_fileView = new CFileView(m_splitter, PaneId(1, 0));
  m_splitter->SetPanes(top, m_fileView, 200);
  if (mode != 2) m_splitter->ShowPane(0, FALSE);
}

CUpperFrame::CUpperFrame(wxWindow* parent, wxWindowID id, int mode)
    : CSplitFrame(parent, id, "CUpperFrame"), m_mode(mode < 0 || mode > 2 ? 0 : mode) {
  CreateSplitter(1, 2);
  // Uses m_mode rather than mode, so the child frames also see an out-of-range value as 0.
  m_left = new CLeftFrame(m_splitter, PaneId(0, 0), m_mode);
  m_inner = new CSplitterWnd;
  m_inner->CreateStatic(m_splitter, 1, 2, PaneId(0, 1));
  if (m_mode == 1) {
    m_middle = new CPreviewPane(m_inner, PaneId(0, 1));
  } else {
    m_middle = new CFakeView(m_inner, PaneId(0, 1));
  }
  m_right = new CRightFrame(m_inner, PaneId(0, 2), m_mode);
  m_inner->SetPanes(m_middle, m_right, 300);
  if (m_mode != 1) m_inner->ShowPane(0, FALSE);
  m_splitter->SetPanes(m_left, m_inner, 200);
}

CPreviewPane* CUpperFrame::GetPreviewPane() const {
  switch (m_mode) {
    // m_middle may hold either kind of pane, but in mode 1 the constructor has put a CPreviewPane
    // there.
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
  // The model counts upper columns across both splitters: column 0 is m_left, while columns 1 and
  // 2 are panes 0 and 1 of m_inner.
  apply(m_inner, model.UpperColumnHidden(1), model.UpperColumnHidden(2));
  // The inner splitter is never hidden, so one pane remains when the left column closes.
  apply(m_splitter, model.UpperColumnHidden(0), false);
  // Has to follow the calls above, since the sash can be placed only once both panes are shown.
  if (setColumn0Width && model.Column0Width() > 0 && m_splitter->IsSplit()) m_splitter->SetSashPosition(model.Column0Width());
  Layout();
}

// Covers the three frames' own splitters; the sash of m_inner is not stored.
void CUpperFrame::StoreSizes() const {
  StoreFirstSize();
  m_left->StoreFirstSize();
  m_right->StoreFirstSize();
}
