#include "mainframeui/OpenFolderCommand.h"

#include "mainframeui/CommandHost.h"
#include "platform/Process.h"
#include "vfs/VfsManager.h"

COpenFolderCommand::COpenFolderCommand(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(openfolder_cmd::kOpenInFileManager, [this] { OpenInFileManager(); });
  OnUpdateCommandUI(openfolder_cmd::kOpenInFileManager, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

std::string COpenFolderCommand::TargetFolder() {
  std::string path = Session().TreeContextPath();
  Session().ForgetTreeContext();
  if (path.empty()) path = Session().Folder();
  return path;
}

BOOL COpenFolderCommand::OpenInFileManager() {
  const std::string folder = TargetFolder();
  if (folder.empty() || !CVfsManager::Instance().IsFolder(folder)) return FALSE;
  return platform::OpenDocument(folder);
}
