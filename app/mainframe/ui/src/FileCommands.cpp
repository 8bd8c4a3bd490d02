/*
 * Carries out file work for the panes and the menus: drop, delete, rename, undo, redo and the
 * property dialogs. The work runs between BeginFileWork and EndFileWork, which pause the selection
 * updates and the folder watch and then ask for a refresh. Drop, delete and rename also share
 * m_operating, so that one of them cannot start while another is running. They record into the
 * session's undo history, which UndoOrRedo plays back and FollowInViewer reads to bring the viewer
 * into line.
 */
#include "mainframeui/FileCommands.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "appcommon/AppText.h"
#include "appcore/FileKinds.h"
#include "filesui/PropertyDlgs.h"
#include "browserlist/FileTransfer.h"
#include "files/DropToFolder.h"
#include "filesui/FileOpRunner.h"
#include "files/FileOperation.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/SourceEvents.h"
#include "notify/DeviceEvents.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "vfs/VfsManager.h"
#include "viewer/ViewerRules.h"
#include "viewerui/ViewerView.h"

namespace {

// Marks a file operation as running for its scope; false when one runs
// already.
class OneOperation {
 public:
  // owner_ is set from the flag before the body raises it. A second object made while the first
  // lives finds the flag true, does not own it and leaves it raised when destroyed.
  explicit OneOperation(bool& running) : running_(running), owner_(!running) { running_ = true; }
  ~OneOperation() {
    if (owner_) running_ = false;
  }
  // A copy would lower the flag while the first object still holds it.
  OneOperation(const OneOperation&) = delete;
  OneOperation& operator=(const OneOperation&) = delete;
  bool Owned() const { return owner_; }

 private:
  bool& running_;
  const bool owner_;
};

}  // namespace

CFileCommands::CFileCommands(CCommandHost& frame, viewer::IViewerControl& viewer)
    : CFrameCommands(frame), m_viewer(viewer) {
  frame.Services().renameFile = [this](const std::string& from, const std::string& to) { return RenameFile(from, to); };
  OnCommand(file_cmd::kUndo, [this] { UndoOrRedo(); });
  OnUpdateCommandUI(file_cmd::kUndo, [this](CCmdUI* ui) { UpdateUndoCommand(ui); });
  OnCommand(file_cmd::kProperties, [this] { ShowProperties(); });
  OnUpdateCommandUI(file_cmd::kProperties, [this](CCmdUI* ui) {
    // With the tree in focus the path must also have attributes; for the list a selected name is
    // enough.
    if (LeftPaneHasFocus()) {
      const std::string path = TreePath();
      ui->Enable(!path.empty() && CVfsManager::Instance().GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES);
    } else {
      ui->Enable(!Frame().Session().SelectedNames().empty());
    }
  });
  // After an undo or redo the folder tree is built again.
  Session().UndoHistory().SetRefreshProc([this] { Frame().PostCommand(kCmdRebuildTree); });
}

CFileCommands::~CFileCommands() = default;

void CFileCommands::OnFrameCreated() {
  // Both handlers capture this object, so OnFrameClosing has to take them away again.
  browserui::SetDropHandler([this](const std::vector<std::string>& files, const std::string& folder, bool move,
                                   bool nameCopies) { return DropFiles(files, folder, move, nameCopies); });
  browserui::SetDeleteHandler(
      [this](const std::vector<std::string>& paths, bool permanent) { return DeleteFiles(paths, permanent); });
}

void CFileCommands::OnFrameClosing() {
  browserui::SetDropHandler({});
  browserui::SetDeleteHandler({});
}

// While files move the list's selection changes with them: the panes
// follow it again once the work is done and the folder is read again.
void CFileCommands::BeginFileWork() {
  // Each call needs a matching EndFileWork, or the selection updates and the watch stay off.
  Frame().EnableSelectionUpdates(FALSE);
  Frame().Session().Busy().Begin();
  Session().EnableWatch(false);
}

void CFileCommands::EndFileWork() {
  Session().ReadDescriptions();
  Frame().EnableSelectionUpdates(TRUE);
  Session().EnableWatch(true);
  Frame().Session().Busy().End();
  // Comes last, when the selection updates, the watch and the busy state are all restored.
  Frame().Session().RequestRefresh();
}

