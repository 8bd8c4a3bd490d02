/*
 * Runs the RAW conversion for the browser's selection or for the viewer's file. Both commands turn
 * their files into real paths, hand them to the shared convert command with SetFiles, and then
 * call RunRawConversion, which asks for the options and starts the run. During the run a host
 * object answers the engine's questions and shows its progress. The decoder reports through a
 * plain function, so the progress window is also reachable through two file-level variables that
 * the host sets and clears.
 */
#include "mainframeui/RawConvertCommands.h"

#include <wx/utils.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "appdialogs/ProgressDlg.h"
#include "filesui/QuestionBox.h"
#include "browser/FileSelection.h"
#include "browser/BrowserItem.h"
#include "k32RawOption/RawFileReader.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/MainStatusBar.h"
#include "mainframeui/PictureCommandSupport.h"
#include "metadata/ImageBatchEngine.h"
#include "metadata/RawConvert.h"
#include "metadataui/RawConvertDlg.h"
#include "platform/MessageBoxCodes.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace {

constexpr UINT kRawProgressDialog = res::Vmb_Res::dialog::ProcessingDialog;
constexpr int kRawProgressBar = res::Vmb_Res::ProcessingDialog::ProgressBar;
constexpr int kRawProgressSource = res::Vmb_Res::ProcessingDialog::ProgressSource,
              kRawProgressOutput = res::Vmb_Res::ProcessingDialog::ProgressOutput;
constexpr UINT kRawProgressCaption = 10094;
constexpr UINT kRawQuestionIcon = 32514;

// The progress window of the run: the RAW file, its output, the decode's
// and the development's percentage, and Cancel.
CProgressDlg* s_rawProgress = nullptr;
// The highest percentage shown for the current file. The bar is moved by differences, so this
// value has to match what was already stepped.
int s_rawProgressAt = 0;

// Returns 1 to let the decoder go on and -1 once the user has cancelled. The bar does not move
// backwards: at 30 a report of 45 steps by 15, and a following 40 changes nothing. Without a
// window the answer is 1, so the run can work unseen.
int ShowRawProgress(int percent) {
  if (!s_rawProgress) return 1;
  const int to = std::clamp(percent, 0, 100);
  if (to > s_rawProgressAt) s_rawProgress->Step(to - s_rawProgressAt);
  s_rawProgressAt = std::max(s_rawProgressAt, to);
  return s_rawProgress->IsCancelled() ? -1 : 1;
}

// Lives for one run, on the stack of RunRawConversion. It owns the progress window that
// s_rawProgress points to.
class CRawWndHost : public metadata::CRawConvertHost {
 public:
  explicit CRawWndHost(CCommandHost& frame) : m_frame(frame) {
    m_taken.Init(kQuestionYesNo, IDYES, kRawQuestionIcon, frame.Window());
    // Yes is stored before the first question, so it is the answer on hand until the user gives
    // another.
    m_taken.m_nAnswer = IDYES;
  }
  ~CRawWndHost() override {
    // The pointer is cleared before the window goes, so ShowRawProgress cannot reach a destroyed
    // dialog.
    s_rawProgress = nullptr;
    if (m_progress) m_progress->DestroyWindow();
  }
  // A copy would share the file-level pointer, and the first one destroyed would clear it for the
  // other.
  CRawWndHost(const CRawWndHost&) = delete;
  CRawWndHost& operator=(const CRawWndHost&) = delete;

