#include "mainframeui/ScanCommands.h"

#include <algorithm>

#include "appcommon/AppText.h"
#include "browserui/BrowserList.h"
#include "files/PathUtils.h"
#include "mainframeui/CommandHost.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "scan/AcquireManager.h"
#include "scan/AutoSlicing.h"
#include "scanui/AutoSlicingDlg.h"
#include "scanui/ScanSourceChooser.h"

class CScanCommands::Host : public scan::IAcquireHost {
 public:
  Host(CCommandHost& frame, CListOperations& list) : m_frame(frame), m_list(list) {}
  std::string GetFolderPath() const override { return m_frame.Session().Folder(); }
  void BeginBusy() override { m_frame.Session().Busy().Begin(); }
  void EndBusy() override { m_frame.Session().Busy().End(); }
  void ShowMessage(UINT id) override {
    const std::string text = appcommon::LoadAppText(id);
    MessageBox(m_frame.WindowHandle(), text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
  std::string LoadString(UINT id) const override { return appcommon::LoadAppText(id); }
  void SelectFiles(const std::vector<std::string>& names, const std::string& focus) override {
    if (!m_frame.Session().HasList()) return;
    // The new files into the list first, then only they are selected.
    std::vector<std::string> ordered = names;
    if (auto it = std::find(ordered.begin(), ordered.end(), focus); it != ordered.end())
      std::rotate(ordered.begin(), it, it + 1);
    m_list.SelectNewFiles(ordered);
  }

 private:
  CCommandHost& m_frame;
  CListOperations& m_list;
};

CScanCommands::CScanCommands(CCommandHost& frame, CListOperations& list)
    : CFrameCommands(frame), m_list(list), m_host(std::make_unique<Host>(frame, list)) {
  OnCommand(scan_cmd::kSelectSource, [this] {
    if (!m_blocked) scan::TheAcquireManager().ShowSelectSource();
  });
  OnCommand(scan_cmd::kSaveFormat, [this] {
    if (!m_blocked && !Frame().IsViewerMode()) scan::TheAcquireManager().ChooseSaveFormat(Frame().WindowHandle());
  });
  OnCommand(scan_cmd::kAcquire, [this] { AcquireIntoFolder(false); });
  OnCommand(scan_cmd::kSlicingAcquire, [this] { SlicingAcquire(); });
}

CScanCommands::~CScanCommands() {
  if (scan::TheAcquireManager().Host() == m_host.get()) scan::TheAcquireManager().SetHost(nullptr);
}

void CScanCommands::OnFrameCreated() {
  scan::CAcquireManager& manager = scan::TheAcquireManager();
  manager.SetHost(m_host.get());
  m_started = manager.Init(Frame().WindowHandle()) != FALSE;
  scanui::InstallScanSourceChooser();
  // A second instance started by a scanner button posts 1131 from outside.
  platform::ui::AllowRemoteMessage(Frame().WindowHandle(), WM_VMB_STILAUNCH);
}

void CScanCommands::OnFrameClosing() {
  scan::CAcquireManager& manager = scan::TheAcquireManager();
  if (m_started) manager.Close();
  m_started = false;
  if (manager.Host() == m_host.get()) manager.SetHost(nullptr);
}

BOOL CScanCommands::AcquireIntoFolder(bool slicing) {
  if (m_blocked || !Frame().Window()->IsEnabled()) return FALSE;
  scan::ProgramSlicingState().active = slicing;
  // The pages go into the browsed folder: it must take new files.
  const std::string folder = Frame().Session().Folder();
  if (folder.empty() || !files::IsFolderWritable(folder, TRUE)) {
    m_host->ShowMessage(kIdsFolderNotWritable);
    scan::ProgramSlicingState().active = false;
    return FALSE;
  }
  Frame().Window()->Enable(false);
  const BOOL started = scan::TheAcquireManager().Acquire(1, TRUE);
  Frame().Window()->Enable(true);
  scan::ProgramSlicingState().active = false;
  Frame().PostToFrame(WM_VMB_SELCHANGED, 0, 0);  // the command states again
  return started;
}

void CScanCommands::SlicingAcquire() {
  if (m_blocked) return;
  INT_PTR result;
  scan::AutoSlicingSettings values;
  {
    // The dialog writes its values back when it goes, OK or not.
    CAutoSlicingDlg dlg(nullptr);
    result = dlg.DoModal();
    values = dlg.Values();
  }
  if (result != IDOK || !Frame().Window()->IsEnabled()) return;
  scan::ProgramSlicingState().settings = values;
  AcquireIntoFolder(true);
}

LRESULT CScanCommands::OnStiLaunch() {
  if (m_blocked || !Frame().Window()->IsEnabled()) return 0;
  if (wxWindow::GetCapture()) {
    // A drag or a pressed button holds the mouse: later.
    Frame().PostToFrame(WM_VMB_STILAUNCH, 0, 0);
    return 0;
  }
  // The source and event the other instance left in the hand-over file;
  // without them nothing happens.
  scan::CAcquireManager& manager = scan::TheAcquireManager();
  if (!manager.SelectStiSource(TRUE)) return 0;
  if (manager.IsToWebEvent()) Frame().Window()->Iconize(true);
  scan::CAcquireManager::SetToWebOption(TRUE);
  Frame().PostCommand(scan_cmd::kAcquire);
  return 0;
}

BOOL CScanCommands::InvokeSource(std::string_view name) {
  if (scan::TheAcquireManager().SelectSourceByName(name)) {
    Frame().PostCommand(scan_cmd::kAcquire);
    return TRUE;
  }
  const std::string text = appcommon::FormatText("%s not found!", {name});
  MessageBox(Frame().WindowHandle(), text.c_str(), nullptr, MB_OK);
  return FALSE;
}

// Message 1131 from a second instance started by a scanner button: the
// hand-over file holds its source and event.
CScanCommands* FindScanCommands(CCommandHost& frame) { return FindCommandGroup<CScanCommands>(frame); }
