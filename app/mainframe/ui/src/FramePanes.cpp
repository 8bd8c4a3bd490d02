/*
 * Passes the main window's commands on to the file list, the left pane's tabs and the folder tree.
 * The widgets are looked up through a callback at each call and never kept, so panes may come and
 * go between calls. List work goes through the file view, left pane work through the tab container
 * and, from there, the tree. When the widget is absent a call does nothing or returns a neutral
 * value, so callers need no check of their own.
 */
#include "mainframeui/FramePanes.h"

#include <wx/sizer.h>

#include "appcommon/ColorScheme.h"
#include "appcore/Preferences.h"
#include "browsertree/FolderTreeModel.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "browserui/BrowserList.h"
#include "mainframeui/SplitFrames.h"
#include "platform/ui/Colors.h"
#include "platform/ui/WindowSystem.h"

namespace {

// The expanded items from `item` down are listed again.
void RefreshExpandedFrom(browsertree::CFolderTreeModel& model, browsertree::TreeItem item) {
  // A collapsed item ends the descent, so only branches open on screen are listed again. The root
  // is exempt and is refreshed whether or not it is marked expanded.
  const browsertree::TreeNode* node = model.Node(item);
  if (!node || (item != model.Root() && !node->expanded)) return;
  model.RefreshChildren(item, item != model.Root());
  // The node is fetched again because the refresh may have changed or removed it; the earlier
  // pointer is not relied on.
  node = model.Node(item);
  if (!node) return;
  // A copy, since the refreshes further down work on the same model while this loop runs.
  const std::vector<browsertree::TreeItem> children = node->children;
  for (browsertree::TreeItem child : children) RefreshExpandedFrom(model, child);
}

}  // namespace

// Null when no callback is set or it has no upper frame to give. Callers test the view but take
// its list for granted.
CFileView* CFramePanes::View() const {
  CUpperFrame* upper = m_upper ? m_upper() : nullptr;
  return upper ? upper->GetFileView() : nullptr;
}

CTabContainer* CFramePanes::Tab() const {
  CUpperFrame* upper = m_upper ? m_upper() : nullptr;
  return upper ? upper->GetTabContainer() : nullptr;
}

// Two things can be absent here, the tab container and the tree inside it, and both end as null.
CDirTree* CFramePanes::Tree() const {
  CTabContainer* tab = Tab();
  return tab ? tab->GetTree() : nullptr;
}

// The list.

void CFramePanes::SelectAll() {
  // Needs a model as well as a view: without a folder behind the list there is nothing to select.
  // The inverting and ranking calls below keep the same condition.
  if (CFileView* view = View(); view && view->GetList()->GetModel()) view->GetList()->SelectAll();
}

void CFramePanes::InvertSelection() {
  if (CFileView* view = View(); view && view->GetList()->GetModel()) view->GetList()->InvertSelection();
}

void CFramePanes::SelectByRank(bool rank1, bool rank2, bool rank3, bool unranked) {
  if (CFileView* view = View(); view && view->GetList()->GetModel())
    view->GetList()->SelectByRank(rank1, rank2, rank3, unranked);
}

void CFramePanes::SelectOnly(const std::vector<std::string>& names, const std::string& focus) {
  CFileView* view = View();
  if (!view) return;
  // The old selection is dropped first; otherwise the given names would be added to it.
  view->GetList()->DeselectAll();
  view->GetList()->RestoreSelection(names, focus);
}

// Without a view the outputs stay untouched, so a caller should pass in empty ones and can read
// "still empty" as "nothing saved".
void CFramePanes::SaveSelection(std::vector<std::string>* names, std::string* focus) const {
  if (CFileView* view = View()) view->GetList()->SaveSelection(names, focus);
}

void CFramePanes::RestoreSelection(const std::vector<std::string>& names, const std::string& focus) {
  if (CFileView* view = View()) view->GetList()->RestoreSelection(names, focus);
}

