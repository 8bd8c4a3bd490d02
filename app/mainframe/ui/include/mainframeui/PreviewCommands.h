#pragma once
// The preview pane's side of the main window: the pane follows the list's
// item in focus (with the thumbnail loader paused while the pane takes the
// file), empties when a folder is browsed or the viewer opens, is stopped
// by the busy bracket while its panel reads a file, and gets the preview
// commands of the menus and keys.

#include "mainframeui/FrameCommands.h"

class CPreviewControl;

class CPreviewCommands : public CFrameCommands {
 public:
  CPreviewCommands(CCommandHost& frame, CPreviewControl& preview);

  void OnFrameCreated() override;
  // The pane's process-wide hooks point at this frame: they go with it, also
  // when the frame is destroyed without being closed.
  ~CPreviewCommands() override;
  void OnFrameClosing() override;
  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;
  void OnViewerModeChanged(bool viewer) override;

 private:
  CPreviewControl& m_preview;
};
