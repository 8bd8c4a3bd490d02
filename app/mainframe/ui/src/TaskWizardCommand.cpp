#include "mainframeui/TaskWizardCommand.h"

#include <wx/app.h>
#include <wx/prntbase.h>

#include "appcore/FileKinds.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "vmbwizard/VmbWizard.h"
#include "viewerui/ViewerView.h"

namespace {

// The wizard's callback carries no context: the one frame that showed it
// answers.
CTaskWizardCommand* g_wizardHost = nullptr;

BOOL WizardQuery(int query, int* out) { return g_wizardHost ? g_wizardHost->Answer(query, out) : FALSE; }

bool PrintPreviewShown() {
  for (wxWindow* w : wxTopLevelWindows) {
    if (dynamic_cast<wxPreviewFrame*>(w) && w->IsShown()) return true;
  }
  return false;
}

std::string& WizardLibraryPath() {
  static std::string path;
  return path;
}

}  // namespace

void CTaskWizardCommand::UseLibraryPath(const std::string& path) { WizardLibraryPath() = path; }

CTaskWizardCommand::CTaskWizardCommand(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(wizard::kCmdTaskWizard, [this] { ShowWizard(); });
  OnUpdateCommandUI(wizard::kCmdTaskWizard, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CTaskWizardCommand::~CTaskWizardCommand() {
  if (g_wizardHost == this) g_wizardHost = nullptr;
  if (m_library) {
    // The wizard's window goes with the frame; its library stays loaded
    // while the toolkit may still delete that window.
    if (auto destroy = reinterpret_cast<int (*)()>(::GetProcAddress(m_library, "kdestorywizard"))) destroy();
  }
}

bool CTaskWizardCommand::ShowWizard() {
  if (!m_library) m_library = ::LoadLibrary(WizardLibraryPath().empty() ? wizard::kLibraryName : WizardLibraryPath().c_str());
  auto easy = m_library ? reinterpret_cast<wizard::EasyWizardFn>(::GetProcAddress(m_library, wizard::kEasyWizardExport))
                        : nullptr;
  if (!easy) {
    if (m_library) ::FreeLibrary(m_library);
    m_library = nullptr;
    return false;
  }
  g_wizardHost = this;
  if (!easy(0, Frame().WindowHandle(), &WizardQuery)) {
    ::FreeLibrary(m_library);
    m_library = nullptr;
    return false;
  }
  return true;
}

BOOL CTaskWizardCommand::Answer(int query, int* out) {
  CCommandHost& frame = Frame();
  if (query == wizard::kQueryNoPreview) return PrintPreviewShown() ? FALSE : TRUE;
  if (query == wizard::kQueryShowAtStart) return frame.Preferences().LaunchEasyWizard ? TRUE : FALSE;
  if (query == wizard::kQuerySetShowAtStart || query == wizard::kQueryClearShowAtStart) {
    frame.Preferences().LaunchEasyWizard = query == wizard::kQuerySetShowAtStart ? 1 : 0;
    frame.Preferences().Save(frame.WindowHandle());
    return TRUE;
  }
  if (query == wizard::kQueryViewer) {
    viewer::CViewerView* v = frame.GetViewerView();
    if (!frame.IsViewerMode() || !v || !out) return FALSE;
    // The viewer's commands reach it through the frame's command route
    // (active view first, then the frame's groups), so the wizard posts
    // them to the frame.
    *reinterpret_cast<HWND*>(out) = frame.WindowHandle();
    return TRUE;
  }
  // The selection of the thumbnail list.
  CFolderModel* model = piccmd::ShownModel(frame);
  if (!model) return FALSE;
  const std::vector<int32_t> selected = piccmd::SelectedIndexes(frame);
  int pictures = 0, videos = 0, files = 0;
  for (int32_t i : selected) {
    const BROWSERITEM* item = model->GetItemAt(i);
    if (!item) continue;
    if (item->nKind == piccmd::kKindImage) ++pictures;
    if (item->nKind == piccmd::kKindVideo) ++videos;
    if (item->nKind != BI_KIND_FOLDER) ++files;
  }
  const BROWSERITEM* single = selected.size() == 1 ? model->GetItemAt(selected.front()) : nullptr;
  switch (query) {
    case wizard::kQueryPictures: return pictures > 0 ? TRUE : FALSE;
    case wizard::kQueryDiscFiles: return pictures + videos > 0 ? TRUE : FALSE;
    case wizard::kQuerySinglePicture: return single && single->nKind == piccmd::kKindImage ? TRUE : FALSE;
    case wizard::kQuerySingleVideo: return single && single->nKind == piccmd::kKindVideo ? TRUE : FALSE;
    case wizard::kQueryMailFiles: return files > 0 ? TRUE : FALSE;
    case wizard::kQueryRawFile: {
      DWORD kinds = 0;
      if (!single) return FALSE;
      appcore::GetFileTypeEx(single->szName, &kinds);
      return (kinds & piccmd::kRawFlag) ? TRUE : FALSE;
    }
    default: return FALSE;
  }
}
