/*
 * Wires the new-folder command to the folder pane, which does the creating. The command is enabled
 * only while the left pane is shown and the source can create in the parent folder.
 */
#include "mainframeui/NewFolderCommand.h"

#include "vfs/VfsManager.h"

CNewFolderCommand::CNewFolderCommand(CBrowseSession& session, CCommandWindow& window, CFolderPaneOperations& folders)
    : CFrameCommands(session, window), m_folders(folders) {
  OnCommand(newfolder_cmd::kNewFolder, [this] { NewFolder(); });
  OnUpdateCommandUI(newfolder_cmd::kNewFolder, [this](CCmdUI* ui) {
    const std::string parent = ParentFolder();
    const bool on = Session().IsLeftPaneShown() && !parent.empty() &&
                    CVfsManager::Instance().CanPerform(parent, newfolder_cmd::kCreateOperation);
    ui->Enable(on ? TRUE : FALSE);
  });
}

// The folder of the tree's context menu goes first; without one, the session's current folder is
// used.
std::string CNewFolderCommand::ParentFolder() const {
  const std::string path = Session().TreeContextPath();
  return path.empty() ? Session().Folder() : path;
}

void CNewFolderCommand::NewFolder() {
  if (!Session().HasLeftPane()) return;
  CBrowseSession::CommandBracket bracket(Session());
  m_folders.CreateNewFolder();
}
