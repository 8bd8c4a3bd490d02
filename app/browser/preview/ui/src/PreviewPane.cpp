/*
 * Hosts the preview panels, at most one for each kind, and connects them to the model that is told
 * which item to show. ShowItem, Clear and ReloadPanel go to m_model, which was given the pane
 * itself, while Create, Show, Fit, SetRealPath and SetFile act on a single panel by its kind.
 * Calls for a kind that has no panel yet are ignored. Commands and state queries from outside go
 * to the current panel.
 */
#include "previewui/PreviewPane.h"

#include <wx/settings.h>

#include "appcore/FileKinds.h"
#include "preview/PanelRules.h"
#include "previewui/ImagePreviewPanel.h"
#include "previewui/MediaPreviewPanel.h"
#include "previewui/OtherPreviewPanels.h"
#include "vfs/VfsManager.h"

using namespace preview;

namespace {
// Shared by all panes and built on first use, so it can be set before a pane exists.
CPreviewPane::ItemFinder& Finder() {
  static CPreviewPane::ItemFinder finder;
  return finder;
}

// Gives the model a matching pair of functions: a real path obtained with get is given back with
// release.
RealPaths VfsRealPaths() {
  RealPaths r;
  r.get = [](const std::string& path, std::string& real) {
    return CVfsManager::Instance().GetRealPath(path, real, 1, TRUE, TRUE) != FALSE;
  };
  r.release = [](const std::string& path) { CVfsManager::Instance().ReleaseRealPath(path, FALSE, TRUE); };
  return r;
}
}  // namespace

void CPreviewPane::SetItemFinder(ItemFinder finder) { Finder() = std::move(finder); }

CPreviewPane::CPreviewPane(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(200, 100), wxBORDER_NONE, "CPreviewPane"),
      m_model(*this, VfsRealPaths(),
              [](const std::string& path) { return appcore::GetVideoFormatList().IsVideoFile(path.c_str()) != 0; }) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    for (CPreviewPanel* p : m_panels)
      if (p) p->SetSize(GetClientSize());
    e.Skip();
  });
  // The picture, sound and video panels are made at once, the others when
  // an item first needs them.
  for (int kind : {kPanelImage, kPanelAudio, kPanelVideo}) Create(kind);
}

// Files are let go while the pane is still whole: a null file makes the media panels close their
// players. The panels themselves are child windows, which wxWidgets destroys with the pane.
CPreviewPane::~CPreviewPane() {
  m_model.ReleaseMaterialized();
  for (CPreviewPanel*& p : m_panels) {
    if (p) p->SetFile(nullptr);
  }
}

// Kind 0, negative kinds and those past the end of the table give null, as does a panel not made
// yet; callers test for that.
CPreviewPanel* CPreviewPane::Panel(int kind) const {
  return kind > 0 && kind < static_cast<int>(m_panels.size()) ? m_panels[static_cast<size_t>(kind)] : nullptr;
}

CPreviewPanel* CPreviewPane::MakePanel(int kind) {
  switch (kind) {
    case kPanelImage: return new CImagePreviewPanel(this);
    case kPanelAudio: return new CAudioPreviewPanel(this);
    case kPanelVideo: return new CVideoPreviewPanel(this);
    case kPanelOtherFile: return new CFilePreviewPanel(this);
    case kPanelSlideshow: return new CSlideshowPreviewPanel(this);
    default: return nullptr;
  }
}

// Safe to repeat: an existing panel counts as success. A panel whose own Create fails is destroyed
// and not stored, so a later call can try again.
bool CPreviewPane::Create(int kind) {
  if (Panel(kind)) return true;
  CPreviewPanel* panel = MakePanel(kind);
  if (!panel) return false;
  wxWindow* focus = wxWindow::FindFocus();
  if (!panel->Create()) {
    panel->Destroy();
    return false;
  }
  panel->SetSize(GetClientSize());
  m_panels[static_cast<size_t>(kind)] = panel;
  // Making a panel never takes the keyboard focus from where it was.
  if (focus && focus != wxWindow::FindFocus()) focus->SetFocus();
  return true;
}

void CPreviewPane::SetFile(int kind, const char* path) {
  if (CPreviewPanel* p = Panel(kind)) p->SetFile(path);
}

void CPreviewPane::Show(int kind, bool show) {
  if (CPreviewPanel* p = Panel(kind)) p->Show(show);
}