bool CFileCommands::DropFiles(const std::vector<std::string>& files, const std::string& folder, bool move,
                              bool nameCopies) {
  const OneOperation one(m_operating);
  // A drop refused because other work is running returns the same false as a failed one.
  if (!one.Owned()) return false;
  CVfsManager& vfs = CVfsManager::Instance();
  CUiFileOpHost host(Frame().Window(), vfs, &Session().UndoHistory());
  CFileOperationEngine engine(vfs, host, &Session().UndoHistory());
  // The bracket runs on this thread; the copy on a worker, whose questions
  // and progress come back here while this thread keeps the windows alive.
  DropBracket bracket;
  // The worker is given these, so they switch to the window thread before touching the frame and
  // the session.
  bracket.begin = [this] { platform::ui::CallOnUiThread([this] { BeginFileWork(); return LRESULT{0}; }); };
  bracket.end = [this] { platform::ui::CallOnUiThread([this] { EndFileWork(); return LRESULT{0}; }); };
  std::atomic<bool> done{false};
  // Needs no lock: the worker writes it before it sets `done`, and it is read after the join.
  int result = 0;
  std::thread worker([&] {
    result = DropFilesToFolder(engine, vfs, host, files, folder, move ? TRUE : FALSE, nameCopies ? TRUE : FALSE,
                               bracket);
    done = true;
  });
  // This thread must go on handling messages, since the worker's calls to it would otherwise never
  // be answered. Joining at once could leave both threads waiting.
  platform::ui::RunModalLoop([&] { return done.load(); });
  // The worker uses locals of this method by reference, so it must have ended before the method
  // returns.
  worker.join();
  return result != 0;
}

bool CFileCommands::DeleteFiles(const std::vector<std::string>& paths, bool permanent) {
  // An empty list is a success and starts no file work.
  if (paths.empty()) return true;
  const OneOperation one(m_operating);
  if (!one.Owned()) return false;
  // `op` keeps a bare pointer into this string, which must therefore outlive the operation.
  const std::string list = MakeFileOpList(paths);
  SHFILEOPSTRUCTA op;
  op.hwnd = Frame().WindowHandle();
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  // The caller asked already; a deletion for good cannot be undone and
  // clears the record.
  op.fFlags = static_cast<WORD>(FOF_NOCONFIRMATION | (permanent ? 0 : FOF_ALLOWUNDO));
  BeginFileWork();
  const int result =
      RunFileOperation(Frame().Window(), CVfsManager::Instance(), &Session().UndoHistory(), op, FALSE, TRUE);
  EndFileWork();
  return result == 0;
}

bool CFileCommands::RenameFile(const std::string& from, const std::string& to) {
  const OneOperation one(m_operating);
  if (!one.Owned()) return false;
  const std::string fromList = MakeFileOpList({from});
  const std::string toList = MakeFileOpList({to});
  SHFILEOPSTRUCTA op;
  op.hwnd = Frame().WindowHandle();
  op.wFunc = FO_RENAME;
  op.pFrom = fromList.c_str();
  op.pTo = toList.c_str();
  op.fFlags = static_cast<WORD>(FOF_ALLOWUNDO | FOF_SILENT);
  BeginFileWork();
  const int result =
      RunFileOperation(Frame().Window(), CVfsManager::Instance(), &Session().UndoHistory(), op, FALSE, TRUE);
  EndFileWork();
  // An operation can return 0 and still have been broken off, so the abort flag is tested as well.
  return result == 0 && !op.fAnyOperationsAborted;
}

