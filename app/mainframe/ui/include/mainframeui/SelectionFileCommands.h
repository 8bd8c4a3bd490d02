#pragma once
// File commands on the chosen files themselves: saving every frame of a
// multi-frame picture as a file of its own, saving the voice notes stored in
// pictures as sound files, and opening files with the desktop's program
// for them.

#include "mainframeui/FrameCommands.h"
#include "platform/uiframe/CmdUICache.h"

class CSelectionFileCommands : public CFrameCommands {
 public:
  explicit CSelectionFileCommands(CCommandHost& frame);

  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

 private:
  void SaveFrames();
  void SaveVoiceNotes();
  void OpenWithProgram();
  void UpdateCommand(CCmdUI* ui);

  CCmdUICache m_cache;
};
