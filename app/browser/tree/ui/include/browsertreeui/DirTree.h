#pragma once
// CDirTree: the folder tree window, the first page of the left tab pane.
// A thin tree control over CFolderTreeModel: it mirrors the model's items,
// browses the folder chosen, and edits folders (new, rename, delete to the
// trash, cut, copy, paste, drag and drop). It keeps its state between runs
// and watches the desktop folder.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dnd.h>
#include <wx/treectrl.h>

#include "appcore/ProgramIds.h"
#include "browsertree/FolderTreeModel.h"
#include "platform/ui/MessageTarget.h"

class CFolderWatcher;

// Messages of the tree.
constexpr UINT WM_VMB_TREE_EDITAGAIN = 1129;     // wParam: item
constexpr UINT WM_VMB_TREE_EDITNEWFOLDER = 1133;  // wParam: item, lParam: it is selected
constexpr UINT WM_VMB_TREE_CHANGED = 1132;        // to the main window: the desktop changed
constexpr UINT WM_VMB_TREE_REFRESH = appcore::kMsgFolderChanged;  // to the main window: a folder's content changed

// Commands of the tree's menus.
namespace tree_cmd {
constexpr UINT kNewFolder = 10001;
constexpr UINT kDelete = appcore::kCmdDelete;
constexpr UINT kRename = 10107;
constexpr UINT kRefresh = 10231;
constexpr UINT kCopy = 57634;
constexpr UINT kCut = 57635;
constexpr UINT kPaste = 57637;
constexpr UINT kAddFavorite = 11604;
constexpr UINT kDropMove = 11401;
constexpr UINT kDropCopy = 11402;
constexpr UINT kDropCancel = 11403;
}  // namespace tree_cmd

// What the tree needs of the main window.
struct DirTreeHost {
  // CMainFrame::BrowseFolder; false when the folder could not be opened.
  std::function<bool(const std::string& path, bool root)> browse;
  // The folder the list shows (the folder model's path).
  std::function<std::string()> currentFolder;
  // The busy bracket and the model's watcher around a rename.
  std::function<void()> beginBusy;
  std::function<void()> endBusy;
  std::function<void(bool)> enableWatch;
  // A command of the tree's context menu that the main window handles
  // (adding a favourite, properties, ...).
  std::function<void(UINT)> command;
  HWND mainWnd = nullptr;  // hears 1127 and 1132
};

class CDirTree : public wxTreeCtrl, public platform::ui::MessageTarget {
 public:
  static constexpr int kControlId = 1001;

  CDirTree(wxWindow* parent, browsertree::TreeWorld world, DirTreeHost host);
  ~CDirTree() override;

  // The tree while its window exists.
  static CDirTree* Instance();

  browsertree::CFolderTreeModel& Model() { return m_model; }
  DirTreeHost& Host() { return m_host; }

  bool BuildFromDesktop();
  void ResetToRoot();
  // With a path its item; without one the saved state, else the pictures
  // folder, else the home folder.
  void SelectStartFolder(const std::string& path);
  bool BrowseTo(const std::string& path);
  void SelectItem(browsertree::TreeItem item);
  bool SelectNextSibling();
  bool SelectPrevSibling();
  void SelectParent();
  bool IsDeepItemSelected() const;
  bool IsRootSelected() const;
  browsertree::TreeItem GetSelectedTreeItem() const;
  bool GetContextPath(std::string& out) const;
  void ClearContextItem() { m_context = 0; }
  void SetContextItem(browsertree::TreeItem item) { m_context = item; }
  void RefreshPath(const std::string& path, bool expand);
  void Rebuild(browsertree::TreeItem item, bool update);

  // A drive's root went away.
  void OnDeviceChange(const std::string& driveRoot);
  // A drive's root arrived.
  void OnDriveArrived(const std::string& driveRoot);
  bool RemovedDriveFlag() const { return m_removedDrive; }

  // Editing (the context item, else the selected one).
  void CreateNewFolder();
  wxTextCtrl* StartRename();
  bool CanRenameContext() const;
  void DeleteFolder(bool permanent);
  bool CanDeleteContext() const;
  void CutFolder();
  void CopyFolder();
  void PasteFiles();
  void MarkCutItem(browsertree::TreeItem item);
  browsertree::TreeItem CutItem() const { return m_cut; }
  // Moves or copies files into the folder of `target`; the tree then
  // refreshes the folders concerned. False when nothing arrived.
  bool DropFiles(const std::vector<std::string>& files, browsertree::TreeItem target, bool move);
  // Applies a typed label: what the end of a label edit does.
  bool ApplyLabel(browsertree::TreeItem item, const std::string& typed);

  void SaveTreeState(browsertree::TreeItem item);
  browsertree::TreeItem RestoreTreeState();

  bool IsDragging() const { return m_dragging; }
  wxTreeItemId IdOf(browsertree::TreeItem item) const;
  // The image index the item is shown with (closed or open).
  int ImageOf(browsertree::TreeItem item, bool open) const;
  browsertree::TreeItem ItemOf(const wxTreeItemId& id) const;

  // Drag-over feedback, used by the tree's drop target.
  wxDragResult DragOver(const wxPoint& point, wxDragResult proposed, const std::vector<std::string>& files);
  void DragLeave();
  bool DropAt(const wxPoint& point, const std::vector<std::string>& files, wxDragResult effect);

 protected:
  int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

 private:
  // Selection goes through the model's items; the toolkit's form is for this class only.
  using wxTreeCtrl::SelectItem;
  void Sync(browsertree::TreeItem parent);
  void SyncNode(browsertree::TreeItem item, const wxTreeItemId& id);
  int ImageFor(const browsertree::TreeNode& node, bool open) const;
  std::string DisplayText(const browsertree::TreeNode& node) const;
  browsertree::TreeItem ActionItem();
  void Browse(browsertree::TreeItem item);
  void RefreshItem(browsertree::TreeItem item, bool expand);
  void PostToMain(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  void ShowContextMenu(browsertree::TreeItem item, const wxPoint& at);
  void RunCommand(UINT id);

  void OnExpanding(wxTreeEvent& e);
  void OnCollapsed(wxTreeEvent& e);
  void OnSelChanged(wxTreeEvent& e);
  void OnBeginLabel(wxTreeEvent& e);
  void OnEndLabel(wxTreeEvent& e);
  void OnRightClick(wxTreeEvent& e);
  void OnBeginDrag(wxTreeEvent& e);
  void OnMenu(wxCommandEvent& e);
  void OnChar(wxKeyEvent& e);

  LRESULT OnEditAgain(WPARAM wParam, LPARAM lParam);
  LRESULT OnEditNewFolder(WPARAM wParam, LPARAM lParam);

  browsertree::CFolderTreeModel m_model;
  DirTreeHost m_host;
  std::map<browsertree::TreeItem, wxTreeItemId> m_ids;
  wxImageList* m_images = nullptr;
  browsertree::TreeItem m_context = 0;
  browsertree::TreeItem m_cut = 0;
  browsertree::TreeItem m_lastSelected = 0;
  browsertree::TreeItem m_dropHighlight = 0;
  browsertree::TreeItem m_hoverItem = 0;
  browsertree::TreeItem m_dragSource = 0;
  int m_hoverCount = 0;
  bool m_selectionHandling = true;
  bool m_syncing = false;
  bool m_removedDrive = false;
  bool m_dragging = false;
  std::unique_ptr<CFolderWatcher> m_watcher;

  DECLARE_MESSAGE_MAP()
  wxDECLARE_EVENT_TABLE();
};
