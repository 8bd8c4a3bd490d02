#pragma once
// View commands of the main window: selecting all, inverting the selection
// and selecting by rank, the left pane's find and calendar tabs, the folder
// tree's properties, sorting and its direction (also the sort messages the
// frame posts to itself after a reload), the kinds of files shown, the
// list's thumbnail and report views and its frame style, an on/off state
// shown by its mark, and the speakers' mute and volume. Adding the current
// folder to the favourites is the frame's own command; its enabled state is
// answered here.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/WinTypes.h"
#include "platform/uiframe/CmdUICache.h"

class CBrowserList;

class CViewCommands : public CFrameCommands {
 public:
  CViewCommands(CCommandHost& frame, const PaneOperations& panes);

  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

  // The state that command 15020 turns on and off.
  bool IsStateOn() const { return m_state; }

 private:
  void Select(UINT id);
  void SelectTab(int tab);
  void ShowTreeProperties();
  void ToggleSortDirection();
  void SortBy(int key);
  void ToggleShownKind(DWORD kind);
  void SwitchListView();
  void ToggleFrameStyle();
  void ToggleState();
  void UpdateCommand(CCmdUI* ui);
  void UpdateAddToFavorites(CCmdUI* ui);

  CListOperations& m_list;
  CFolderPaneOperations& m_folders;
  CCmdUICache m_cache;
  bool m_state = false;
};
