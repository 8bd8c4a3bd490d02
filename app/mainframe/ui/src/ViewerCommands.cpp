/*
 * Carries out three commands: opening the browser's selection, and deleting or describing the
 * files the viewer has listed. The constructor pairs each command id with a handler and with a
 * callback that enables or greys it. The two viewer handlers repeat their callback's test before
 * acting, while Open checks only for a model and then decides from the selection itself. Paths
 * come from the viewer's list or the session, and the frame carries out the mode changes.
 */
#include "mainframeui/ViewerCommands.h"

#include <algorithm>
#include <filesystem>

#include <wx/utils.h>

#include "browser/FileSelection.h"
#include "browserlist/FileTransfer.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "metadataui/DescriptionDlg.h"
#include "platform/ui/MessageBox.h"
#include "viewer/ViewerRules.h"
#include "vfs/VfsManager.h"
#include "viewerui/ViewerView.h"

CViewerCommands::CViewerCommands(CCommandHost& frame, viewer::IViewerControl& viewer)
    : CFrameCommands(frame), m_viewer(viewer) {
  OnCommand(viewer_cmd::kOpen, [this] { Open(); });
  OnUpdateCommandUI(viewer_cmd::kOpen, [this](CCmdUI* ui) { ui->Enable(CanOpen() ? TRUE : FALSE); });
  OnCommand(viewer_cmd::kDeleteShown, [this] { DeleteShown(); });
  OnUpdateCommandUI(viewer_cmd::kDeleteShown, [this](CCmdUI* ui) {
    std::string path;
    ui->Enable(Frame().IsViewerMode() && m_viewer.GetCurrentPath(&path) ? TRUE : FALSE);
  });
  OnCommand(viewer_cmd::kListDescriptions, [this] { ListDescriptions(); });
  OnUpdateCommandUI(viewer_cmd::kListDescriptions, [this](CCmdUI* ui) {
    ui->Enable(Frame().IsViewerMode() && m_viewer.List().HasFiles() ? TRUE : FALSE);
  });
}

void CViewerCommands::ListDescriptions() {
  if (!Frame().IsViewerMode() || !m_viewer.List().HasFiles()) return;
  // The dialog reads and writes local files: each listed file as one, its
  // copy given up again at once.
  CVfsManager& vfs = CVfsManager::Instance();
  std::vector<std::string> paths;
  for (int i = 0; i < m_viewer.List().Count(); ++i) {
    const std::string& path = m_viewer.List().At(i);
    std::string real;
    // A file that cannot be fetched still gets an entry, under its list path. The dialog is handed
    // CurrentIndex(), so paths must match the viewer's list one for one: if entry 1 of 5 were
    // skipped, index 3 would point at the file after the shown one.
    if (!vfs.GetRealPath(path, real)) {
      paths.push_back(path);
      continue;
    }
    // Success with an empty real path means that the list path itself is used. Only this branch
    // releases, because only here did GetRealPath succeed.
    paths.push_back(real.empty() ? path : real);
    vfs.ReleaseRealPath(path, FALSE, FALSE);
  }
  m_viewer.StopAutoAdvance();
  CDescriptionDlg dlg(Frame().Window());
  dlg.DoModalForFiles(paths, Frame().Session().Descriptions(), m_viewer.List().CurrentIndex());
  // The dialog may have changed the shown file's text, so it is read again before the show moves
  // on.
  m_viewer.ReloadDescription();
  m_viewer.StartAutoAdvance();
}

void CViewerCommands::DeleteShown() {
  std::string path;
  if (!Frame().IsViewerMode() || !m_viewer.GetCurrentPath(&path)) return;
  // To the trash, recorded for Edit Undo; with Shift for good, once asked.
  const bool forGood = wxGetKeyState(WXK_SHIFT);
  if (forGood) {
    const std::string text = "Delete \"" + std::filesystem::path(path).filename().string() + "\" for good?";
    if (::MessageBox(nullptr, text.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  // On failure the viewer's list stays as it was, so the entry is dropped only after the file has
  // gone.
  if (!browserui::DeleteThroughHandler({path}, forGood)) return;
  if (!m_viewer.RemoveCurrent()) Frame().PostCommand(viewer::kCmdClose);
}

bool CViewerCommands::CanOpen() const {
  const CBrowseSession& session = Frame().Session();
  if (!session.IsOnline()) return false;
  const std::vector<CBrowseSession::ItemFacts> selected = session.SelectedItems();
  // One selected item of whatever kind will do, since Open first offers it to OpenItemByKind.
  // Several need at least one image: two texts and a picture pass, two texts do not. An empty
  // selection gives false from any_of.
  if (selected.size() == 1) return true;
  return std::any_of(selected.begin(), selected.end(),
                     [](const CBrowseSession::ItemFacts& item) { return item.kind == piccmd::kKindImage; });
}

void CViewerCommands::Open() {
  CCommandHost& frame = Frame();
  CBrowseSession& session = frame.Session();
  if (!session.HasModel()) return;
  bool toViewer = false;
  {
    const CBrowseSession::CommandBracket bracket(session);
    const std::vector<int32_t> selected = session.SelectedIndexes();
    // A single item that OpenItemByKind deals with ends the command here, with toViewer still
    // false. Several items are not offered to it.
    if (!selected.empty() && !(selected.size() == 1 && frame.OpenItemByKind(session.Item(selected.front())))) {
      // The first item must be there on disk before the viewer is asked.
      const auto selection = session.Selection(selected, SELECT_SELECTED, 0xFFFFFFFF, true);
      toViewer = selection && selection->GetCount() > 0 && !selection->GetRealPath(0).empty();
      if (selection) selection->ReleaseRealPaths(FALSE);
    }
  }
  // The viewer keeps the loader waiting and the watch off until it is left,
  // so it is entered after this command's own bracket has closed.
  if (!toViewer) return;
  if (frame.Preferences().AlwaysOpen) {
    frame.PostCommand(viewer_cmd::kOpenExternal);
  } else {
    frame.EnterViewerMode();
  }
}
