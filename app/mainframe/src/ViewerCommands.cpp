#include "mainframe/ViewerCommands.h"

#include "browser/FileSelection.h"
#include "mainframe/MainFrame.h"

CViewerCommands::CViewerCommands(CMainFrame& frame) : CFrameCommands(frame) {
  OnCommand(viewer_cmd::kOpen, [this] { Open(); });
  OnUpdateCommandUI(viewer_cmd::kOpen, [this](CCmdUI* ui) { ui->Enable(CanOpen() ? TRUE : FALSE); });
}

bool CViewerCommands::CanOpen() const {
  CFileView* view = Frame().GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (!model || !model->IsOnline()) return false;
  const std::vector<int32_t> selected = view->GetList()->GetSelectedIndexes();
  if (selected.size() == 1) return true;
  for (int32_t i : selected) {
    const BROWSERITEM* item = model->GetItemAt(i);
    if (item && item->nKind == BI_KIND_IMAGE) return true;
  }
  return false;
}

void CViewerCommands::Open() {
  CMainFrame& frame = Frame();
  CFileView* view = frame.GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (!model) return;
  bool toViewer = false;
  model->EnableWatch(FALSE);
  frame.Busy().Begin();
  const std::vector<int32_t> selected = view->GetList()->GetSelectedIndexes();
  if (!selected.empty() && !(selected.size() == 1 && frame.OpenItemByKind(model->GetItemAt(selected.front())))) {
    // The first item must be there on disk before the viewer is asked.
    CFileSelection selection(*model, selected, SELECT_SELECTED, 0xFFFFFFFF, TRUE);
    toViewer = selection.GetCount() > 0 && !selection.GetRealPath(0).empty();
    selection.ReleaseRealPaths(FALSE);
  }
  frame.Busy().End();
  model->EnableWatch(TRUE);
  // The viewer keeps the loader waiting and the watch off until it is left,
  // so it is entered after this command's own bracket has closed.
  if (!toViewer) return;
  if (frame.Preferences().AlwaysOpen) {
    frame.PostMessage(WM_COMMAND, viewer_cmd::kOpenExternal, 0);
  } else {
    frame.EnterViewerMode();
  }
}