  int Question(UINT id, const std::vector<std::string>& args) override {
    if (id == metadata::kAskRawNameTaken) {
      // The question box of the run: the user may stop further questions,
      // which then answer Yes.
      const std::string a = args.size() > 0 ? args[0] : std::string(), b = args.size() > 1 ? args[1] : std::string();
      const int answer = m_taken.Ask(id, {a, b});
      // An answer of 0 is handed back but not stored, so the last real answer stays in the box.
      if (answer != 0) m_taken.m_nAnswer = answer;
      return answer;
    }
    const std::string format = appcore::LoadAppString(id);
    // Missing arguments become empty strings, so a text with two places can be formatted from a
    // shorter list.
    const std::string a = args.size() > 0 ? args[0] : std::string(), b = args.size() > 1 ? args[1] : std::string();
    std::string text = appcommon::FormatText(format, {a, b});
    // "... cannot be read as a picture." asks what Yes and No do.
    if (id == metadata::kAskRawUnreadable) text += "\n\n" + appcore::LoadAppString(metadata::kAskGoOnWithNext);
    return appcore::ShowMessageBoxText(m_frame.WindowHandle(), MB_YESNO | MB_ICONQUESTION, text.c_str());
  }
  void Message(UINT id, const std::string& argument) override {
    const std::string text = appcommon::FormatText(appcore::LoadAppString(id), {argument});
    appcore::ShowMessageBoxText(m_frame.WindowHandle(), MB_OK | MB_ICONEXCLAMATION, text.c_str());
  }
  std::string Text(UINT id) override { return appcore::LoadAppString(id); }
  // The window is made for the first file and used again for the later ones. If Create fails,
  // m_progress stays empty and the next file tries again.
  void BeginFile(const std::string& raw, const std::string& output) override {
    if (!m_progress) {
      auto dlg = std::make_unique<CProgressDlg>(kRawProgressDialog, m_frame.Window());
      if (!dlg->Create(kRawProgressDialog, m_frame.Window(), kRawProgressBar, 0)) return;  // the run goes on without it
      dlg->SetCaption(kRawProgressCaption);
      m_progress = std::move(dlg);
    }
    m_progress->SetRange(0, 100, nullptr);
    // Each file counts from 0 again. Left at 100 from the file before, no report would be greater
    // and the bar would stand still.
    s_rawProgressAt = 0;
    m_progress->SetItemText(kRawProgressSource, raw.c_str());
    m_progress->SetItemText(kRawProgressOutput, output.c_str());
    // From here on ShowRawProgress can step the bar and see Cancel.
    s_rawProgress = m_progress.get();
  }
  // Without a progress window there is nothing to cancel with, so the answer is false.
  bool Cancelled() override { return m_progress && m_progress->IsCancelled(); }
  // ShowRawProgress is passed as the callback, so the decoder learns of a cancel from its return
  // value while the file is being read.
  HBUF32 ReadRaw(const std::string& path, _RAW_OPTION& options, bool show, int* status) override {
    wxBusyCursor busy;
    return ReadRawFileToBuffer(path.c_str(), &options, show ? TRUE : FALSE, m_frame.Window(), ShowRawProgress, status);
  }

 private:
  CCommandHost& m_frame;
  std::unique_ptr<CProgressDlg> m_progress;
  // Kept for the whole run, so that a wish for no further questions holds for the remaining files.
  // The next run gets a new host and asks again.
  CQuestionBox m_taken;
};

}  // namespace

// The caller must have called SetFiles on the shared command first, as this function sets just the
// folder and the options. It returns 0 when the dialog is left without OK, otherwise the result of
// ConvertRawFile.
int RunRawConversion(CCommandHost& frame, const std::string& startFolder) {
  metadata::CRawConvertCmd& cmd = metadata::GetRawConvertCmd();
  // The destination starts where the files are looked at.
  std::string folder = startFolder;
  // With no start folder the process's working directory is used. If getcwd fails as well, the
  // folder stays empty.
  if (folder.empty()) {
    char cwd[PATH_MAX] = {};
    if (::getcwd(cwd, sizeof cwd)) folder = cwd;
  }
  cmd.Options().folder = folder;
  {
    // The dialog gets the command's own options, which the run then uses. The inner block destroys
    // the dialog before the host and its progress window come into being.
    CRawConvertDlg dlg(cmd.Options(), frame.Window());
    if (dlg.DoModal() != IDOK) return 0;
  }
  CRawWndHost host(frame);
  return cmd.ConvertRawFile(host);
}

CRawConvertCommands::CRawConvertCommands(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(browsecmd::kRawConvert, [this] { Convert(); });
  OnUpdateCommandUI(browsecmd::kRawConvert, [this](CCmdUI* ui) { Update(ui); });
  OnCommand(browsecmd::kViewerRawConvert, [this] { ConvertViewerFile(); });
  OnUpdateCommandUI(browsecmd::kViewerRawConvert, [this](CCmdUI* ui) { UpdateViewer(ui); });
}

// Each of the two ids belongs to one mode: the browser command is refused in viewer mode and the
// viewer command outside it. FALSE leaves the message unhandled by this group.
BOOL CRawConvertCommands::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  const bool viewer = Frame().IsViewerMode() != FALSE;
  if ((nID == browsecmd::kRawConvert && viewer) || (nID == browsecmd::kViewerRawConvert && !viewer)) return FALSE;
  return CFrameCommands::OnCmdMsg(nID, nCode, pCmdUI);
}

