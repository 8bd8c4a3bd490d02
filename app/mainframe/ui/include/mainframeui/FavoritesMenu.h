#pragma once
// The menu bar's favourites menu: the favourite folders (shortcut files in
// the favourites folder, ".lnk" files and the program's own links) as items
// 10310 and on, filled each time the menu opens; choosing one browses its
// folder. Deleting and renaming a favourite from the menu, and the toggle
// between the folder tree and the favourites page of the left pane (10302).

#include <string>
#include <vector>

#include "mainframe/DesktopCommandLogic.h"
#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"

class wxMenu;
class wxMenuEvent;

class CFavoritesMenu : public CFrameCommands {
 public:
  CFavoritesMenu(CCommandHost& frame, CFolderPaneOperations& folders);

  void OnFrameCreated() override;

  // Rebuilds the favourites' items of `popup` (the items of other commands
  // stay); more favourites than ids get no item and a message.
  void FillFavoritesMenu(wxMenu* popup);
  void OpenFavorite(UINT id);
  // The menu asked about favourite `index`: its context menu (delete,
  // rename) at the pointer.
  void OnFavoriteRButtonUp(int index);
  // 0 on success, else the text shown.
  UINT DeleteFavorite(int index);
  UINT RenameFavorite(int index);

  const std::vector<std::string>& Names() const { return m_names; }
  // The favourites folder (ended by '/').
  std::string Folder() const;

 private:
  CFolderPaneOperations& m_folders;
  void OnMenuOpen(wxMenuEvent& event);
  void RemoveFavoriteItem(int index);

  std::vector<std::string> m_names;  // the names of items 10310 and on
  wxMenu* m_popup = nullptr;         // the menu last filled
};
