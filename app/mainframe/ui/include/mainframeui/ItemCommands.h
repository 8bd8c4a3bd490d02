#pragma once
// Commands of the main window on the chosen item: copying one picture to
// the clipboard (10104), deleting (10106) and renaming (10107) in the list
// or in the left pane, the shot information of the focused item (10018) and
// the state of the shot-information bar's copy (1102). The item menu (the
// menu bar's first popup and the list's context menu) is fitted to the one
// chosen item: a picture offers its shot information and its file
// information (15001), a video or sound its media information (15002).

#include <map>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/uiframe/CmdUICache.h"
#include "res/Vmb_Res.h"

class wxMenu;
class wxMenuEvent;

namespace itemcmd {
constexpr UINT kProperties = 10015;
constexpr UINT kImageInfo = 15001;
constexpr UINT kMediaInfo = 15002;
constexpr UINT kShotInfoCopy = 1102;
constexpr UINT kIdsImageInfo = res::Vmb_Res::text::ImageFileInformation;
constexpr UINT kIdsMediaInfo = res::Vmb_Res::text::MediaInfo;
constexpr UINT kIdsNoMediaInfo = res::Vmb_Res::text::NoMediaInfo;
}  // namespace itemcmd

class CPreviewControl;

class CItemCommands : public CFrameCommands {
 public:
  CItemCommands(CCommandHost& frame, const PaneOperations& panes, CPreviewControl& preview);

  void OnFrameCreated() override;
  void OnFrameClosing() override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;

 private:
  void CopyImage();
  void DeleteItems();
  void RenameItems();
  void ShowShotInfo();
  void ShowImageFileInfo();
  void ShowMediaFileInfo();
  // Exactly one chosen item of the kinds in `kindMask`.
  bool OneChosenOf(DWORD kindMask);
  void UpdateCommand(CCmdUI* ui);
  // Fits the menu bar's File menu to the chosen items as it opens.
  void OnMenuOpen(wxMenuEvent& event);
  // The list's menu of chosen items gets what the main window adds to it:
  // the items fitted to the chosen kind, the external editors for pictures
  // and the auto-enhance entries.
  void CompleteContextMenu(wxMenu& menu);

  CListOperations& m_list;
  CFolderPaneOperations& m_folders;
  CPreviewControl& m_preview;
  CCmdUICache m_cache;
  std::map<UINT, int> m_entries;  // the cache's entry of each command
};

// Fits an item menu to the list's one chosen item (see above): the items
// go before Properties (10015), or at the end of a menu without it.
void AdjustItemMenuFor(CCommandHost& frame, wxMenu* menu);
