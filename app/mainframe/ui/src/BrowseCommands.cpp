#include "mainframeui/BrowseCommands.h"

#include "browser/FileSelection.h"
#include "browserui/BrowserList.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/GoToFolderDlg.h"
#include "mainframeui/CommandHost.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"

CBrowseCommands::CBrowseCommands(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(browsecmd::kGoToFolder, [this] { GoToFolder(); });
  OnCommand(browsecmd::kNumberedSeries, [this] { SelectNumberedSeries(); });
  OnCommand(browsecmd::kBack, [this] { StepHistory(false); });
  OnCommand(browsecmd::kForward, [this] { StepHistory(true); });
  OnCommandRange(browsecmd::kThumbSizeFirst, browsecmd::kThumbSizeCustom, [this](UINT id) { SetThumbSize(id); });
  OnCommand(browsecmd::kCopy, [this] { CopyOrCut(false); });
  OnCommand(browsecmd::kCut, [this] { CopyOrCut(true); });
  OnCommand(browsecmd::kPaste, [this] { Paste(); });
  for (UINT id : {browsecmd::kNumberedSeries, browsecmd::kBack, browsecmd::kForward, browsecmd::kCopy, browsecmd::kCut, browsecmd::kPaste})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
  OnUpdateCommandUIRange(browsecmd::kThumbSizeFirst, browsecmd::kThumbSizeCustom, [this](CCmdUI* ui) { UpdateCommand(ui); });
}

void CBrowseCommands::OnFolderShown(const std::string& folder) {
  m_history.Add(folder, CVfsManager::Instance().IsFolder(folder) != FALSE);
  m_cache.SetAllDirty(TRUE);
}

void CBrowseCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CBrowseCommands::UpdateCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  // Copy and cut in the file view ask the file system about every selected
  // item: they are answered from the cache until the selection changes.
  const bool cached = (id == browsecmd::kCopy || id == browsecmd::kCut) && !browsecmd::IsLeftPaneActive(Frame());
  int entry = -1;
  if (cached && !m_cache.Lookup(ui, &entry)) return;
  browsecmd::CommandFacts facts = browsecmd::GatherFacts(Frame(), id);
  facts.canGoBack = m_history.CanGoBack();
  facts.canGoForward = m_history.CanGoForward();
  const std::optional<browsecmd::CommandState> state = browsecmd::CommandStateOf(id, facts);
  if (!state) return;
  ui->Enable(state->enabled ? TRUE : FALSE);
  if (state->check >= 0) ui->SetRadio(state->check ? TRUE : FALSE);
  if (id == browsecmd::kThumbSizeCustom) {
    ui->SetText(browsecmd::CustomThumbSizeText(facts.customSize).c_str());
  }
  if (cached) m_cache.SetEnabled(entry, state->enabled ? TRUE : FALSE);
}

void CBrowseCommands::GoToFolder() {
  CGoToFolderDlg dlg(Frame().Window());
  if (dlg.DoModal() != IDOK) return;
  CBrowseSession::CommandBracket bracket(Frame().Session());
  Frame().Session().RequestBrowse(dlg.GetPath());
}

void CBrowseCommands::SelectNumberedSeries() {
  CFolderModel* model = browsecmd::ShownModel(Frame());
  CFileView* view = Frame().GetFileView();
  if (!model || !view) return;
  std::string chosen, real;
  {
    CFileSelection selection(*model, browsecmd::SelectedIndexes(Frame()), SELECT_SELECTED, browsecmd::kKindImage, TRUE);
    if (selection.GetCount() != 1) return;
    chosen = selection.GetName(0);
    real = selection.GetRealPath(0);
  }
  if (real.empty()) return;
  const browsecmd::SeriesPattern pattern = browsecmd::NumberedSeriesPattern(real);
  std::vector<std::string> names;
  CVfsFileFind finder;
  for (BOOL more = finder.FindFile(pattern.Wildcard().c_str()); more;) {
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.IsDirectory()) continue;
    const std::string name = finder.GetFileName();
    if (browsecmd::IsSeriesMember(name, pattern)) names.push_back(name);
  }
  CBrowserList* list = view->GetList();
  list->DeselectAll();
  list->RestoreSelection(names, chosen);
}

void CBrowseCommands::StepHistory(bool forward) {
  CVfsManager& vfs = CVfsManager::Instance();
  const std::string path =
      browsecmd::StepHistory(m_history, forward, [&vfs](const std::string& p) { return vfs.IsFolder(p) != FALSE; });
  if (path.empty()) return;
  CTabContainer* tab = Frame().GetTabContainer();
  if (vfs.FindSourceIndex(path) == browsecmd::kSourceAlbum) {
    if (tab) tab->SelectTab(CTabContainer::kCalendar);
    return;
  }
  if (tab && tab->GetCurrentTab() == CTabContainer::kCalendar) tab->SelectTab(CTabContainer::kTree);
  Frame().Session().RequestBrowse(path);
}

void CBrowseCommands::SetThumbSize(UINT id) {
  CFileView* view = Frame().GetFileView();
  if (!view) return;
  const browsecmd::CommandFacts facts = browsecmd::GatherFacts(Frame(), id);
  const std::optional<browsecmd::ThumbSize> size = browsecmd::ThumbSizeOfCommand(id, facts.customSize);
  if (!size) return;
  Frame().Session().Busy().Begin();
  if (!(facts.thumbSize == *size)) view->GetList()->SetThumbSize({size->width, size->height});
  Frame().Session().Busy().End();
}

void CBrowseCommands::CopyOrCut(bool cut) {
  CFileView* view = Frame().GetFileView();
  if (!view) return;
  CTabContainer* tab = Frame().GetTabContainer();
  if (!cut) {
    view->GetList()->MarkCutItems(false);
    if (tab) tab->GetTree()->MarkCutItem(0);
  }
  CBrowseSession::CommandBracket bracket(Frame().Session());
  if (browsecmd::IsLeftPaneActive(Frame()) && tab) {
    if (cut) tab->GetTree()->CutFolder();
    else tab->GetTree()->CopyFolder();
  } else if (cut) {
    view->GetList()->CutSelected();
  } else {
    view->GetList()->CopySelected();
  }
}

void CBrowseCommands::Paste() {
  CFileView* view = Frame().GetFileView();
  if (!view) return;
  // The list and the tree hand the files to the program's file operations,
  // which copy or move them with their descriptions and ranks and refresh
  // the folders afterwards.
  CTabContainer* tab = Frame().GetTabContainer();
  Frame().Session().Busy().Begin();
  if (browsecmd::IsLeftPaneActive(Frame()) && tab) {
    tab->GetTree()->PasteFiles();
  } else {
    view->GetList()->PasteFiles();
  }
  Frame().Session().Busy().End();
}
