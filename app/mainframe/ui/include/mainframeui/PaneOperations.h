#pragma once
// What the command groups have the main window's two browsing panes do,
// beyond what the browse session answers: the file list's operations and
// the left pane's (its tabs and the folder tree). Operations, never the
// panes: a group asks for one thing to be done and the pane does it its own
// way. The frame implements both over its panes (FramePanes.h) and hands
// them to the groups that need them when it installs them
// (InstallCommands.h); each does nothing, and answers empty or false, while
// its pane is not made. What a group reads of the panes (focus, selection,
// the tree's context folder, the thumbnail size, whether a pane is shown)
// it asks the session.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace appcore {
class CRecentList;
class CPreferences;
}  // namespace appcore
class wxMenu;
class wxWindow;

class CListOperations {
 public:
  virtual ~CListOperations() = default;

  // The choice: every item, the inverse, the items of the ranks given (on
  // a list with a model); exactly `names` with `focus` focused; `names`
  // put back with `focus` (as SaveSelection kept them).
  virtual void SelectAll() = 0;
  virtual void InvertSelection() = 0;
  virtual void SelectByRank(bool rank1, bool rank2, bool rank3, bool unranked) = 0;
  virtual void SelectOnly(const std::vector<std::string>& names, const std::string& focus) = 0;
  virtual void SaveSelection(std::vector<std::string>* names, std::string* focus) const = 0;
  virtual void RestoreSelection(const std::vector<std::string>& names, const std::string& focus) = 0;
  // The folder read again so that new files join the list, then only
  // `names` chosen, the first focused.
  virtual void SelectNewFiles(const std::vector<std::string>& names) = 0;

  // The folder read again (items keep their thumbnails), listed anew, and
  // the list painted at once.
  virtual void RefreshFolder() = 0;
  virtual void ListFolder(const std::string& folder) = 0;
  virtual void PaintNow() = 0;
  virtual void RedrawItem(int32_t index) = 0;

  // The cells' size, grid lines, and what the preferences changed (labels,
  // the information line, the thumbnail size, the colours: appcore's
  // PREF_CHANGED_* flags).
  virtual void SetThumbSize(int width, int height) = 0;
  virtual void SetGridLines(bool on) = 0;
  virtual void ApplyPreferences(int flags, const appcore::CPreferences& prefs) = 0;

  // The list's own view: `change` to the model run with the chosen items
  // kept chosen in their new places (the focused one in sight); icons and
  // rows switched (true: rows now); the thumbnails' frame style switched;
  // every cell drawn again.
  virtual void KeepingSelection(const std::function<void()>& change) = 0;
  virtual bool ToggleReportView() = 0;
  virtual void ToggleFrameStyle() = 0;
  virtual void Redraw() = 0;

  // The clipboard and the chosen files: marks of cut items cleared, the
  // choice cut or copied, the clipboard's files pasted into the shown
  // folder, the choice deleted (`permanently`: past the trash), the
  // focused item renamed in place.
  virtual void ClearCutMarks() = 0;
  virtual void CutOrCopySelected(bool cut) = 0;
  virtual void PasteFiles() = 0;
  virtual void DeleteSelected(bool permanently) = 0;
  virtual void RenameFocused() = 0;

  // What the list's context menu gets added before it shows (empty: none).
  virtual void SetContextMenuHook(std::function<void(wxMenu& menu)> hook) = 0;
  // The description bar's place under the list: `make` makes the bar in
  // it, and the view lays itself out again with it.
  virtual void PlaceDescriptionBar(const std::function<wxWindow*(wxWindow* place)>& make) = 0;
};

class CFolderPaneOperations {
 public:
  virtual ~CFolderPaneOperations() = default;

  // The tabs (CTabContainer::Tab): the shown one (the tree's without the
  // pane), showing one, the favourites' tab in and out, and the shown tab
  // reading its data again.
  virtual int CurrentTab() const = 0;
  virtual void SelectTab(int tab) = 0;
  virtual void ToggleFavoritesTab() = 0;
  virtual void RefreshActiveTab() = 0;
  // Browses `path` in the tree and, without a tree item, in the list.
  virtual void BrowsePath(const std::string& path) = 0;
  // The pages a group makes in the calendar's and the find tab (see
  // LeftPaneHost), and the album root when the frame gave none (empty
  // hooks take them away).
  virtual void SetPageHooks(std::function<wxWindow*(int tab, wxWindow* parent)> make,
                            std::function<void(int tab, wxWindow* page, bool shown)> shown,
                            std::function<void(int tab, wxWindow* page)> refresh) = 0;
  virtual void SetAlbumRootIfNone(std::function<std::string()> root) = 0;
  // The "Recent Path" list the pane keeps (null without it).
  virtual appcore::CRecentList* RecentFolders() const = 0;

  // The folder tree's own operations on its chosen folder: the clipboard
  // (cut marks cleared, cut or copied, files pasted into it), a new folder
  // in it (the tree's tab shown first); deleting and renaming what the
  // shown tab has chosen (the tree's folder, a favourite).
  virtual void ClearCutMark() = 0;
  virtual void CutOrCopyFolder(bool cut) = 0;
  virtual void PasteIntoFolder() = 0;
  virtual void CreateNewFolder() = 0;
  virtual void DeleteInPane() = 0;
  virtual void RenameInPane() = 0;

  // The tree read again: whole (`keepInSight`: frozen meanwhile, its
  // selection scrolled into sight after), its expanded items (the hidden
  // folders come or go), or the item of `path`; the tree's selection moved
  // to `path`.
  virtual void RebuildTree(bool keepInSight) = 0;
  virtual void RefreshExpanded() = 0;
  virtual void RefreshTreePath(const std::string& path) = 0;
  virtual void BrowseTreeTo(const std::string& path) = 0;
  // What a drive's coming and going asks of the tree: its root chosen, a
  // drive it showed gone; the tree told of a drive at `root` that came or
  // of a device change there; and how it switches the shown folder's watch.
  virtual bool TreeRootSelected() const = 0;
  virtual bool TreeLostDrive() const = 0;
  virtual void TreeDriveArrived(const std::string& root) = 0;
  virtual void TreeDeviceChanged(const std::string& root) = 0;
  virtual void SetTreeWatchSwitch(std::function<void(bool on)> enableWatch) = 0;
  // The folder of the tree's deepest item on the way to `path`, expanding
  // the items on the way (empty without a tree or an item).
  virtual std::string DeepestTreeFolder(const std::string& path) = 0;
};

// Both, as the frame hands them to its groups.
struct PaneOperations {
  CListOperations& list;
  CFolderPaneOperations& folders;
};
