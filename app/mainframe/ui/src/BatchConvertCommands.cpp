/*
 * Converts pictures in a batch, either the browser's selection or the one file in the viewer. Both
 * commands lead to one function, which collects candidates, drops the formats that are not
 * converted, lets the user set options in a dialog and hands the rest to the batch engine. The
 * engine talks back through a host object that shows its questions, messages and progress on the
 * main window. The options live outside the function, so their item list is filled for one run and
 * emptied again afterwards.
 */
#include "mainframeui/BatchConvertCommands.h"

#include <map>
#include <memory>
#include <vector>

#include <wx/utils.h>

#include "appcommon/AppText.h"
#include "appcommon/PrintMatching.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "browser/FileSelection.h"
#include "filesui/KeyQueue.h"
#include "files/PathUtils.h"
#include "filesui/QuestionBox.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "metadata/BatchOptions.h"
#include "metadata/ImageBatchEngine.h"
#include "metadataui/BatchConvertDlg.h"
#include "platform/MessageBoxCodes.h"
#include "vfs/VfsManager.h"
#include "viewerui/ViewerControl.h"

namespace {

constexpr UINT kQuestionIcon = 32514;

HWND OwnerOf(CCommandHost& frame) { return frame.WindowHandle(); }

std::string TextWith(UINT id, std::initializer_list<std::string_view> args) {
  const std::string format = appcore::LoadAppString(id);
  // A missing text gives an empty string and is not formatted.
  return format.empty() ? std::string() : appcommon::FormatText(format, args);
}

void ShowText(CCommandHost& frame, UINT id, const std::string& argument) {
  appcore::ShowMessageBoxText(OwnerOf(frame), MB_OK | MB_ICONEXCLAMATION, TextWith(id, {argument}).c_str());
}

// Whether each question of the engine is still asked, for the program's
// run; the trash failure question is asked again in every run.
std::map<UINT, int>& AskStates() {
  // Kept across runs, while the question boxes live only as long as their host, which is made anew
  // for each run.
  static std::map<UINT, int> states;
  return states;
}

// The engine's questions, messages, Escape and progress on the main window.
class CBatchWndHost : public metadata::CBatchHost {
 public:
  explicit CBatchWndHost(CCommandHost& frame) : m_frame(frame) {}

  int Question(UINT id, const std::vector<std::string>& args) override {
    // The box is set up the first time its id is asked and reused later in the run, so it
    // remembers its last answer.
    auto [it, added] = m_boxes.try_emplace(id);
    CQuestionBox& box = it->second;
    if (added) {
      box.Init(id == metadata::kAskMoveToTrash ? kQuestionYesNoCancel : kQuestionYesNo, IDYES, kQuestionIcon,
               m_frame.Window());
      box.m_nAnswer = IDYES;  // while a question is off, its answer is Yes until the user gives one
      // An id seen for the first time starts at 1; try_emplace leaves a state stored by an earlier
      // run as it was.
      if (id != metadata::kAskTrashFailed) box.m_nAsk = AskStates().try_emplace(id, 1).first->second;
    }
    const std::string a = args.size() > 0 ? args[0] : std::string();
    const std::string b = args.size() > 1 ? args[1] : std::string();
    const int answer = args.size() > 1 ? box.Ask(id, {a, b}) : box.Ask(id, {a});
    // An answer of 0 is passed on to the engine but does not replace the remembered one.
    if (answer != 0) box.m_nAnswer = answer;
    // Saved after each question, so that a change the user made in the box holds for the next run
    // too.
    if (id != metadata::kAskTrashFailed) AskStates()[id] = box.m_nAsk;
    return answer;
  }

  int Message(UINT id, const std::string& argument, UINT style) override {
    std::string text = TextWith(id, {argument});
    // Only the Yes/No form of the read failure gets the extra question, set off by a blank line;
    // with other buttons the text stands alone.
    if (id == metadata::kMsgReadFailed && (style & MB_TYPEMASK) == MB_YESNO)
      text += "\n\n" + appcore::LoadAppString(metadata::kAskGoOnWithNext);
    return appcore::ShowMessageBoxText(OwnerOf(m_frame), style, text.c_str());
  }

  void ReportLibraryError(UINT id, const std::string& argument) override {
    appcore::ShowMessageBoxEx(OwnerOf(m_frame), TextWith(id, {argument}).c_str(), MB_OK | MB_ICONEXCLAMATION,
                              appcore::kMbNumber1, appcore::kMbNumber2, 0, TRUE);
  }

  bool EscapePending() override { return files::IsEscapePending() != FALSE; }

  void BeginRun() override {
    // Must be paired with EndRun, because wxWidgets counts the nested busy cursor calls.
    wxBeginBusyCursor();
    m_frame.Session().ShowStatus(Status::Message, appcore::LoadAppString(metadata::kMsgBatchRunning), true);
  }

