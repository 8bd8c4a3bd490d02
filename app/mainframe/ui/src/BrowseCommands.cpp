/*
 * Carries out the browser's navigation, thumbnail size, series selection and clipboard commands,
 * and tells the menus which of them are enabled. The constructor ties command ids to methods,
 * which read the session's state and pass the work on to the list pane or the folder pane.
 * OnFolderShown and OnSelectionChanged have to be called on those events, because the back and
 * forward history and the cached menu states depend on them.
 */
#include "mainframeui/BrowseCommands.h"

#include "browser/FileSelection.h"
#include "browsertreeui/LeftPane.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/GoToFolderDlg.h"
#include "mainframeui/CommandHost.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"

CBrowseCommands::CBrowseCommands(CCommandHost& frame, const PaneOperations& panes)
    : CFrameCommands(frame), m_list(panes.list), m_folders(panes.folders) {
  OnCommand(browsecmd::kGoToFolder, [this] { GoToFolder(); });
  OnCommand(browsecmd::kNumberedSeries, [this] { SelectNumberedSeries(); });
  OnCommand(browsecmd::kBack, [this] { StepHistory(false); });
  OnCommand(browsecmd::kForward, [this] { StepHistory(true); });
  OnCommandRange(browsecmd::kThumbSizeFirst, browsecmd::kThumbSizeCustom, [this](UINT id) { SetThumbSize(id); });
  OnCommand(browsecmd::kCopy, [this] { CopyOrCut(false); });
  OnCommand(browsecmd::kCut, [this] { CopyOrCut(true); });
  OnCommand(browsecmd::kPaste, [this] { Paste(); });
  // kGoToFolder is not in this list, so UpdateCommand never decides its state.
  for (UINT id : {browsecmd::kNumberedSeries, browsecmd::kBack, browsecmd::kForward, browsecmd::kCopy, browsecmd::kCut, browsecmd::kPaste})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
  OnUpdateCommandUIRange(browsecmd::kThumbSizeFirst, browsecmd::kThumbSizeCustom, [this](CCmdUI* ui) { UpdateCommand(ui); });
}

// Each folder shown goes into the history together with whether it is a real folder at this
// moment. The cached copy and cut states belong to the previous folder's selection, so they are
// dropped as well.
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
  // A false result means the cache has already answered for this item. Otherwise entry names the
  // slot that the fresh answer is written to at the end.
  if (cached && !m_cache.Lookup(ui, &entry)) return;
  browsecmd::CommandFacts facts = browsecmd::GatherFacts(Frame(), id);
  // The history is a member of this class, so its two facts are added here, before the rules are
  // asked.
  facts.canGoBack = m_history.CanGoBack();
  facts.canGoForward = m_history.CanGoForward();
  const std::optional<browsecmd::CommandState> state = browsecmd::CommandStateOf(id, facts);
  if (!state) return;
  ui->Enable(state->enabled ? TRUE : FALSE);
  // A negative check means the command carries no radio mark at all; 0 clears the mark and a
  // positive value sets it.
  if (state->check >= 0) ui->SetRadio(state->check ? TRUE : FALSE);
  if (id == browsecmd::kThumbSizeCustom) {
    ui->SetText(browsecmd::CustomThumbSizeText(facts.customSize).c_str());
  }
  if (cached) m_cache.SetEnabled(entry, state->enabled ? TRUE : FALSE);
}

void CBrowseCommands::GoToFolder() {
  CGoToFolderDlg dlg(Frame().Window(), &m_folders);
  if (dlg.DoModal() != IDOK) return;
  // The bracket opens after the dialog has closed, so a cancelled dialog never starts one.
  CBrowseSession::CommandBracket bracket(Frame().Session());
  Frame().Session().RequestBrowse(dlg.GetPath());
}

void CBrowseCommands::SelectNumberedSeries() {
  if (!Session().HasModel() || !Session().HasList()) return;
  std::string chosen, real;
  {
    // The series grows from exactly one selected image. The inner block lets go of the selection
    // before the folder search and before SelectOnly replaces it.
    const auto selection = Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
    if (!selection || selection->GetCount() != 1) return;
    chosen = selection->GetName(0);
    real = selection->GetRealPath(0);
  }
  if (real.empty()) return;
  const browsecmd::SeriesPattern pattern = browsecmd::NumberedSeriesPattern(real);
  std::vector<std::string> names;
  CVfsFileFind finder;
  for (BOOL more = finder.FindFile(pattern.Wildcard().c_str()); more;) {
    // The finder moves on before the entry is read: FindNextFile makes the next match current and
    // tells whether another follows, so the last match is still handled after more turns false.
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.IsDirectory()) continue;
    const std::string name = finder.GetFileName();
    // The wildcard only narrows the search; IsSeriesMember decides for each name.
    if (browsecmd::IsSeriesMember(name, pattern)) names.push_back(name);
  }
  m_list.SelectOnly(names, chosen);
}

void CBrowseCommands::StepHistory(bool forward) {
  CVfsManager& vfs = CVfsManager::Instance();
  // The callback lets the history rules test whether a path is still a folder. An empty result
  // means there is nowhere to go.
  const std::string path =
      browsecmd::StepHistory(m_history, forward, [&vfs](const std::string& p) { return vfs.IsFolder(p) != FALSE; });
  if (path.empty()) return;
  // Album entries are shown by switching to the calendar tab, without a browse request. For other
  // paths the calendar is left for the tree first.
  if (vfs.FindSourceIndex(path) == browsecmd::kSourceAlbum) {
    m_folders.SelectTab(CTabContainer::kCalendar);
    return;
  }
  if (m_folders.CurrentTab() == CTabContainer::kCalendar) m_folders.SelectTab(CTabContainer::kTree);
  Frame().Session().RequestBrowse(path);
}

void CBrowseCommands::SetThumbSize(UINT id) {
  if (!Session().HasList()) return;
  const browsecmd::CommandFacts facts = browsecmd::GatherFacts(Frame(), id);
  const std::optional<browsecmd::ThumbSize> size = browsecmd::ThumbSizeOfCommand(id, facts.customSize);
  if (!size) return;
  Frame().Session().Busy().Begin();
  // An unchanged size is not sent to the list, which spares it the work of setting the same size
  // again.
  if (!(facts.thumbSize == *size)) m_list.SetThumbSize(size->width, size->height);
  Frame().Session().Busy().End();
}

void CBrowseCommands::CopyOrCut(bool cut) {
  if (!Session().HasList()) return;
  // A new copy replaces an earlier cut, so the marks go in both panes, whichever one is active.
  if (!cut) {
    m_list.ClearCutMarks();
    m_folders.ClearCutMark();
  }
  CBrowseSession::CommandBracket bracket(Frame().Session());
  if (browsecmd::IsLeftPaneActive(Frame()) && Session().HasLeftPane()) m_folders.CutOrCopyFolder(cut);
  else m_list.CutOrCopySelected(cut);
}

void CBrowseCommands::Paste() {
  if (!Session().HasList()) return;
  // The list and the tree hand the files to the program's file operations,
  // which copy or move them with their descriptions and ranks and refresh
  // the folders afterwards.
  Frame().Session().Busy().Begin();
  if (browsecmd::IsLeftPaneActive(Frame()) && Session().HasLeftPane()) m_folders.PasteIntoFolder();
  else m_list.PasteFiles();
  Frame().Session().Busy().End();
}
