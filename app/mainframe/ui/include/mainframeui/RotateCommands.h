#pragma once
// Turning and flipping pictures from the main window: the chosen pictures
// of the list (rotate left, right, half a turn, flip, mirror) and the
// picture the preview pane shows (its three rotate buttons). The files are
// changed in place by the metadata library's rotator, which asks about
// read-only files; the list then makes their thumbnails again.

#include "mainframeui/FrameCommands.h"
#include "platform/uiframe/CmdUICache.h"

class CRotateCommands : public CFrameCommands {
 public:
  explicit CRotateCommands(CCommandHost& frame);

  // In viewer mode the viewer turns its own picture: these commands leave
  // the ids to it.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

 private:
  void Turn(UINT id);
  void UpdateCommand(CCmdUI* ui);

  CCmdUICache m_cache;
};
