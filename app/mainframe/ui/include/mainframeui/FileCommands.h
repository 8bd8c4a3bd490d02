#pragma once
// The main window's file operations: every paste, drop and delete of the
// file list, the folder tree and the left pane's pages goes through the
// file operation engine (one copier, with its questions, progress and the
// undo record of deletions), inside the busy bracket with the list's
// folder watch off, and the folder is refreshed afterwards (1127). Edit
// Undo (57643) undoes the last deletion to the trash and then redoes it;
// its menu text names what it will do. Properties (10015) show one item's
// or several items' properties.

#include <string>
#include <vector>

#include "files/FileUndoHistory.h"
#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace viewer {
class IViewerControl;
}

namespace file_cmd {
constexpr UINT kUndo = 57643;
constexpr UINT kProperties = 10015;
}  // namespace file_cmd
// Caption of the properties of several items.
constexpr UINT kIdsSeveralItemsProperties = res::Vmb_Res::text::SeveralItemsProperties;

class CFileCommands : public CFrameCommands {
 public:
  CFileCommands(CCommandHost& frame, viewer::IViewerControl& viewer);
  ~CFileCommands() override;

  void OnFrameCreated() override;
  void OnFrameClosing() override;

  // Drops, deletions and renames run one at a time: while one waits for its
  // worker the window still takes input (a held Ctrl+V repeats, another drop
  // arrives), and one asked for meanwhile is refused (false, nothing done)
  // rather than run inside it on the same files.
  //
  // Copies or moves files into a folder (`nameCopies`: copies into their own
  // folder get new names). True when everything arrived.
  bool DropFiles(const std::vector<std::string>& files, const std::string& folder, bool move, bool nameCopies);
  // Deletes to the trash (recorded for undo), or for good (undo cleared).
  bool DeleteFiles(const std::vector<std::string>& paths, bool permanent);
  // Renames one file (recorded for undo). True when it is done.
  bool RenameFile(const std::string& from, const std::string& to);
  // Edit Undo: undo in state 2, redo in state 1.
  void UndoOrRedo();
  // After Undo (restored) or Redo of a delete in the viewer: the viewer's
  // sequence follows the files.
  void FollowInViewer(bool restored);
  // Properties (10015): of the left pane's folder while it is active, else
  // of the selected item, or of the several selected items together.
  void ShowProperties();

 private:
  // Busy, the folder watch off; and the reverse, with the refresh.
  void BeginFileWork();
  void EndFileWork();
  void UpdateUndoCommand(CCmdUI* ui);
  bool LeftPaneHasFocus() const;
  // The folder tree's context item's path, else its selected one's.
  std::string TreePath() const;

  viewer::IViewerControl& m_viewer;
  bool m_operating = false;  // a drop, deletion or rename waits for its worker
};
