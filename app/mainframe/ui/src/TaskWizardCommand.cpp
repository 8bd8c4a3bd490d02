#include "mainframeui/TaskWizardCommand.h"

#include <wx/app.h>
#include <wx/prntbase.h>
#include <wx/toplevel.h>

#include "Mailgate/Mailgate.h"
#include "appcore/FileKinds.h"
#include "mainframe/TaskWizardRules.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/ui/Messages.h"
#include "vmbwizard/VmbWizard.h"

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

void CTaskWizardCommand::StepAside() {
  if (!m_library) return;
  wxWindow* frame = platform::ui::GetHandleWindow(Frame().WindowHandle());
  auto* sheet = dynamic_cast<wxTopLevelWindow*>(frame ? wxWindow::FindWindowByName(wizard::kSheetName, frame) : nullptr);
  // Hidden, not minimised: a window manager minimises the window a
  // minimised one stands over with it. The wizard's command shows it again
  // as it was.
  if (sheet && sheet->IsShown()) sheet->Hide();
}

BOOL CTaskWizardCommand::Answer(int query, int* out) {
  CCommandHost& frame = Frame();
  if (query == wizard::kQueryNoPreview) return PrintPreviewShown() ? FALSE : TRUE;
  if (query == wizard::kQueryShowAtStart) return frame.Preferences().LaunchEasyWizard ? TRUE : FALSE;
  if (query == wizard::kQuerySetShowAtStart || query == wizard::kQueryClearShowAtStart) {
    frame.Preferences().LaunchEasyWizard = query == wizard::kQuerySetShowAtStart ? 1 : 0;
    frame.Preferences().Save(frame.WindowHandle());
    return FALSE;
  }
  if (query == wizard::kQueryViewer) {
    if (!out) return FALSE;
    *reinterpret_cast<HWND*>(out) = nullptr;
    if (!frame.IsViewerMode()) return FALSE;
    // The viewer's commands reach it through the frame's command route
    // (active view first, then the frame's groups), so the wizard posts
    // them to the frame.
    *reinterpret_cast<HWND*>(out) = frame.WindowHandle();
    return TRUE;
  }
  // The selection of the thumbnail list, read under the model's lock.
  if (!frame.Session().HasModel()) return FALSE;
  std::vector<taskwizard::ChosenItem> chosen;
  for (const CBrowseSession::ItemFacts& item : frame.Session().SelectedItems()) {
    DWORD kinds = 0;
    if (item.kind == piccmd::kKindImage) appcore::GetFileTypeEx(item.name.c_str(), &kinds);
    chosen.push_back({static_cast<DWORD>(item.kind), item.flags, (kinds & piccmd::kRawFlag) != 0});
  }
  const bool mail = query == wizard::kQueryMailFiles && kfnIsThereMAPI() != FALSE;
  return taskwizard::AnswerForSelection(query, chosen, mail);
}
