#pragma once
// A group of the main window's commands with their update handlers.
//
// The frame offers every command and update request to its active view, its
// own map, then to each group in the order they were added, then to the
// application. A group keeps its state, registers its handlers in its
// constructor (OnCommand, OnUpdateCommandUI) and hears of the frame's
// changes through the hooks below. A group sees the frame through its
// command host (CommandHost.h). Groups are added in one place,
// InstallFrameCommands (InstallCommands.h), when the frame is created.

#include <string>

#include "platform/uiframe/CmdTarget.h"

class CCommandHost;

class CFrameCommands : public CCmdTarget {
 public:
  explicit CFrameCommands(CCommandHost& frame) : m_frame(frame) {}
  ~CFrameCommands() override = default;

  // After the frame's windows exist (the panes, bars and list).
  virtual void OnFrameCreated() {}
  // Before the frame's windows go (the layout is already saved).
  virtual void OnFrameClosing() {}
  // A folder is now shown in the list.
  virtual void OnFolderShown(const std::string& /*folder*/) {}
  // The list's selection or focus changed.
  virtual void OnSelectionChanged() {}
  // The frame changed between the browser and the viewer.
  virtual void OnViewerModeChanged(bool /*viewer*/) {}

 protected:
  CCommandHost& Frame() const { return m_frame; }

 private:
  CCommandHost& m_frame;
};