  void EndRun() override {
    m_frame.Session().ShowStatus(Status::Progress, std::string());
    m_frame.Session().ShowStatus(Status::Message, std::string());
    wxEndBusyCursor();
  }

  void ShowProgress(int percent) override {
    m_frame.Session().ShowStatus(Status::Progress, std::to_string(percent) + "%", true);
  }

  CVfsManager& Vfs() override { return CVfsManager::Instance(); }

 private:
  using Status = CBrowseSession::StatusPart;
  CCommandHost& m_frame;
  std::map<UINT, CQuestionBox> m_boxes;
};

// The name of a candidate tested against the formats that are not converted.
enum class Refusal { None, OwnFormat, Raw, Project };
// Judges by the file extension alone; the file is not opened.
Refusal RefusalOf(const std::string& name) {
  if (files::HasFileExtension(name, "kfo")) return Refusal::OwnFormat;
  if (appcore::GetRawFormatList().HasRawExtension(name.c_str())) return Refusal::Raw;
  for (const char* ext : {"tpx", "kpx", "tpl"})
    if (files::HasFileExtension(name, ext)) return Refusal::Project;
  return Refusal::None;
}

}  // namespace

// A path converts that one file; null converts the selected images of the shown folder. Returns
// the engine's result, or 0 when nothing was left to convert or the dialog was cancelled.
int BatchResizeConvert(CCommandHost& frame, const char* path) {
  metadata::BATCHOPTIONS& options = metadata::BatchOptions();
  // The options are shared, so items and folder of an earlier run must go before new ones are
  // added.
  options.items.clear();
  options.folderPath.clear();
  const bool model = !path && frame.Session().HasModel();  // the selection is converted
  std::unique_ptr<CFileSelection> selection;
  struct Candidate {
    std::string name;
    int kind;
    bool shortcut;
    std::string target;
  };
  std::vector<Candidate> candidates;
  if (path) {
    candidates.push_back({path, metadata::kBatchKindImage, false, {}});
  } else if (model) {
    selection = frame.Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
    options.folderPath = frame.Session().ModelFolder();
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const CBrowseSession::ItemFacts item = selection->GetFacts(i);
      // A negative index marks an item that can't be used, and it is passed over.
      if (item.index < 0) continue;
      candidates.push_back({item.name, item.kind, (item.flags & browsecmd::kFlagShortcut) != 0, item.target});
    }
  }
  if (candidates.empty()) {
    appcore::ShowMessageBoxById(OwnerOf(frame), browsecmd::kIdsNothingToConvert, MB_OK | MB_ICONEXCLAMATION,
                                appcore::kMbNumber1, appcore::kMbNumber2, 0);
    return 0;
  }
  for (const Candidate& c : candidates) {
    // The continue statements inside the switch go on with the next candidate; only Refusal::None
    // reaches the push_back below.
    switch (RefusalOf(c.name)) {
      case Refusal::OwnFormat: ShowText(frame, browsecmd::kIdsOwnFormatRefused, c.name); continue;
      case Refusal::Raw:
        // Raw files are dropped without a message when there are other candidates: of three
        // pictures with one raw file, two are converted and nothing is said.
        if (candidates.size() == 1)
          appcore::ShowMessageBoxById(OwnerOf(frame), browsecmd::kIdsRawNotTurned, MB_OK | MB_ICONEXCLAMATION,
                                      appcore::kMbNumber1, appcore::kMbNumber2, 0);
        continue;
      case Refusal::Project: ShowText(frame, browsecmd::kIdsProjectRefused, c.name); continue;
      case Refusal::None: break;
    }
    options.items.push_back({c.name, c.kind, c.shortcut, c.target});
  }
  if (options.items.empty()) return 0;

  // The destination starts in the shown folder's real place.
  std::string browsed;
  CVfsManager& vfs = CVfsManager::Instance();
  const std::string shown = frame.Session().ModelFolder();
  // Only the path text is needed, as a starting point for the dialog, so the real path is released
  // straight away.
  if (model && vfs.GetRealPath(shown, browsed, 1, TRUE)) vfs.ReleaseRealPath(shown, FALSE, FALSE);
  {
    CBatchConvertDlg dlg(options, browsed, nullptr);
    if (dlg.DoModal() != IDOK) {
      options.items.clear();
      return 0;
    }
  }
  // Watching is off while the engine works; the selected items are refreshed one by one below
  // before it is turned on again.
  if (model) frame.Session().EnableWatch(false);
  CBatchWndHost host(frame);
  const int result = metadata::ImageBatchEngine(host, options, path ? TRUE : FALSE);
  // A selection exists only in the browser case; the viewer shows its picture again by itself.
  if (result > 0 && selection) {
    for (int32_t i = 0; i < selection->GetCount(); ++i)
      if (const std::string name = selection->GetName(i); !name.empty()) frame.Session().RefreshItem(name);
  }
  if (model) frame.Session().EnableWatch(true);
  options.items.clear();
  return result;
}

