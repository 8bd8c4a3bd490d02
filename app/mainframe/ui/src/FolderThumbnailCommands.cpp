/*
 * Builds or clears cached thumbnails for whole folder trees. Both handlers bracket the session,
 * turn the focused pane's choice into a list of folders, open a progress window that doubles as
 * the cancel signal, and hand the folders to the session one at a time. A result of -1 from the
 * session ends the run. Whatever the outcome after the targets are read, the tree context is
 * dropped at the end. Enabling is decided apart from this, from a small snapshot of focus, path
 * and selection.
 */
#include "mainframeui/FolderThumbnailCommands.h"

#include <set>
#include <string_view>

#include "appcommon/AppText.h"
#include "appcommon/FolderCount.h"
#include "appdialogs/ProgressDlg.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/DirTree.h"
#include "mainframeui/ClearThumbsDlg.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Paths.h"
#include "vfs/VfsManager.h"

namespace thumbcmd {

// A pure decision on the snapshot. With the list focused one folder anywhere in the selection is
// enough, so "a.jpg" plus a folder "Trip" passes, but a selection whose first name is ".." is
// refused. Without list focus a non-empty context path decides.
bool CanRunFolderThumbnails(const FolderThumbState& s) {
  if (!s.contextOnline) return false;
  if (s.listFocused) return s.folderSelected && s.firstSelectedName != "..";
  return !s.contextPath.empty();
}

}  // namespace thumbcmd

namespace {

constexpr DWORD kFolderItemKind = 8;

// A command text may hold its tooltip after a line break: the caption is
// the short form.
std::string TreeCommandCaption(UINT id, const char* fallback) {
  // The part after the first line break is what gets returned: "Long text\nShort" gives "Short". A
  // text without a break is returned whole.
  const std::string text = piccmd::AppText(id, fallback);
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// The progress dialog with the command's own caption from the start.
class CaptionedProgressDlg : public CProgressDlg {
 public:
  CaptionedProgressDlg(wxWindow* parent, std::string caption)
      : CProgressDlg(thumbcmd::kProgressDialog, parent), m_caption(std::move(caption)) {}
  BOOL OnInitDialog() override {
    // The base sets itself up first, so the title given afterwards is the one that stays.
    CProgressDlg::OnInitDialog();
    SetTitle(wxString::FromUTF8(m_caption));
    return TRUE;
  }

 private:
  std::string m_caption;
};

// The progress window of the tree-wide commands. Asking it whether the user
// cancelled lets it handle its messages, so it repaints and Cancel works
// while the walk goes on.
class FolderTreeProgress : public IBrowserProgress {
 public:
  FolderTreeProgress(CCommandHost& frame, const std::string& caption) : m_dlg(frame.Window(), caption) {
    // Creation can fail, so callers must ask Ok() before they start a walk; the destructor
    // destroys the window only if it was made.
    m_ok = m_dlg.Create(thumbcmd::kProgressDialog, frame.Window(), thumbcmd::kProgressBar,
                      thumbcmd::kPercentText) != FALSE;
  }
  ~FolderTreeProgress() override {
    if (m_ok) m_dlg.DestroyWindow();
  }
  bool Ok() const { return m_ok; }
  // A total of zero or less becomes 1, which keeps the range from being empty.
  void SetRange(int32_t total) override { m_dlg.SetRange(0, total > 0 ? total : 1, nullptr); }
  void SetText(const std::string& folder) override { m_dlg.SetItemText(thumbcmd::kItemText, folder.c_str()); }
  void Step(int32_t steps) override { m_dlg.Step(steps); }
  bool Cancelled() override { return m_dlg.IsCancelled() != FALSE; }

 private:
  CaptionedProgressDlg m_dlg;
  bool m_ok = false;
};

}  // namespace

CFolderThumbnailCommands::CFolderThumbnailCommands(CCommandHost& frame, const PaneOperations& panes)
    : CFrameCommands(frame), m_list(panes.list), m_folders(panes.folders) {
  OnCommand(thumbcmd::kCmdMakeFolderThumbnails, [this] { MakeThumbnails(); });
  OnCommand(thumbcmd::kCmdClearFolderThumbnails, [this] { ClearThumbnails(); });
  // The range runs from the make id to the clear id, so both commands share one enabling rule.
  OnUpdateCommandUIRange(thumbcmd::kCmdMakeFolderThumbnails, thumbcmd::kCmdClearFolderThumbnails, [this](CCmdUI* ui) {
    ui->Enable(thumbcmd::CanRunFolderThumbnails(CurrentState()));
  });
}

// Takes the snapshot afresh at each update. The selection is read only when the list has the
// focus; otherwise the name stays empty and no folder counts as selected.
thumbcmd::FolderThumbState CFolderThumbnailCommands::CurrentState() {
  CCommandHost& frame = Frame();
  thumbcmd::FolderThumbState s;
  s.listFocused = piccmd::IsListFocused(frame);
  s.contextPath = browsecmd::ContextPath(frame, piccmd::IsLeftPaneActive(frame));
  // An empty path counts as offline without asking the file system manager.
  s.contextOnline = !s.contextPath.empty() && CVfsManager::Instance().IsOnline(s.contextPath);
  if (s.listFocused) {
    for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) {
      if (s.firstSelectedName.empty()) s.firstSelectedName = item.name;
      if (static_cast<DWORD>(item.kind) == kFolderItemKind) s.folderSelected = true;
    }
  }
  return s;
}