void CFramePanes::SelectNewFiles(const std::vector<std::string>& names) {
  CFileView* view = View();
  if (!view) return;
  // The folder is read again first, because new files can be selected by name only once the list
  // holds them.
  view->RefreshFolder();
  view->GetList()->RestoreSelectionByNames(names);
}

void CFramePanes::RefreshFolder() {
  if (CFileView* view = View()) view->RefreshFolder();
}

void CFramePanes::ListFolder(const std::string& folder) {
  if (CFileView* view = View()) view->ListFolder(folder);
}

void CFramePanes::PaintNow() {
  CFileView* view = View();
  if (!view) return;
  // Refresh only marks the list as needing paint; the call after it has the painting done at once
  // instead of at the next idle moment.
  view->GetList()->Refresh();
  platform::ui::PaintNow(view->GetList());
}

void CFramePanes::RedrawItem(int32_t index) {
  if (CFileView* view = View()) view->GetList()->RedrawItem(index);
}

void CFramePanes::SetThumbSize(int width, int height) {
  if (CFileView* view = View()) view->GetList()->SetThumbSize({width, height});
}

void CFramePanes::SetGridLines(bool on) {
  if (CFileView* view = View()) view->GetList()->SetGridLines(on);
}

// Applies just the settings whose bits are set in `flags`; several may be set together, and the
// others keep their present look.
void CFramePanes::ApplyPreferences(int flags, const appcore::CPreferences& prefs) {
  CFileView* view = View();
  if (!view) return;
  CBrowserList* list = view->GetList();
  if (flags & appcore::PREF_CHANGED_DISPNAME) list->SetShowLabels(prefs.Dispname != 0);
  if (flags & appcore::PREF_CHANGED_DISPINFO) {
    // The information line changes the room a thumbnail gets.
    list->SetShowInfo(prefs.DispInfo != 0, false);
    // Thumbnails made for the old room no longer fit, so the model has to make them anew.
    if (CFolderModel* model = view->GetModel()) model->DiscardThumbnails();
  }
  if (flags & appcore::PREF_CHANGED_THUMB_SIZE) list->SetThumbSize({prefs.Width, prefs.Height});
  if (flags & appcore::PREF_CHANGED_COLORS) {
    // Colours come from the shared colour scheme, not from `prefs`, so the scheme must be up to
    // date before this call.
    const CColorScheme& scheme = CColorScheme::Instance();
    list->SetBkColor(platform::ui::ToWxColour(scheme.GetBackColor()));
    list->SetTextColor(platform::ui::ToWxColour(scheme.GetTextColor()));
    list->SetThumbBkColor(platform::ui::ToWxColour(scheme.GetThumbColor()));
  }
}

void CFramePanes::KeepingSelection(const std::function<void()>& change) {
  if (CFileView* view = View()) view->GetList()->KeepingSelection(change);
}

// Returns true when the list has just become a report: from icon view `toReport` is true and icon
// view is switched off. False means icon view, or no view at all.
bool CFramePanes::ToggleReportView() {
  CFileView* view = View();
  if (!view) return false;
  CBrowserList* list = view->GetList();
  const bool toReport = list->IsIconView();
  // The switch runs inside KeepingSelection, so the selected items outlive the change of view.
  list->KeepingSelection([list, toReport] { list->SetIconView(!toReport); });
  return toReport;
}

void CFramePanes::ToggleFrameStyle() {
  // Any style other than 0 goes to 0, and 0 goes to 1.
  if (CFileView* view = View()) view->GetList()->SetFrameStyle(view->GetList()->GetFrameStyle() ? 0 : 1);
}

void CFramePanes::Redraw() {
  CFileView* view = View();
  if (!view) return;
  view->GetList()->Refresh();
  // The thumbnails are drawn in a window of their own, which may not exist and is not covered by
  // refreshing the list alone.
  if (wxWindow* thumbs = view->GetList()->GetThumbWindow()) thumbs->Refresh();
}