// PanelLayout is called directly as well, because setting a size the panel already has need not
// raise a size event.
void CPreviewPane::Fit(int kind) {
  if (CPreviewPanel* p = Panel(kind)) {
    p->SetSize(GetClientSize());
    p->PanelLayout();
  }
}

// Has to come before SetFile, since panels read their real path while taking the new file.
void CPreviewPane::SetRealPath(int kind, const std::string& real) {
  if (CPreviewPanel* p = Panel(kind)) p->SetRealPath(real);
}

const std::string& CPreviewPane::RealPath(int kind) const {
  // Gives the returned reference something lasting to point to when there is no panel.
  static const std::string empty;
  CPreviewPanel* p = Panel(kind);
  return p ? p->RealPath() : empty;
}

void CPreviewPane::ShowItem(const BROWSERITEM* item, const std::string& folder, int show, int onlyIfChanged) {
  m_model.ShowItem(item, folder, show != 0, onlyIfChanged != 0);
}

// Asks the installed finder for the item first and builds one from the path only if that fails. If
// neither works, the model is told to show no item.
void CPreviewPane::ShowItem(const std::string& path, int onlyIfChanged) {
  BROWSERITEM item{};
  const bool found = !path.empty() && ((Finder() && Finder()(path, &item)) || MakePreviewItem(path, &item));
  if (!found) {
    m_model.ShowItem(nullptr, {}, false, false);
    return;
  }
  // The search starts before a trailing slash, so "/a/b" and "/a/b/" both give the folder "/a/".
  // For "/" alone the folder is "/", and a name without a slash gives an empty folder.
  const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  m_model.ShowItem(&item, folder, true, onlyIfChanged != 0);
}

void CPreviewPane::Clear() { m_model.Clear(); }

void CPreviewPane::ReloadPanel() { m_model.ReloadPanel(); }

// The panel stops using the file before the model releases it; ResumePanel is the counterpart.
void CPreviewPane::StopPanel(int wait) {
  if (CPreviewPanel* p = CurrentPanel()) p->Stop(wait);
  m_model.ReleaseMaterialized();
}

void CPreviewPane::ResumePanel() {
  if (CPreviewPanel* p = CurrentPanel()) p->Resume();
  m_model.Materialize();
}

int CPreviewPane::GetPanelState() const {
  CPreviewPanel* p = CurrentPanel();
  return p ? p->BusyWord() : 0;
}

// Only the picture panel takes a new state; for other kinds the call is ignored.
void CPreviewPane::SetPanelState(int state) {
  CPreviewPanel* p = CurrentPanel();
  if (!p || p->Kind() != kPanelImage) return;
  p->SetBusyWord(state);
  p->Reset();
}

void CPreviewPane::SetPanelOption(int option) {
  if (CPreviewPanel* p = CurrentPanel()) p->SetOptionWord(option);
}

// Outside media mode a pane that isn't visible doesn't start anything. Both branches only post a
// command, so playing or opening begins after this call has returned.
void CPreviewPane::PlayMedia(bool mediaMode) {
  if (!mediaMode && !IsShownOnScreen()) return;
  const int kind = m_model.Kind();
  CPreviewPanel* p = Panel(kind);
  if (!p) return;
  if (kind == kPanelAudio || kind == kPanelVideo)
    p->Tenth();
  else if (kind == kPanelOtherFile)
    p->PostMessage(WM_COMMAND, cmd::kOpenFile, 0);
}

void CPreviewPane::StopMediaPlayback(int arg) {
  const int kind = m_model.Kind();
  if (kind != kPanelAudio && kind != kPanelVideo) return;
  // The audio panel derives from the video panel, so one cast serves both kinds.
  if (auto* p = dynamic_cast<CVideoPreviewPanel*>(Panel(kind))) p->StopPlayer(arg);
}

void CPreviewPane::OnPanelCommand(int id) {
  if (CPreviewPanel* p = CurrentPanel()) p->OnPanelCommand(id);
}

int CPreviewPane::OnUpdatePanelCommand(CCmdUI* ui) {
  CPreviewPanel* p = CurrentPanel();
  return p ? p->OnUpdatePanelCommand(ui) : 0;
}

// Unlike OnPanelCommand, this needs the panel to be visible, so a hidden preview doesn't react to
// range commands.
void CPreviewPane::OnPanelRangeCommand(int id) {
  CPreviewPanel* p = CurrentPanel();
  if (p && IsShownOnScreen() && p->IsShown()) p->OnRangeCommand(id);
}