// Without list focus the result is the tree's context folder, or nothing. With it, each selected
// folder except ".." is a target. An empty result is normal and the callers handle it.
std::vector<std::string> CFolderThumbnailCommands::TargetFolders(bool listFocused) {
  std::vector<std::string> folders;
  if (!listFocused) {
    std::string path = piccmd::TreeContextPath(Frame());
    if (!path.empty()) folders.push_back(std::move(path));
    return folders;
  }
  for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) {
    if (static_cast<DWORD>(item.kind) != kFolderItemKind || item.name == "..") continue;
    // Trailing slashes are cut, so "/photos/trip//" becomes "/photos/trip", while a lone "/"
    // survives because at least one character is kept.
    std::string path = item.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    folders.push_back(std::move(path));
  }
  return folders;
}

// The context is forgotten before the tree is rebuilt. With no left pane there is neither a
// context nor a tree to treat.
void CFolderThumbnailCommands::ForgetTreeContext(bool rebuild) {
  if (!Session().HasLeftPane()) return;
  Session().ForgetTreeContext();
  if (rebuild) m_folders.RebuildTree(false);
}

void CFolderThumbnailCommands::MakeThumbnails() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  if (!frame.Session().HasModel()) return;
  const bool listFocused = piccmd::IsListFocused(frame);
  // Focus and targets are fixed before the walk, because browsing from folder to folder changes
  // the very selection they are read from.
  const std::vector<std::string> folders = TargetFolders(listFocused);
  // The walk shows every folder in turn and comes back: the choice in the
  // list is put back afterwards, as it was.
  std::vector<std::string> chosen;
  std::string focused;
  const bool listMade = frame.Session().HasList();
  if (listFocused && listMade) m_list.SaveSelection(&chosen, &focused);
  const std::string start = frame.Session().Folder();
  // The loader makes thumbnails even while the list shows rows.
  frame.Session().ForceThumbnails(true);
  // Stays false when there is no target, no progress window or a walk that returned -1, and then
  // no closing message appears.
  bool done = false;
  // A set, so a folder shown twice, for instance because a chosen folder also lies below another
  // chosen one, is counted once.
  std::set<std::string> walked;
  if (!folders.empty()) {
    FolderTreeProgress progress(frame, TreeCommandCaption(thumbcmd::kTextMakeCaption, "Make Thumbnails of Folders and Sub-folders"));
    if (progress.Ok()) {
      // Each folder is shown in turn (the tree follows), so the loader makes
      // its thumbnails as for a folder the user opened.
      const std::function<void(const std::string&)> browseTo = [&](const std::string& folder) {
        // Both sides get a trailing separator, so "/p" and "/p/" compare equal. The starting
        // folder is left out of the count, which keeps the return to it from adding one.
        if (platform::AddTrailingSeparator(folder) != platform::AddTrailingSeparator(start)) walked.insert(folder);
        frame.Session().RequestBrowse(folder);
      };
      done = true;
      for (const std::string& folder : folders) {
        if (frame.Session().BuildThumbnailsRecursive(folder, &progress, browseTo) == -1) {
          done = false;
          break;
        }
      }
    }
  }
  // The progress window is already gone here, since its block has ended. The calls from here on
  // undo the state set above, so no early return may be put between switching forced thumbnails on
  // and off.
  ForgetTreeContext(true);
  frame.Session().ForceThumbnails(false);
  // The saved names belong to the starting folder, so they are restored only if the walk really
  // came back to it.
  if (listMade && !chosen.empty() && frame.Session().Folder() == start) m_list.RestoreSelection(chosen, focused);
  // The end of a long walk is told; a cancelled one the user ended himself.
  if (done)
    piccmd::ShowText(frame, MB_OK | MB_ICONINFORMATION,
                     appcommon::FormatText(piccmd::AppText(thumbcmd::kTextThumbnailsMade,
                                                           "The thumbnails of %s folder(s) are made."),
                                           {std::to_string(walked.size())}));
}

