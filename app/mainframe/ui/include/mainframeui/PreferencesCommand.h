#pragma once
// The preferences command of the main window (10017; the viewer's 10815
// comes here too): runs the preferences dialog over the program's record,
// with the pages reaching the folder model, the thumbnail cache, the recent
// lists and the choosers, then applies what changed at once: the list's
// cell size, labels, information line and colours, the hidden files and
// folders of the list and the tree, and the viewer's picture.

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "prefs/PageServices.h"

class CPreviewControl;
namespace appcore {
class CRecentList;
}
namespace viewer {
class IViewerControl;
}

namespace prefcmd {
constexpr UINT kCmdPreferences = 10017;
}  // namespace prefcmd

class CPreferencesCommand : public CFrameCommands {
 public:
  CPreferencesCommand(CCommandHost& frame, const PaneOperations& panes, viewer::IViewerControl& viewer,
                      CPreviewControl& preview);
  // The trees of the next window start without hidden folders again.
  ~CPreferencesCommand() override;

  void OnFrameCreated() override;

  // The recent slideshow list whose shown count the General page sets (the
  // application's; none by default).
  static void UseRecentSlideshows(appcore::CRecentList* list);

  // Runs the dialog and applies its change flags; answers the flags (0:
  // cancelled, -1: the dialog could not open).
  int ShowPreferences();
  // What the change flags ask of the frame's panes.
  void ApplyChanges(int flags);

 private:
  prefs::PageServices Services();
  // The tree lists hidden folders as the preferences say; the expanded
  // items are listed again when that changed.
  void SyncTreeHidden();

  CListOperations& m_list;
  CFolderPaneOperations& m_folders;
  viewer::IViewerControl& m_viewer;
  CPreviewControl& m_preview;
};
