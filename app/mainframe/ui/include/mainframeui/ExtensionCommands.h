#pragma once
// The extension commands in the main window's menus: read once when the
// frame is made, one item per extension (31 at most) in the browser's menu
// and, at the first entry to the viewer, in the viewer's menu. The browser's
// items run on the selection, the viewer's on the shown file.

#include <string>
#include <vector>

#include "mainframe/ExtensionCommand.h"
#include "mainframeui/FrameCommands.h"

class wxMenuBar;
namespace viewer {
class IViewerControl;
}

class CExtensionCommands : public CFrameCommands {
 public:
  CExtensionCommands(CCommandHost& frame, viewer::IViewerControl& viewer);
  // Where frames made from now on read the extensions (tests); empty: the
  // machine-wide hive under the install prefix.
  static void UseHivePath(std::string path);

  void OnFrameCreated() override;
  void OnViewerModeChanged(bool viewer) override;

  const extcmd::ExtensionList& List() const { return m_list; }

  // Puts one item per extension before `before` (at the end of the Tools
  // menu when the bar has no such item), then a separator; nothing for an
  // empty list. Answers the number of items put in.
  static int InsertExtensionMenuItems(const extcmd::ExtensionList& list, wxMenuBar* bar, UINT before, UINT firstId);

 private:
  void RunOnSelection(UINT id);
  void RunOnShownFile(UINT id);
  void Report(int ok);

  viewer::IViewerControl& m_viewer;
  std::string m_hivePath;
  extcmd::ExtensionList m_list;
  bool m_viewerMenuDone = false;
};
