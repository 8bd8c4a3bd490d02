#pragma once
// The description bar under the thumbnail list: it lives in the file view's
// bar place, shows the focused picture's description, saves an edit into
// the shown folder's description list, and opens the description dialog
// from its button.

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"

class CDescriptionBar;

class CDescriptionBarCommands : public CFrameCommands {
 public:
  CDescriptionBarCommands(CCommandHost& frame, CListOperations& list);

  void OnFrameCreated() override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

  CDescriptionBar* GetBar() const { return m_bar; }
  // A description saved for a file (from this bar or the viewer's): the
  // shown folder's copy and the list follow.
  void OnSaved(const std::string& path, const std::string& text);

 private:
  CListOperations& m_list;
  void ShowFocused();

  CDescriptionBar* m_bar = nullptr;
};
