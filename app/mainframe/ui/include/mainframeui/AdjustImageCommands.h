#pragma once
// Adjust Image from the main window (command 10416): the chosen pictures go
// to the Adjust Image tool ("VMB85.BasicEditing"); the first is adjusted in
// the tool's dialog, the others (as the batch mode says) either each in the
// dialog or with the same adjustments without one. Each result is written
// (through a temporary file and a rename) and its list item refreshed.

#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"

struct IAdjustTool;
class wxWindow;

namespace adjustcmd {

constexpr UINT kCmdAdjustImage = 10416;

// Batch modes: the first file only; the dialog for every file; the dialog
// for the first and its adjustments replayed on the others.
enum BatchMode { kFirstOnly = 0, kDialogEach = 1, kReplay = 2 };

// The tool, made and prepared for a run (null after telling the user).
IAdjustTool* CreateBasicEditing(wxWindow* owner);

}  // namespace adjustcmd

class CAdjustImageCommands : public CFrameCommands {
 public:
  explicit CAdjustImageCommands(CCommandHost& frame);

  // Adjusts `paths` (items: the names of the list's records in parallel,
  // empty where none); the preview pane and the viewer call it with one file.
  void AdjustImages(std::vector<std::string> paths, const std::vector<std::string>& items);

 private:
  void AdjustSelection();
};
