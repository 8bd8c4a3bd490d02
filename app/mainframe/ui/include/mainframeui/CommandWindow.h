#pragma once
// The main window as a command group on the browse session sees it: the
// parent of its dialogs and popups, the owner of its message boxes and of
// the windows of the tools it starts, and messages and commands to the
// frame. No pane, bar or menu: what such a group works on is the session
// (mainframe/BrowseSession.h), and the panes hear of its changes there.

#include "platform/WinTypes.h"

class wxTopLevelWindow;

class CCommandWindow {
 public:
  virtual ~CCommandWindow() = default;

  // The frame as a window: the parent of the groups' dialogs, message boxes
  // and popup menus, what they bind menu-opening and later calls to, and
  // what a group disables while a tool it started has the user.
  virtual wxTopLevelWindow* Window() = 0;
  // The frame's handle: the owner of message boxes and of the windows of
  // the tools the groups start.
  virtual HWND WindowHandle() const = 0;
  // Messages to the frame (its private messages, WM_COMMAND): posted, or
  // sent and answered at once.
  virtual BOOL PostToFrame(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual LRESULT SendToFrame(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // Command `id` posted to the frame, as a later menu click.
  virtual BOOL PostCommand(UINT id) = 0;
  // Runs command `id` through the frame's route now, as a menu click does;
  // TRUE when a handler took it.
  virtual BOOL RunCommand(UINT id) = 0;
};
