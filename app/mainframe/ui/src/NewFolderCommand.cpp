#include "mainframeui/NewFolderCommand.h"

#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PanePlaceholders.h"
#include "vfs/VfsManager.h"

CNewFolderCommand::CNewFolderCommand(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(newfolder_cmd::kNewFolder, [this] { NewFolder(); });
  OnUpdateCommandUI(newfolder_cmd::kNewFolder, [this](CCmdUI* ui) {
    CTabContainer* tab = Frame().GetTabContainer();
    const std::string parent = ParentFolder();
    const bool on = tab && tab->IsShown() && !parent.empty() &&
                    CVfsManager::Instance().CanPerform(parent, newfolder_cmd::kCreateOperation);
    ui->Enable(on ? TRUE : FALSE);
  });
}

std::string CNewFolderCommand::ParentFolder() const {
  const std::string path = Session().TreeContextPath();
  return path.empty() ? Session().Folder() : path;
}

void CNewFolderCommand::NewFolder() {
  CTabContainer* tab = Frame().GetTabContainer();
  if (!tab || !tab->GetTree()) return;
  CBrowseSession::CommandBracket bracket(Frame().Session());
  if (tab->GetCurrentTab() != CTabContainer::kTree) tab->SelectTab(CTabContainer::kTree);
  tab->GetTree()->CreateNewFolder();
}
