#pragma once
// The main window's numbers that its command groups, its tests and the
// program share: the window class later instances look for, the frame's
// parts and menus, its private messages, the control-bar flags and the
// frame's own commands. Kept apart from the window so that code that only
// posts to the frame or names its commands needs no window header.

#include "appcore/ProgramIds.h"
#include "platform/WinTypes.h"

// Window class by which later instances find the main window.
constexpr char kMainWindowClass[] = "NIVRAL_VMB_CLASS";

// Numbers of the frame's parts.
constexpr UINT kIdBrowserToolBar = 59398;
constexpr UINT kIdViewerToolBar = 59399;
constexpr UINT kMenuBars = 15;
constexpr UINT kMenuContext = 17;
constexpr UINT kFirstLayoutMenuBitmap = 91;  // 91 to 93: the three layout modes
constexpr UINT kCommandWithProgramIcon = 11605;
constexpr UINT kProgramIcon = 126;
constexpr int kMenuImageSide = 16;

// Private messages of the main window.
constexpr UINT WM_VMB_REFRESH = appcore::kMsgFolderChanged;
constexpr UINT WM_VMB_SELCHANGED = appcore::kMsgSelectionChanged;
constexpr UINT WM_VMB_LOADERPROGRESS = appcore::kMsgLoaderProgress;
constexpr UINT WM_VMB_PASSFINISHED = appcore::kMsgPassFinished;  // the loader finished items: the calendar page shows them
constexpr UINT WM_VMB_SELECTITEM = 1150;
constexpr UINT WM_VMB_STILAUNCH = 1131;  // a scanner-button start handed over (ScanCommands.cpp)
constexpr UINT kMsgSortBy = appcore::kMsgSortByFirst;  // + the sort key

// Menu and keys of viewer mode.
constexpr UINT kMenuViewer = 3;
constexpr UINT kAccelViewer = 8;

// Control-bar flags.
constexpr int kBarBrowserToolBar = 1;
constexpr int kBarBrowserStatus = 2;
constexpr int kBarViewerToolBar = 4;
constexpr int kBarViewerStatus = 8;

// Commands of the frame.
namespace frame_cmd {
constexpr UINT kToggleTabContainer = 10202;
constexpr UINT kToggleTabContainer2 = 10113;
constexpr UINT kTogglePreview = 10441;
constexpr UINT kTogglePreview2 = 10203;
constexpr UINT kSlideshowTray = 10501;
constexpr UINT kLayoutMode0 = 10251;  // preview below the tab container
constexpr UINT kLayoutMode2 = 10252;  // preview above the file view
constexpr UINT kLayoutMode1 = 10253;  // preview in its own column
constexpr UINT kCustomizeToolbars = 10016;
constexpr UINT kBarsDialog = 10235;
constexpr UINT kPictureCommandsFirst = 10050;
constexpr UINT kPictureCommandsLast = 10053;
constexpr UINT kNeedsWritableFolder = 10610;
constexpr UINT kAutoEnhanceFirst = 10451;
constexpr UINT kAutoEnhanceLast = 10460;
constexpr UINT kAppExit = 57665;
constexpr UINT kBarsFirst = 11608;
constexpr UINT kBarsLast = 11616;
// Toolbar buttons whose menus drop down (the menus of the resource library).
constexpr UINT kPrintMenuButton = 15205;         // menu 40
constexpr UINT kSortMenuButton = 15206;          // menu 41
constexpr UINT kShowMenuButton = 15207;          // menu 42
constexpr UINT kStampMenuButton = 15208;         // menu 43
constexpr UINT kViewerPrintMenuButton = 15225;   // menu 44
}  // namespace frame_cmd
