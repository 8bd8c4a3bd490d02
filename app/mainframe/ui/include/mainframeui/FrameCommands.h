#pragma once
// A group of the main window's commands with their update handlers.
//
// The frame offers every command and update request to its active view, its
// own map, then to each group in the order they were added, then to the
// application. A group keeps its state, registers its handlers in its
// constructor (OnCommand, OnUpdateCommandUI) and hears of the frame's
// changes through the hooks below: each group listens to the browse
// session itself, from its making to its end, and groups hear of a change
// in the order they were made. A group works on the browse session and sees the
// frame as a window (CommandWindow.h); one that has the file list or the
// left pane do things gets their operations (PaneOperations.h), and one
// that still needs another pane or a bar is given the whole command host
// (CommandHost.h) besides. Groups are
// added in one place, InstallFrameCommands (InstallCommands.h), when the
// frame is created.

#include <string>
#include <vector>

#include "platform/uiframe/CmdTarget.h"

class CBrowseSession;
class CCommandHost;
class CCommandWindow;

class CFrameCommands : public CCmdTarget {
 public:
  // A group on the session that sees the frame as a window only.
  CFrameCommands(CBrowseSession& session, CCommandWindow& window);
  // A group that still reaches panes or bars through the whole host.
  explicit CFrameCommands(CCommandHost& frame);
  ~CFrameCommands() override;
  CFrameCommands(const CFrameCommands&) = delete;
  CFrameCommands& operator=(const CFrameCommands&) = delete;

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
  CBrowseSession& Session() const { return m_session; }
  CCommandWindow& Owner() const { return m_window; }
  // Only for a group made with the whole host.
  CCommandHost& Frame() const { return *m_frame; }

 private:
  void Listen();

  CCommandHost* m_frame = nullptr;
  CBrowseSession& m_session;
  CCommandWindow& m_window;
  std::vector<int> m_listening;  // the session's ids of this group's listeners
};

