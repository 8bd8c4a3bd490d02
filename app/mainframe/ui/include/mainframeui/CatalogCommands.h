#pragma once
// The disc catalog's commands of the main window: adding a disc from any
// drive (15030) or from the drive chosen in the folder tree (15031), and the
// properties of the disc chosen in the tree (15032).

#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"

class CCmdUI;

namespace catalog_cmd {
constexpr UINT kAddDisc = 15030;
constexpr UINT kAddDriveDisc = 15031;
constexpr UINT kDiscProperties = 15032;
}  // namespace catalog_cmd

class CCatalogCommands : public CFrameCommands {
 public:
  CCatalogCommands(CCommandHost& frame, CFolderPaneOperations& folders);

  // Runs the add-disc dialog (mode 0: any drive; 1: `drive`) and puts the
  // chosen disc into the catalog.
  void AddDiscToCatalog(int mode, const std::string& drive);

 private:
  CFolderPaneOperations& m_folders;
  // The folder tree's context path (its item last right-clicked, else its
  // selection); the context item is forgotten.
  std::string TreeContextPath();
  void ShowProperties();
  void UpdateCommand(CCmdUI* ui);
};
