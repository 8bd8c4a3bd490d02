#pragma once
// Opening a folder in the desktop's file manager (11607): the folder of the
// tree's context menu, else the folder shown in the list, handed to the
// desktop's opener as one argument (never through a shell).

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"

namespace openfolder_cmd {
constexpr UINT kOpenInFileManager = 11607;
}  // namespace openfolder_cmd

class COpenFolderCommand : public CFrameCommands {
 public:
  COpenFolderCommand(CBrowseSession& session, CCommandWindow& window);

  // The folder the command opens; empty when there is none.
  std::string TargetFolder();
  // FALSE when the folder is missing or the opener did not start.
  BOOL OpenInFileManager();
};