void CFramePanes::ClearCutMarks() {
  if (CFileView* view = View()) view->GetList()->MarkCutItems(false);
}

void CFramePanes::CutOrCopySelected(bool cut) {
  CFileView* view = View();
  if (!view) return;
  if (cut) view->GetList()->CutSelected();
  else view->GetList()->CopySelected();
}

void CFramePanes::PasteFiles() {
  if (CFileView* view = View()) view->GetList()->PasteFiles();
}

void CFramePanes::DeleteSelected(bool permanently) {
  if (CFileView* view = View()) view->GetList()->DeleteSelected(permanently);
}

void CFramePanes::RenameFocused() {
  CFileView* view = View();
  if (!view) return;
  // The list takes the focus before the rename starts, so that typing goes there even if the
  // command came from another pane.
  view->GetList()->SetFocus();
  view->GetList()->RenameFocused();
}

void CFramePanes::SetContextMenuHook(std::function<void(wxMenu& menu)> hook) {
  if (CFileView* view = View()) view->GetList()->SetContextMenuHook(std::move(hook));
}

// `make` must build the bar as a child of the window it is given. If it returns null the place
// keeps its present layout.
void CFramePanes::PlaceDescriptionBar(const std::function<wxWindow*(wxWindow* place)>& make) {
  CFileView* view = View();
  wxWindow* place = view ? view->GetDescriptionBarWindow() : nullptr;
  if (!place) return;
  wxWindow* bar = make(place);
  if (!bar) return;
  // The sizer passes into the ownership of `place`, which deletes it; the bar is its only entry
  // and gets all the room.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar, 1, wxEXPAND);
  place->SetSizer(sizer);
  place->SetMinSize(bar->GetMinSize());
  place->Layout();
  // The view is laid out again at its unchanged size, because the new minimum height of the bar
  // takes its room from the neighbours.
  const wxSize size = view->GetClientSize();
  view->RecalcLayout(size.x, size.y);
}

// The left pane.

int CFramePanes::CurrentTab() const {
  CTabContainer* tab = Tab();
  // Without a left pane the tree tab is reported, so callers always get a valid tab.
  return tab ? tab->GetCurrentTab() : CTabContainer::kTree;
}

void CFramePanes::SelectTab(int which) {
  if (CTabContainer* tab = Tab()) tab->SelectTab(which);
}

void CFramePanes::ToggleFavoritesTab() {
  // From favorites it goes to the tree, and from any other tab to favorites; the tab shown earlier
  // is not remembered.
  if (CTabContainer* tab = Tab())
    tab->SelectTab(tab->GetCurrentTab() == CTabContainer::kFavorites ? CTabContainer::kTree : CTabContainer::kFavorites);
}

void CFramePanes::RefreshActiveTab() {
  if (CTabContainer* tab = Tab()) tab->RefreshActiveTab();
}

void CFramePanes::BrowsePath(const std::string& path) {
  if (CTabContainer* tab = Tab()) tab->BrowsePath(path);
}

void CFramePanes::SetPageHooks(std::function<wxWindow*(int tab, wxWindow* parent)> make,
                               std::function<void(int tab, wxWindow* page, bool shown)> shown,
                               std::function<void(int tab, wxWindow* page)> refresh) {
  // With no left pane the three hooks are dropped, not kept for later, so the pane must exist
  // before this is called.
  CTabContainer* tab = Tab();
  if (!tab) return;
  tab->Host().makePage = std::move(make);
  tab->Host().pageShown = std::move(shown);
  tab->Host().pageRefresh = std::move(refresh);
}

void CFramePanes::SetAlbumRootIfNone(std::function<std::string()> root) {
  // The first root set wins; later calls leave it alone.
  if (CTabContainer* tab = Tab(); tab && !tab->Host().albumRoot) tab->Host().albumRoot = std::move(root);
}

