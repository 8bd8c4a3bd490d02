#pragma once
// What the command groups not yet moved onto the browse session alone may
// use of the main window. Such a group gets this host, not the frame
// itself: the window (CommandWindow.h), the panes it works on, the browse
// session (the shown folder and its model, the list's selection, the viewer
// mode's events, browsing and refreshing, the busy bracket and the undo
// state: mainframe/BrowseSession.h), the preferences, and the hooks the
// program sets. A group that needs no pane takes the session and the
// window alone (FrameCommands.h). The host is a plain interface the frame
// implements: the frame window's own members (its client, control bars,
// command route internals, layout work, keys and viewer-mode switching)
// stay out of the groups' reach, a group does not include MainFrame.h, and
// the frame, which installs every group, is not part of an include circle
// with them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Preferences.h"
#include "mainframe/BrowseSession.h"
#include "mainframe/FrameIds.h"
#include "mainframe/LayoutSettings.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/DateNavigatorPopup.h"
#include "mainframeui/FrameCommands.h"
#include "mainframeui/MainStatusBar.h"
#include "mainframeui/SplitFrames.h"
#include "platform/AcceleratorText.h"
#include "platform/WinTypes.h"
#include "viewerui/ViewerView.h"

#include <wx/toplevel.h>

class wxMenu;
class wxMenuBar;
class CvmbCameraPropertyDB;
struct BROWSERITEM;

class CCommandHost : public CCommandWindow {
 public:
  // The window, messages and commands: CommandWindow.h.

  // The menu bar the frame shows now (the browser's or the viewer's; null
  // in full screen and the media layout), and the frame's accelerators as
  // entries that a group may edit and set again.
  virtual wxMenuBar* GetShownMenuBar() const = 0;
  virtual std::vector<ACCEL> GetFrameAccelerators() const = 0;
  virtual void SetFrameAccelerators(std::vector<ACCEL> entries) = 0;

  // The groups: adding one (the frame owns it), and the list in asking order.
  virtual CFrameCommands& AddCommands(std::unique_ptr<CFrameCommands> group) = 0;
  virtual const std::vector<std::unique_ptr<CFrameCommands>>& CommandGroups() const = 0;

  // The panes and bars (null where not made yet or not shown).
  virtual CFileView* GetFileView() const = 0;
  virtual CTabContainer* GetTabContainer() const = 0;
  virtual CPreviewPane* GetPreviewPane() const = 0;
  virtual COrderPane* GetOrderPane() const = 0;
  virtual viewer::CViewerView* GetViewerView() const = 0;
  virtual CMainStatusBar* GetStatusBar() const = 0;
  virtual CCustomToolBar* GetBrowserToolBar() const = 0;
  virtual CCustomToolBar* GetViewerToolBar() const = 0;
  virtual wxMenuBar* GetViewerMenuBar() const = 0;
  virtual CDateNavigatorPopup& GetDatePopup() = 0;
  virtual CvmbCameraPropertyDB* GetCameraInfoBar() const = 0;

  // The frame's state.
  virtual BOOL IsViewerMode() const = 0;
  virtual BOOL IsMediaLayout() const = 0;
  virtual int GetBarFlags() const = 0;
  virtual BOOL IsAddressBarShown() const = 0;
  virtual const CLayoutSettings& LayoutSettings() const = 0;
  virtual void GetLayout(CLayoutSettings& out) const = 0;
  virtual void SetLayout(const CLayoutSettings& in) = 0;
  virtual appcore::CPreferences& Preferences() = 0;
  // What the groups work on, without the windows.
  virtual CBrowseSession& Session() = 0;

  // The list's selection beyond the session: the held thumbnails, and
  // selecting an item.
  virtual std::vector<std::vector<uint8_t>> SelectedBrowserThumbnails() = 0;
  virtual void SelectListItem(int index, BOOL select, BOOL focus) = 0;

  // Browsing and what the frame shows.
  virtual void ShowFocusedItemInPreview() = 0;
  virtual void UpdateStatusTexts() = 0;
  virtual void AdjustItemMenu(wxMenu* menu) = 0;
  virtual void ShowCameraInfoBar(BOOL show) = 0;
  virtual void UpdateCameraInfoBar(const char* path) = 0;
  virtual void ShowBars(int flags) = 0;
  virtual void ShowAddressBar(BOOL show) = 0;
  virtual void RebuildToolBars() = 0;
  virtual int OpenItemByKind(const BROWSERITEM* item) = 0;
  virtual void EnterViewerMode() = 0;

  // Hooks the program sets (each may be empty): the viewer's slideshow of
  // the selection and whether one plays full screen, playing a video or
  // sound item, and opening a slideshow package.
  std::function<void()> m_playSelectionSlideshow;
  std::function<bool()> m_isSlideshowPlaying;
  std::function<void(const std::string& path)> m_playMedia;
  std::function<void(const std::string& path)> m_openSlideshowPackage;
};

// The program's one main window as its groups see it (null outside its life).
CCommandHost* MainCommandHost();