CBatchConvertCommands::CBatchConvertCommands(CCommandHost& frame, viewer::IViewerControl& viewer)
    : CFrameCommands(frame), m_viewer(viewer) {
  OnCommand(browsecmd::kBatchConvert, [this] { ConvertSelection(); });
  OnUpdateCommandUI(browsecmd::kBatchConvert, [this](CCmdUI* ui) { UpdateSelection(ui); });
  OnCommand(browsecmd::kViewerBatchConvert, [this] { ConvertViewerFile(); });
  OnUpdateCommandUI(browsecmd::kViewerBatchConvert, [this](CCmdUI* ui) { UpdateViewer(ui); });
}

BOOL CBatchConvertCommands::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  const bool viewer = Frame().IsViewerMode() != FALSE;
  // Each command belongs to one mode. FALSE reports the message as not handled, so that it can be
  // offered elsewhere.
  if ((nID == browsecmd::kBatchConvert && viewer) || (nID == browsecmd::kViewerBatchConvert && !viewer)) return FALSE;
  return CFrameCommands::OnCmdMsg(nID, nCode, pCmdUI);
}

void CBatchConvertCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CBatchConvertCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CBatchConvertCommands::UpdateSelection(CCmdUI* ui) {
  int entry = -1;
  if (!m_cache.Lookup(ui, &entry)) return;
  const std::optional<browsecmd::CommandState> state =
      browsecmd::CommandStateOf(ui->m_nID, browsecmd::GatherFacts(Frame(), ui->m_nID));
  const BOOL enabled = state && state->enabled ? TRUE : FALSE;
  ui->Enable(enabled);
  m_cache.SetEnabled(entry, enabled);
}

void CBatchConvertCommands::UpdateViewer(CCmdUI* ui) {
  const std::string path = Session().ViewerPath();
  bool enabled = !path.empty();
  if (enabled) {
    CVfsManager& vfs = CVfsManager::Instance();
    std::string real;
    // The order spares work: a read-only picture is turned down before its real file is asked for.
    enabled = !vfs.IsReadOnly(path) && vfs.GetRealPath(path, real, 1, TRUE) && !real.empty();
    if (enabled) {
      DWORD flags = 0;
      // A shortcut is refused even if its type is reported as an image.
      enabled = appcore::GetFileType(real.c_str(), &flags) == appcore::FILEKIND_IMAGE &&
                !files::HasFileExtension(real, "lnk");
      vfs.ReleaseRealPath(path, FALSE, FALSE);
    }
  }
  ui->Enable(enabled ? TRUE : FALSE);
}

void CBatchConvertCommands::ConvertSelection() {
  if (!Session().HasModel()) return;
  {
    CBrowseSession::CommandBracket bracket(Frame().Session());
    const auto selection = Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
    int obtained = 0;
    // Asking for the real path makes the file available, so this loop does more than count. The
    // conversion is skipped when no item has one.
    for (int32_t i = 0; i < selection->GetCount(); ++i)
      if (!selection->GetRealPath(i).empty()) ++obtained;
    // Null makes the function build its own selection, while this one holds the real paths until
    // the conversion is over.
    if (obtained > 0) BatchResizeConvert(Frame(), nullptr);
    // Pictures taken out of a virtual folder go back with their changes.
    selection->ReleaseRealPaths(FALSE);
  }
  // Left until the bracket has ended and the pictures have been given back.
  Frame().Session().RequestRefresh();
}

void CBatchConvertCommands::ConvertViewerFile() {
  const std::string path = Session().ViewerPath();
  if (path.empty()) return;
  if (Frame().Preferences().EnablePIM) {
    // Converting leaves a picture's print image matching data stale.
    CVfsManager& vfs = CVfsManager::Instance();
    std::string real;
    if (vfs.GetRealPath(path, real)) {
      // An empty real path means the viewer's path itself is tested.
      const bool matching = IsPimImageFile(real.empty() ? path : real);
      vfs.ReleaseRealPath(path, FALSE, FALSE);
      // The warning has just an OK button; the conversion goes on after it.
      if (matching)
        appcore::ShowMessageBoxById(OwnerOf(Frame()), kIdsPrintMatchingWarning, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
    }
  }
  // A converted picture is shown again from its file.
  if (BatchResizeConvert(Frame(), path.c_str()) > 0) m_viewer.Redisplay(true);
}
