#pragma once
// Auto-enhance from the main window: the auto-enhancer's entries become a
// submenu in place of the placeholder item 10442 (commands 10451 upward,
// with their accelerators); a command runs the enhancement's dialog over the
// chosen pictures, after asking how results are saved while the
// preferences say so (dialog 293).

#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"
#include "platform/uiframe/CmdUICache.h"

class IImgAutoEnhancer;
class wxMenu;

class CAutoEnhanceCommands : public CFrameCommands {
 public:
  explicit CAutoEnhanceCommands(CCommandHost& frame);
  ~CAutoEnhanceCommands() override;

  void OnFrameCreated() override;
  void OnFrameClosing() override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

  // The status line of an entry's command (its note); empty for others.
  std::string StatusText(UINT command) const;

  // Puts a copy of the menu bar's auto-enhance submenu in place of `menu`'s
  // item `id`, under that item's text (a context menu's placeholder); the
  // item goes in any case, so a menu without entries shows none.
  void ReplaceItemWithMenuCopy(wxMenu& menu, UINT id) const;

  // The enhancement ids of the submenu's commands, in command order.
  const std::vector<int>& EntryIds() const { return m_entryIds; }

 private:
  void BuildMenu();
  void Enhance(UINT id);
  void Update(CCmdUI* ui);

  IImgAutoEnhancer* m_enhancer = nullptr;
  std::vector<int> m_entryIds;
  CCmdUICache m_cache;
};
