#pragma once
// The left tab pane (CTabContainer) with its tab strip over one page at a
// time: the folder tree, the calendar, the favourites, the recent folders
// and find; the recent folders page (CRecentWnd) and the favourites page
// (CFavoriteWnd). The tree exists from the start; the other pages are made
// when their tab is first chosen.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "appcore/RecentList.h"
#include "browsertreeui/DirTree.h"
#include "browsertree/FavoriteStore.h"

constexpr UINT WM_VMB_SELECTTAB = 1025;  // wParam: the tab

constexpr UINT kFavoriteContextMenu = 16;  // resource menu of the favourites page

namespace fav_cmd {
constexpr UINT kOpen = 10391;
constexpr UINT kRefresh = 10392;
constexpr UINT kDelete = 10393;
constexpr UINT kRename = 10394;
constexpr UINT kShowTree = 10395;
constexpr UINT kShowFavorites = 11605;
constexpr UINT kAddFromFrame = 10301;
constexpr UINT kAddFromTree = 11604;
}  // namespace fav_cmd

// What the pane needs of the main window besides the tree's host.
struct LeftPaneHost {
  appcore::CRecentList* recent = nullptr;  // the "Recent Path" list
  std::string favoritesFolder;
  // The album root when the album source has one ("" otherwise).
  std::function<std::string()> albumRoot;
  // Folders chosen in the thumbnail list when it has the focus (none
  // otherwise): the favourites' candidates.
  std::function<std::vector<std::string>()> listFolders;
  // The name dialog of a new favourite: the suggested name and the target
  // in, the name out; false when cancelled. The pane's own dialog when
  // empty.
  std::function<bool(std::string& name, const std::string& target)> askName;
  // The calendar and find pages: made on the first showing of their tab
  // (null leaves the tab empty), and told when their tab is shown or left.
  std::function<wxWindow*(int tab, wxWindow* parent)> makePage;
  std::function<void(int tab, wxWindow* page, bool shown)> pageShown;
  // The shown page of the host is to read its data again.
  std::function<void(int tab, wxWindow* page)> pageRefresh;
};

class CTabContainer;

class CRecentWnd : public wxPanel {
 public:
  static constexpr int kId = 1031;
  CRecentWnd(CTabContainer* pane, wxWindow* parent);
  void Fill();
  void OpenSelected();
  wxListCtrl* List() const { return m_list; }
  const std::vector<std::string>& Paths() const { return m_paths; }
  // Drop feedback and drop over the list's point (the drop target's work).
  wxDragResult DragOver(const wxPoint& point, const std::vector<std::string>& files, bool ctrl, bool shift);
  bool DropAt(const wxPoint& point, const std::vector<std::string>& files, wxDragResult effect);

 private:
  void Layout2();
  CTabContainer* m_pane;
  wxListCtrl* m_list;
  std::vector<std::string> m_paths;
  int m_dropItem = -1;
};

class CFavoriteWnd : public wxPanel {
 public:
  static constexpr int kId = 1030;
  CFavoriteWnd(CTabContainer* pane, wxWindow* parent);

  void Reload();
  // Reads the list again; tellMain also asks the main window to refresh
  // (not when the main window is the one asking, or each asks the other
  // for ever).
  void RefreshAll(bool tellMain = true);
  void OpenSelected();
  void DeleteSelected();
  void RenameSelected();
  bool HasSelection() const;
  // The list's commands (open, refresh, delete, rename, show the tree).
  void OnListCommand(UINT id);
  // The context menu of favourite `index` at `point` (list coordinates);
  // the chosen command is posted to run on it. `choose` picks the command in place of
  // the user (tests); 0 is no choice.
  void ShowContextMenu(int index, const wxPoint& point, const std::function<int(wxMenu&)>& choose = {});
  // Adds `folders` as favourites, each through the name dialog.
  void AddFolders(const std::vector<std::string>& folders);
  // The typed name of a favourite's label.
  bool ApplyName(int index, const std::string& typed);
  // A favourite dragged onto another: before it, or after it with `after`.
  bool DropFavorite(int from, int to, bool after);
  wxDragResult DragOver(const wxPoint& point, const std::vector<std::string>& files, bool ctrl, bool shift);
  bool DropAt(const wxPoint& point, const std::vector<std::string>& files, wxDragResult effect);

  browsertree::CFavoriteStore& Store() { return m_store; }
  wxListCtrl* List() const { return m_list; }
  int DragIndex() const { return m_dragIndex; }
  void SetDragIndex(int index) { m_dragIndex = index; }

 private:
  void Select(int index);
  int Selected() const;
  void FitColumn();
  CTabContainer* m_pane;
  browsertree::CFavoriteStore m_store;
  wxListCtrl* m_list;
  int m_dropItem = -1;
  int m_dragIndex = -1;
};

class CTabContainer : public wxPanel, public platform::ui::MessageTarget {
 public:
  enum Tab { kTree = 0, kCalendar = 1, kFavorites = 2, kRecent = 3, kFind = 4, kTabCount = 5 };
  static constexpr int kStripId = 742;

  CTabContainer(wxWindow* parent, browsertree::TreeWorld world, DirTreeHost treeHost, LeftPaneHost host);

  CDirTree* GetTree() const { return m_tree; }
  CFavoriteWnd* GetFavorites() const { return m_favorites; }
  CRecentWnd* GetRecent() const { return m_recent; }
  // The page made by the host for a tab (calendar, find), null before.
  wxWindow* GetHostPage(int tab) const;
  wxNotebook* GetStrip() const { return m_strip; }
  LeftPaneHost& Host() { return m_host; }
  int GetCurrentTab() const { return m_current; }
  const std::string& PendingFolder() const { return m_pending; }

  void SelectTab(int tab);
  void ShowFavoritesPage();
  void RefreshActiveTab();
  void DeleteSelected();
  bool CanDeleteSelected() const;
  void RenameSelected();
  bool CanRenameSelected() const;
  void OnCommand(UINT id);
  // Browses `path` in the tree and, without a tree item, in the list.
  void BrowsePath(const std::string& path);
  void PostToMain(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void RestoreLayout();
  void UpdateTabTitles();
  void EnsureFavorites();
  wxWindow* Page(int tab) const { return m_strip->GetPage(static_cast<size_t>(tab)); }
  void OnPageChanging(wxBookCtrlEvent& e);
  LRESULT OnSelectTabMessage(WPARAM wParam, LPARAM lParam);

  LeftPaneHost m_host;
  wxNotebook* m_strip = nullptr;
  CDirTree* m_tree = nullptr;
  CFavoriteWnd* m_favorites = nullptr;
  CRecentWnd* m_recent = nullptr;
  wxWindow* m_hostPages[kTabCount] = {};
  int m_current = kTree;
  bool m_switching = false;
  std::string m_pending;

  DECLARE_MESSAGE_MAP()
};