void CFolderThumbnailCommands::ClearThumbnails() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  if (!frame.Session().HasModel()) return;
  const bool listFocused = piccmd::IsListFocused(frame);
  const std::vector<std::string> folders = TargetFolders(listFocused);
  if (folders.empty()) {
    ForgetTreeContext(false);
    return;
  }
  CVfsManager& vfs = CVfsManager::Instance();
  // From the list the session's source type answers for all targets; from the tree there is just
  // one target, so looking at the first is enough.
  const bool outsideCatalog = listFocused ? Session().SourceType() != VFS_SOURCE_CATALOG
                                          : vfs.FindSourceIndex(folders.front()) != VFS_SOURCE_CATALOG;
  CClearThumbsDlg dlg(frame.Window(), outsideCatalog ? TRUE : FALSE);
  // The last choices live in static fields of the dialog class. They are written back only after
  // OK, so a cancelled dialog leaves them alone.
  dlg.m_bSubfolders = CClearThumbsDlg::s_subfolders;
  dlg.m_bKeepRecords = CClearThumbsDlg::s_keepRecords;
  if (dlg.DoModal() != IDOK) {
    ForgetTreeContext(false);
    return;
  }
  CClearThumbsDlg::s_subfolders = dlg.m_bSubfolders;
  CClearThumbsDlg::s_keepRecords = dlg.m_bKeepRecords;
  const BOOL subfolders = dlg.m_bSubfolders ? TRUE : FALSE;
  const BOOL keepRecords = dlg.m_bKeepRecords ? TRUE : FALSE;

  FolderTreeProgress progress(frame, TreeCommandCaption(thumbcmd::kTextClearCaption, "Clear Cached Thumbnails"));
  if (progress.Ok()) {
    for (const std::string& folder : folders) {
      // Stays 0 without sub-folders, giving one step. With three folders below the target the
      // total is 3 + 1 = 4.
      int count = 0;
      if (subfolders) {
        int files = 0;
        int64_t bytes = 0;
        CountFolderContents(platform::JoinPath(folder, "*.*"), &count, &files, &bytes,
                            [&progress] { return progress.Cancelled(); });
      }
      // Every folder steps once: the folder itself and each one below it.
      if (frame.Session().ClearThumbnailsRecursive(folder, subfolders, keepRecords, count + 1, &progress) == -1) break;
    }
  }
  // Also reached after a cancel, when part of the thumbnails may already be gone, so the list is
  // told of the change either way.
  ForgetTreeContext(false);
  frame.Session().ItemsChanged();
}
