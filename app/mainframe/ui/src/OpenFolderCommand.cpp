/*
 * Opens a folder of the session in the desktop's file manager, returning FALSE when there is no
 * valid folder.
 */
#include "mainframeui/OpenFolderCommand.h"

#include "mainframe/BrowseSession.h"
#include "platform/Process.h"
#include "vfs/VfsManager.h"

COpenFolderCommand::COpenFolderCommand(CBrowseSession& session, CCommandWindow& window)
    : CFrameCommands(session, window) {
  OnCommand(openfolder_cmd::kOpenInFileManager, [this] { OpenInFileManager(); });
  OnUpdateCommandUI(openfolder_cmd::kOpenInFileManager, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

std::string COpenFolderCommand::TargetFolder() {
  std::string path = Session().TreeContextPath();
  // The context is read first and then dropped, so that a later command does not act on an old
  // tree choice.
  Session().ForgetTreeContext();
  if (path.empty()) path = Session().Folder();
  return path;
}

BOOL COpenFolderCommand::OpenInFileManager() {
  const std::string folder = TargetFolder();
  if (folder.empty() || !CVfsManager::Instance().IsFolder(folder)) return FALSE;
  return platform::OpenDocument(folder);
}
