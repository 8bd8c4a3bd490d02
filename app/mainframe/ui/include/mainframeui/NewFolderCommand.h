#pragma once
// A new folder from the main window's menu and toolbar (10001): the folder
// tree makes it inside the tree's context folder, else the folder shown,
// with the tree's page brought forward first.

#include <string>

#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/WinTypes.h"

namespace newfolder_cmd {
constexpr UINT kNewFolder = 10001;
// The file system manager's operation that makes folders.
constexpr DWORD kCreateOperation = 1;
}  // namespace newfolder_cmd

class CNewFolderCommand : public CFrameCommands {
 public:
  CNewFolderCommand(CBrowseSession& session, CCommandWindow& window, CFolderPaneOperations& folders);

  // Where the new folder goes; empty when nowhere.
  std::string ParentFolder() const;
  void NewFolder();

 private:
  CFolderPaneOperations& m_folders;
};
