#pragma once
// What the command groups not yet moved onto the browse session alone may
// use of the main window. Such a group gets this host, not the frame
// itself: the window (CommandWindow.h), the browse session (the shown
// folder and its model, the list's selection, the viewer mode's events,
// browsing and refreshing, the busy bracket and the undo state:
// mainframe/BrowseSession.h), the preferences, and the hooks the program
// sets. No pane is handed out: a group reads the panes' facts through the
// session and has them do things through the operations and interfaces
// the frame gives it at installation (PaneOperations.h, InstallCommands.h). A group that needs no pane takes the session and the
// window alone (FrameCommands.h). The host is a plain interface the frame
// implements: the frame window's own members (its client, control bars,
// command route internals, layout work, keys and viewer-mode switching)
// stay out of the groups' reach, a group does not include MainFrame.h, and
// the frame, which installs every group, is not part of an include circle
// with them. The viewer, the preview pane and the slideshow tray are not
// handed out here: a group that works one is given its interface of
// operations when the frame installs it (InstallCommands.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Preferences.h"
#include "mainframe/BrowseSession.h"
#include "mainframe/FrameIds.h"
#include "mainframe/LayoutSettings.h"
#include "mainframeui/CommandServices.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/FrameCommands.h"
#include "mainframeui/SplitFrames.h"
#include "platform/AcceleratorText.h"
#include "platform/WinTypes.h"

#include <wx/toplevel.h>

class IPhotoDateSource;
class wxMenu;
class wxMenuBar;
class wxPoint;

class CCommandHost : public CCommandWindow {
 public:
  // The window, messages and commands: CommandWindow.h.

  // The menu bar the frame shows now (the browser's or the viewer's; null
  // in full screen and the media layout), and the frame's accelerators as
  // entries that a group may edit and set again.
  virtual wxMenuBar* GetShownMenuBar() const = 0;
  // Runs `edit` on the viewer's menu bar, which is made the first time the
  // viewer shows: false, and `edit` not run, before then.
  virtual bool EditViewerMenuBar(const std::function<void(wxMenuBar& bar)>& edit) = 0;
  virtual std::vector<ACCEL> GetFrameAccelerators() const = 0;
  virtual void SetFrameAccelerators(std::vector<ACCEL> entries) = 0;

  // The groups: adding one (the frame owns it), and the list in asking order.
  virtual CFrameCommands& AddCommands(std::unique_ptr<CFrameCommands> group) = 0;
  virtual const std::vector<std::unique_ptr<CFrameCommands>>& CommandGroups() const = 0;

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
  // What the groups do for each other (CommandServices.h).
  virtual CCommandServices& Services() = 0;

  // The list's selection beyond the session: the held thumbnails, and
  // selecting an item.
  virtual std::vector<std::vector<uint8_t>> SelectedBrowserThumbnails() = 0;
  virtual void SelectListItem(int index, BOOL select, BOOL focus) = 0;

  // Browsing and what the frame shows.
  virtual void ShowFocusedItemInPreview() = 0;
  // Selection changes update the panes (on) or only mark the command states
  // dirty (off, while a file operation runs).
  virtual void EnableSelectionUpdates(BOOL enable) = 0;
  virtual void UpdateStatusTexts() = 0;
  // The rank the status bar shows for the viewer's picture (0: none).
  virtual void ShowRank(int rank) = 0;
  virtual int ShownRank() const = 0;
  // What lies at a point of the screen among the frame's shown bars: a
  // toolbar (with the command of the button there, 0 between buttons), the
  // status bar, or neither.
  struct BarHit {
    enum class Bar { None, ToolBar, StatusBar } bar = Bar::None;
    UINT command = 0;
  };
  virtual BarHit BarAt(const wxPoint& screen) const = 0;
  // A menu the browser's toolbar button for `command` drops down.
  virtual void SetToolDropDownMenu(UINT command, CCustomToolBar::MenuMaker maker) = 0;
  virtual void AdjustItemMenu(wxMenu* menu) = 0;
  virtual void ShowCameraInfoBar(BOOL show) = 0;
  virtual void UpdateCameraInfoBar(const char* path) = 0;
  // Whether the shot-information bar shows a picture's EXIF data (its copy
  // then works), and what its EXIF edit does with the shown file.
  virtual BOOL CameraInfoShowsExif() const = 0;
  virtual void SetCameraInfoExifEditor(std::function<void(const std::string& path)> edit) = 0;
  virtual void ShowBars(int flags) = 0;
  virtual void ShowAddressBar(BOOL show) = 0;
  // Where the media layout's month popup finds the dates with photos (null:
  // nowhere; the source outlives its use here).
  virtual void SetDatePopupSource(IPhotoDateSource* source) = 0;
  virtual void RebuildToolBars() = 0;
  // Opens the item as its kind asks (a folder is browsed, a video played,
  // a package played): 0 when the viewer is to show it instead.
  virtual int OpenItemByKind(const BrowserItemFacts& item) = 0;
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

// The frame's group of the kind T (null when it has none).
template <class T>
T* FindCommandGroup(const CCommandHost& frame) {
  for (const auto& group : frame.CommandGroups())
    if (auto* found = dynamic_cast<T*>(group.get())) return found;
  return nullptr;
}
