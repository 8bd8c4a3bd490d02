#pragma once
// The main window's commands on the thumbnails of whole folder trees: making
// them for the chosen folders and every folder below (10238) and clearing
// them from the cache (10239, with its options dialog), each in a progress
// window with Cancel. The folders are the list's chosen folders when the
// list has the focus, else the folder tree's folder.

#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "res/Vmb_Res.h"

namespace thumbcmd {

constexpr UINT kCmdMakeFolderThumbnails = 10238;
constexpr UINT kCmdClearFolderThumbnails = 10239;
constexpr UINT kProgressDialog = res::Vmb_Res::dialog::CopyingDialog;
constexpr int kProgressBar = res::Vmb_Res::CopyingDialog::ProgressBar;
constexpr int kItemText = res::Vmb_Res::CopyingDialog::ItemText;
constexpr int kPercentText = res::Vmb_Res::CopyingDialog::PercentText;
constexpr UINT kTextMakeCaption = res::Vmb_Res::text::MakeCaption;
constexpr UINT kTextClearCaption = res::Vmb_Res::text::ClearCaption;
constexpr UINT kTextThumbnailsMade = res::Vmb_Res::text::ThumbnailsMade;  // number of folders

// What the enable rule of both commands reads.
struct FolderThumbState {
  bool listFocused = false;
  bool contextOnline = false;     // the tree's folder, or the shown folder
  std::string contextPath;
  std::string firstSelectedName;  // of the list's selection
  bool folderSelected = false;    // any chosen item is a folder
};

bool CanRunFolderThumbnails(const FolderThumbState& s);

}  // namespace thumbcmd

class CFolderThumbnailCommands : public CFrameCommands {
 public:
  CFolderThumbnailCommands(CCommandHost& frame, const PaneOperations& panes);

  void MakeThumbnails();
  void ClearThumbnails();
  thumbcmd::FolderThumbState CurrentState();

 private:
  CListOperations& m_list;
  CFolderPaneOperations& m_folders;
  // The list's chosen folders (full paths, no trailing separator) with the
  // list focused, else the tree's folder; empty when there is none.
  std::vector<std::string> TargetFolders(bool listFocused);
  void ForgetTreeContext(bool rebuild);
};