void CFileCommands::UndoOrRedo() {
  // Read once and kept, because the undo or redo changes the history's state and the choice is
  // needed again at the end.
  const int state = Session().UndoHistory().GetState();
  if (state != CFileUndoHistory::kUndo && state != CFileUndoHistory::kRedo) return;
  BeginFileWork();
  if (state == CFileUndoHistory::kUndo) {
    Session().UndoHistory().Undo();
  } else {
    CVfsManager& vfs = CVfsManager::Instance();
    // Redo does the file work again and needs an engine and its host; undo works from the history
    // alone.
    CUiFileOpHost host(Frame().Window(), vfs, &Session().UndoHistory());
    CFileOperationEngine engine(vfs, host, &Session().UndoHistory());
    Session().UndoHistory().Redo(engine);
  }
  Session().UndoHistory().RefreshAfterUndo();
  EndFileWork();
  // The viewer follows last, after the files are in place and the session is being refreshed.
  FollowInViewer(state == CFileUndoHistory::kUndo);
}

// `restored` is true after an undo and false after a redo. Outside viewer mode there is nothing to
// do.
void CFileCommands::FollowInViewer(bool restored) {
  if (!Frame().IsViewerMode()) return;
  const std::vector<std::string>& paths = Session().UndoHistory().DeletedPaths();
  if (restored) {
    // The pictures back from the trash are in the viewer's sequence again,
    // the first of them shown, as before they were deleted.
    std::vector<std::string> back;
    for (const std::string& path : paths) {
      std::error_code ec;
      // The history lists what was deleted, so each path is checked on disk and one that did not
      // come back is left out.
      if (std::filesystem::exists(path, ec)) back.push_back(path);
    }
    if (!back.empty()) m_viewer.DropFiles(back);
    return;
  }
  // Deleted again: the shown picture goes, as with Delete.
  std::string shown;
  // The viewer stays as it is unless the shown picture is among the deleted paths.
  if (!m_viewer.GetCurrentPath(&shown) || std::find(paths.begin(), paths.end(), shown) == paths.end()) return;
  std::error_code ec;
  // A file that is still on disk was not deleted again, so it stays shown.
  if (std::filesystem::exists(shown, ec)) return;
  // When the picture cannot be taken out of the sequence the viewer is closed instead.
  if (!m_viewer.RemoveCurrent()) Frame().PostCommand(viewer::kCmdClose);
}

// The menu text is a pattern filled with the name of the recorded operation. In any other state
// the undo text is shown and the item is disabled.
void CFileCommands::UpdateUndoCommand(CCmdUI* ui) {
  const int state = Session().UndoHistory().GetState();
  const std::string what = appcommon::LoadAppText(Session().UndoHistory().GetUndoText());
  if (state == CFileUndoHistory::kUndo || state == CFileUndoHistory::kRedo) {
    const UINT id = state == CFileUndoHistory::kUndo ? kIdsUndoMenu : kIdsRedoMenu;
    ui->SetText(appcommon::FormatText(appcommon::LoadAppText(id), {what}).c_str());
    ui->Enable(TRUE);
  } else {
    ui->SetText(appcommon::FormatText(appcommon::LoadAppText(kIdsUndoMenu), {what}).c_str());
    ui->Enable(FALSE);
  }
}

bool CFileCommands::LeftPaneHasFocus() const { return Session().IsTreeFocused(); }

std::string CFileCommands::TreePath() const { return Session().TreeContextPath(); }

void CFileCommands::ShowProperties() {
  CVfsManager& vfs = CVfsManager::Instance();
  std::vector<std::string> paths;
  if (LeftPaneHasFocus()) {
    if (std::string path = TreePath(); !path.empty()) paths.push_back(path);
  } else {
    std::string folder = Frame().Session().Folder();
    // The selection gives bare names, so the folder needs its slash: /a/b and c.jpg make
    // /a/b/c.jpg.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const std::string& name : Frame().Session().SelectedNames()) paths.push_back(folder + name);
  }
  // Returns before BeginFileWork, so an empty selection causes no refresh.
  if (paths.empty()) return;
  BeginFileWork();  // the attributes may change
  if (paths.size() == 1) {
    ShowFileProperties(Frame().Window(), vfs, paths.front());
  } else {
    // Several items share one dialog, which is given a function to find the type of each path.
    CMultiPropertyDlg dlg(Frame().Window(), vfs, paths, appcommon::LoadAppText(kIdsSeveralItemsProperties),
                          [](const std::string& path) { return appcore::GetPathItemType(path.c_str()); });
    dlg.DoModal();
  }
  EndFileWork();
}
