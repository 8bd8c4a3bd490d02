#pragma once
// The two recent lists in the menus: the recent folders (10019 to 10027,
// the "Recent Path" list) and the recent slideshow packages (10029 to
// 10044, the "Recent KES" list), each a submenu filled when it opens. A
// folder that is gone, or a package file that is gone, is told and leaves
// its list.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class wxMenu;
class wxMenuEvent;

namespace appcore {
class CRecentList;
}
namespace slideshowui {
class ISlideshowTray;
}

namespace recent_cmd {
constexpr UINT kFirstFolder = 10019;
constexpr UINT kLastFolder = 10027;
constexpr UINT kFirstSlideshow = 10029;
constexpr UINT kLastSlideshow = 10044;

constexpr UINT kIdsFolderGone = res::Vmb_Res::text::FolderNotFound;
constexpr UINT kIdsSlideshowGone = res::Vmb_Res::text::NoSuchPicture;  // %s: the package's path
}  // namespace recent_cmd

class CRecentCommands : public CFrameCommands {
 public:
  CRecentCommands(CCommandHost& frame, CFolderPaneOperations& folders, slideshowui::ISlideshowTray& tray);

  void OnFrameCreated() override;

  // The recent slideshow packages (the application's; none by default).
  static void UseRecentSlideshows(appcore::CRecentList* list);

  // How many entries each submenu shows now.
  int FolderLimit() const;
  int SlideshowLimit() const;

  // Rebuilds the entries of a submenu that holds the first command of a list.
  void FillMenu(wxMenu* popup);
  void OpenRecentFolder(int index);
  void OpenRecentSlideshow(int index);

 private:
  CFolderPaneOperations& m_folders;
  appcore::CRecentList* Folders() const;
  void OnMenuOpen(wxMenuEvent& event);

  slideshowui::ISlideshowTray& m_tray;
};
