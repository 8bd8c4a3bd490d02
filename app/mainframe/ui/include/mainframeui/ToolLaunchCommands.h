#pragma once
// The commands that hand the chosen items to a feature library and let it
// run its own dialog: batch rename (10502, the Renamer library linked with
// the program), and text and date stamps (10419-10431, the Stamper library
// loaded from the program folder for each call and freed after it). The
// list and the descriptions follow the new names after a rename.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"
#include "platform/uiframe/CmdUICache.h"

class CCmdUI;

class CToolLaunchCommands : public CFrameCommands {
 public:
  explicit CToolLaunchCommands(CCommandHost& frame);

  // The stamp library to load instead of the program's (empty: the
  // program's own); for tests.
  static void UseStamperPath(const std::string& path);

  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

  void BatchRename();
  void Stamp(UINT command);

 private:
  void UpdateBatchRename(CCmdUI* ui);

  CCmdUICache m_cache;
};
