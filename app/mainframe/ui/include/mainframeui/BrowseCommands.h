#pragma once
// Browse and file commands of the main window: going to a typed or chosen
// folder, back and forward through the folders browsed, selecting the
// numbered series of a picture, the thumbnail sizes, and copying, cutting
// and pasting files between the list, the folder tree and the desktop's
// clipboard (pasting goes through the program's file operation engine, so
// that descriptions and ranks travel with the files).

#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "notify/BrowseHistory.h"
#include "platform/uiframe/CmdUICache.h"

class CBrowseCommands : public CFrameCommands {
 public:
  CBrowseCommands(CCommandHost& frame, const PaneOperations& panes);

  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

  const CBrowseHistory& History() const { return m_history; }

 private:
  void GoToFolder();
  void SelectNumberedSeries();
  void StepHistory(bool forward);
  void SetThumbSize(UINT id);
  void CopyOrCut(bool cut);
  void Paste();
  void UpdateCommand(CCmdUI* ui);

  CListOperations& m_list;
  CFolderPaneOperations& m_folders;
  CBrowseHistory m_history;
  CCmdUICache m_cache;
};