void CRawConvertCommands::UpdateViewer(CCmdUI* ui) {
  const std::string path = Session().ViewerPath();
  DWORD kinds = 0;
  // The comma expression first lets GetFileTypeEx fill kinds and then tests the RAW bit. An empty
  // path stops before the call, and kinds starts at 0, so the command is off unless the bit gets
  // set.
  const bool enabled = !path.empty() &&
                       (appcore::GetFileTypeEx(path.c_str(), &kinds), (kinds & piccmd::kRawFlag) != 0);
  ui->Enable(enabled ? TRUE : FALSE);
}

void CRawConvertCommands::ConvertViewerFile() {
  CCommandHost& frame = Frame();
  const std::string path = Session().ViewerPath();
  if (path.empty()) return;
  CVfsManager& vfs = CVfsManager::Instance();
  std::string real;
  // The conversion works on a real file, so a viewer path that yields none ends the command here,
  // before the dialog.
  if (!vfs.GetRealPath(path, real, 0, FALSE, TRUE) || real.empty()) return;
  metadata::GetRawConvertCmd().SetFiles({real});
  const size_t slash = real.find_last_of('/');
  // The dialog starts in the file's own folder: /photos/a.nef gives /photos. A name without a
  // slash gives an empty string, for which RunRawConversion takes the working directory.
  RunRawConversion(frame, slash == std::string::npos ? std::string() : real.substr(0, slash));
  // Released after the run has returned, because the conversion needs the real file until then.
  vfs.ReleaseRealPath(path, FALSE, FALSE);
}

// The command's state depends on the folder and the selection, so a change of either makes the
// cached state stale.
void CRawConvertCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }
void CRawConvertCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

// The selection is examined when m_cache.Lookup returns true, and the result is stored under the
// entry it gave. Without a model the command is disabled.
void CRawConvertCommands::Update(CCmdUI* ui) {
  int entry = -1;
  if (!m_cache.Lookup(ui, &entry)) return;
  BOOL enabled = FALSE;
  if (Session().HasModel()) {
    const std::vector<int32_t> chosen = Session().SelectedIndexes();
    const std::vector<CBrowseSession::ItemFacts> items = Session().Items(chosen);
    enabled = chosen.empty() ? FALSE : TRUE;
    // Fewer facts than chosen indexes means that some item could not be looked at, so the command
    // is turned off.
    if (items.size() != chosen.size()) enabled = FALSE;
    for (const CBrowseSession::ItemFacts& item : items) {
      DWORD kinds = 0;
      // A single file of another kind is enough: three RAW files and one JPEG leave the command
      // disabled. The comma runs GetFileTypeEx before kinds is tested.
      if (appcore::GetFileTypeEx(item.name.c_str(), &kinds), (kinds & piccmd::kRawFlag) == 0) {
        enabled = FALSE;
        break;
      }
    }
  }
  ui->Enable(enabled);
  m_cache.SetEnabled(entry, enabled);
}

void CRawConvertCommands::Convert() {
  CCommandHost& frame = Frame();
  {
    // The bracket covers the dialog and the whole run and closes before the refresh below. The
    // early returns inside it also skip that refresh.
    piccmd::Bracket bracket(frame.Session());
    if (!Session().HasModel()) return;
    const std::vector<CBrowseSession::ItemFacts> chosen = Session().SelectedItems();
    if (chosen.empty()) return;
    CVfsManager& vfs = CVfsManager::Instance();
    std::vector<std::string> paths;
    std::string folder = Session().ModelFolder();
    // Adds the separator just where it is missing, so /a and /a/ both give /a/x.nef.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const CBrowseSession::ItemFacts& item : chosen) {
      const std::string path = folder + item.name;
      std::string real;
      // An item without a real path is left out, and the rest of the selection is still converted.
      if (vfs.GetRealPath(path, real, 0, FALSE, TRUE) && !real.empty()) {
        paths.push_back(real);
        vfs.ReleaseRealPath(path, TRUE, TRUE);
      }
    }
    metadata::GetRawConvertCmd().SetFiles(paths);
    std::string browsed;
    // The destination starts in the real folder behind the browsed one. If browsed is empty,
    // RunRawConversion falls back to the working directory.
    if (vfs.GetRealPath(Session().ModelFolder(), browsed, 1, TRUE)) vfs.ReleaseRealPath(Session().ModelFolder(), FALSE, FALSE);
    RunRawConversion(frame, browsed);
  }
  // Requested whatever the run returned, even when the dialog was cancelled.
  frame.Session().RequestRefresh();
}