appcore::CRecentList* CFramePanes::RecentFolders() const {
  CTabContainer* tab = Tab();
  // The list is only handed through from the tab host and may be null, so callers must check it
  // and not delete it.
  return tab ? tab->Host().recent : nullptr;
}

void CFramePanes::ClearCutMark() {
  // Item 0 means no item, so this leaves no folder marked as cut.
  if (CDirTree* tree = Tree()) tree->MarkCutItem(0);
}

void CFramePanes::CutOrCopyFolder(bool cut) {
  CDirTree* tree = Tree();
  if (!tree) return;
  if (cut) tree->CutFolder();
  else tree->CopyFolder();
}

void CFramePanes::PasteIntoFolder() {
  if (CDirTree* tree = Tree()) tree->PasteFiles();
}

void CFramePanes::CreateNewFolder() {
  CTabContainer* tab = Tab();
  if (!tab || !tab->GetTree()) return;
  // The tree tab is brought forward first, so the new folder appears where the user can see and
  // name it.
  if (tab->GetCurrentTab() != CTabContainer::kTree) tab->SelectTab(CTabContainer::kTree);
  tab->GetTree()->CreateNewFolder();
}

void CFramePanes::DeleteInPane() {
  if (CTabContainer* tab = Tab()) tab->DeleteSelected();
}

void CFramePanes::RenameInPane() {
  if (CTabContainer* tab = Tab()) tab->RenameSelected();
}

void CFramePanes::RebuildTree(bool keepInSight) {
  CDirTree* tree = Tree();
  if (!tree) return;
  if (!keepInSight) {
    tree->Rebuild(0, true);
    return;
  }
  // Drawing is held back during the rebuild to avoid flicker, and the scrolling waits until after
  // Thaw. Freeze and Thaw must stay paired.
  tree->Freeze();
  tree->Rebuild(0, true);
  tree->Thaw();
  // The place kept through the rebuild stays in sight.
  if (const wxTreeItemId selected = tree->GetSelection(); selected.IsOk()) tree->EnsureVisible(selected);
}

void CFramePanes::RefreshExpanded() {
  CDirTree* tree = Tree();
  if (!tree) return;
  // One freeze spans the whole recursion, so many small listings end in a single repaint.
  tree->Freeze();
  RefreshExpandedFrom(tree->Model(), tree->Model().Root());
  tree->Thaw();
  tree->Refresh();
}

void CFramePanes::RefreshTreePath(const std::string& path) {
  if (CDirTree* tree = Tree()) tree->RefreshPath(path, false);
}

void CFramePanes::BrowseTreeTo(const std::string& path) {
  if (CDirTree* tree = Tree()) tree->BrowseTo(path);
}

bool CFramePanes::TreeRootSelected() const {
  CDirTree* tree = Tree();
  return tree && tree->IsRootSelected();
}

bool CFramePanes::TreeLostDrive() const {
  CDirTree* tree = Tree();
  return tree && tree->RemovedDriveFlag();
}

void CFramePanes::TreeDriveArrived(const std::string& root) {
  if (CDirTree* tree = Tree()) tree->OnDriveArrived(root);
}

void CFramePanes::TreeDeviceChanged(const std::string& root) {
  if (CDirTree* tree = Tree()) tree->OnDeviceChange(root);
}

void CFramePanes::SetTreeWatchSwitch(std::function<void(bool on)> enableWatch) {
  if (CDirTree* tree = Tree()) tree->Host().enableWatch = std::move(enableWatch);
}

std::string CFramePanes::DeepestTreeFolder(const std::string& path) {
  CDirTree* tree = Tree();
  if (!tree) return {};
  browsertree::CFolderTreeModel& model = tree->Model();
  // The answer is read back from the item the model found, so it can differ from `path`. An empty
  // string means no tree or no such item.
  const browsertree::TreeItem item = model.FindItem(path, true);
  return item ? model.GetItemPath(item) : std::string();
}
