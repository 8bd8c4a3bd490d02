#pragma once
// The main window: the frame of the single-document template, with the
// pane frames (upper frame over the slideshow order pane), the browser and
// viewer toolbars, the status bar, menus and accelerators from the resource
// library, the layout record kept between runs, the frame's own keys, and
// the hand-over of later instances' command lines.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainframe/FrameIds.h"
#include "mainframeui/CommandHost.h"
#include "mainframe/FrameKeys.h"
#include "mainframe/LayoutSettings.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/DateNavigatorPopup.h"
#include "mainframeui/FramePanes.h"
#include "mainframe/MediaLayoutState.h"
#include "mainframeui/PopupListDlg.h"
#include "mainframeui/PreviewControl.h"
#include "mainframeui/MainStatusBar.h"
#include "mainframe/PaneLayout.h"
#include "mainframe/RefreshRequests.h"
#include "mainframeui/SplitFrames.h"
#include "mainframe/StartupWork.h"
#include "notify/BusyBracket.h"
#include "platform/uiframe/CmdUICache.h"
#include "platform/uiframe/FrameWnd.h"
#include "platform/uiframe/ToolBar.h"
#include "viewerui/ViewerView.h"

#include <wx/bitmap.h>

class wxMenu;
class wxMenuBar;

class CMediaTitleBar;
struct FolderModelSettings;
class CvmbCameraPropertyDB;


class CMainFrame : public CFrameWnd, public CCommandHost {
 public:
  CMainFrame();
  ~CMainFrame() override;

  int OnCreate(CCreateContext* context) override;
  BOOL OnCreateClient(CCreateContext* context) override;
  BOOL GetMessageString(UINT nID, std::string& text) const override;
  void OnClose() override;
  // The active view, the frame's own map, the command groups, the application.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;

  // The window, messages and commands as the groups reach them.
  wxTopLevelWindow* Window() override { return this; }
  HWND WindowHandle() const override { return GetSafeHwnd(); }
  BOOL PostToFrame(UINT msg, WPARAM wParam, LPARAM lParam) override { return PostMessage(msg, wParam, lParam); }
  LRESULT SendToFrame(UINT msg, WPARAM wParam, LPARAM lParam) override { return SendMessage(msg, wParam, lParam); }
  BOOL PostCommand(UINT id) override { return PostMessage(WM_COMMAND, id, 0); }
  BOOL RunCommand(UINT id) override { return RouteCommand(id); }
  // The shown folder is read again (posted: many changes make one refresh).
  void PostRefresh() { PostMessage(WM_VMB_REFRESH, 0, 0); }
  wxMenuBar* GetShownMenuBar() const override { return GetMenuBar(); }
  std::vector<ACCEL> GetFrameAccelerators() const override { return GetAccelerators(); }
  void SetFrameAccelerators(std::vector<ACCEL> entries) override { SetAccelerators(std::move(entries)); }

  // Command groups (see FrameCommands.h); the frame owns them.
  CFrameCommands& AddCommands(std::unique_ptr<CFrameCommands> group) override;
  const std::vector<std::unique_ptr<CFrameCommands>>& CommandGroups() const override { return m_commandGroups; }

  // The close check: agrees after the shut-down of the browser (layout saved).
  BOOL CanClose();
  // Closes without the exit question (the program was asked to end).
  void CloseQuietly();
  // Work a start leaves until the shown folder's thumbnails are made (the
  // album's first fill); the program's timer ticks it for its time limit.
  CStartupWork& StartupWork() { return m_startupWork; }
  // The first show of the window at the layout's place.
  void ActivateFrame(bool maximizeAllowed = true);

  // The layout record: copies in and out, and writing it back at close.
  void GetLayout(CLayoutSettings& out) const override { out = m_layout; }
  void SetLayout(const CLayoutSettings& in) override { m_layout = in; }
  const CLayoutSettings& LayoutSettings() const override { return m_layout; }
  void SaveLayout();

  // Panes and bars.
  void RecalcPaneLayout(BOOL updateColumns);
  int GetBarFlags() const override { return m_barFlags; }
  void ShowBars(int flags) override;
  BOOL IsAddressBarShown() const override;
  void ShowAddressBar(BOOL show) override;
  BOOL IsDescBarShown() const;
  void ShowDescBar(BOOL show);
  void EnablePathCombo(BOOL enable);
  BOOL IsPreviewShown() const { return m_layout.ShowTabContainer && m_layout.ShowPreview; }
  void ShowBarsContextMenu(wxWindow* window, int x, int y);
  void OnBarsContextCommand(UINT id);
  void ToggleTabContainer();
  void TogglePreview();
  void ToggleSlideshowTray();
  // Both toolbars again, with text under the buttons when that is chosen.
  void RebuildToolBars() override;
  // Puts the preview in the place of layout mode 0, 1 or 2, showing the
  // tab container and the preview first when they are hidden.
  void SetLayoutMode(int mode);
  void ShowFocusedItemInPreview() override;

  // Browsing: shows the folder in the tree, the path bar, the list and the
  // title. OpenPath also selects a named file in its folder.
  BOOL BrowseFolder(const std::string& folder);
  // The first folder of a start without a path, by the preference
  // "RestartLastFolder": 2 the fixed start folder, 1 the folder tree's
  // root, any other value the tree's own choice (the place it was left
  // at, else the pictures folder). FALSE when nothing could be shown.
  BOOL OpenStartFolder(int restartMode, const std::string& visitFolder);
  BOOL OpenPath(const std::string& path);
  // A path named on the command line or handed over by a later instance: a
  // picture opens in the viewer, a folder is browsed (leaving the viewer).
  BOOL OpenCommandLinePath(const std::string& path);
  const std::string& GetCurrentFolder() const { return m_session.Folder(); }
  void UpdateStatusTexts() override;
  // Names of the list's selected items (".." left out) and of its focused item.
  std::vector<std::string> SelectedNames() const { return m_session.SelectedNames(); }
  std::string FocusedName() const;

  // Every folder browsed to goes here (the recent-paths list).
  std::function<void(const std::string&)> m_onFolderBrowsed;
  // Later instances' command lines go here (the application's queue).
  std::function<void(std::string)> m_queueCommandLine;

  BOOL IsViewerMode() const override { return m_bViewerMode; }
  // How the last file operation is undone: 1 with Ctrl+Y, 2 with Ctrl+Z, 0 not at all.
  int GetUndoState() const { return m_session.UndoState(); }
  CBrowseSession& Session() override { return m_session; }
  CCommandServices& Services() override { return m_services; }
  // Whether a menu item shows a picture.
  static bool HasMenuImage(const wxMenu* menu, UINT id);
  BOOL IsMediaLayout() const override { return m_bMediaLayout; }
  CUpperFrame* GetUpperFrame() const { return m_pUpperFrame; }
  COrderPane* GetOrderPane() const { return m_pOrderPane; }
  CFileView* GetFileView() const { return m_pUpperFrame ? m_pUpperFrame->GetFileView() : nullptr; }
  CTabContainer* GetTabContainer() const { return m_pUpperFrame ? m_pUpperFrame->GetTabContainer() : nullptr; }
  // The list's and the left pane's operations the frame gives its groups.
  CFramePanes& Panes() { return m_panes; }
  CPreviewPane* GetPreviewPane() const { return m_pUpperFrame ? m_pUpperFrame->GetPreviewPane() : nullptr; }
  viewer::CViewerView* GetViewerView() const { return m_pViewerView; }
  CMainStatusBar* GetStatusBar() const override { return m_pStatusBar; }
  CCustomToolBar* GetBrowserToolBar() const { return m_pBrowserToolBar; }
  CCustomToolBar* GetViewerToolBar() const { return m_pViewerToolBar; }
  void ShowRank(int rank) override;
  int ShownRank() const override;
  BarHit BarAt(const wxPoint& screen) const override;
  void SetToolDropDownMenu(UINT command, CCustomToolBar::MenuMaker maker) override;

  // The toolbar customisation dialog; after OK both toolbars load again.
  void CustomizeToolbars();
  void ReloadToolBars();

  // The full-screen media layout and its menu.
  void ToggleMediaLayout();
  void EnterMediaLayout();
  void ShowMediaMenu();
  void SelectListItem(int index, BOOL select, BOOL focus) override;
  CMediaTitleBar* GetMediaTitleBar() const { return m_pMediaTitleBar; }
  CPopupListDlg& GetMediaMenu() { return m_mediaMenu; }
  CDateNavigatorPopup& GetDatePopup() { return m_datePopup; }
  void SetDatePopupSource(IPhotoDateSource* source) override { m_datePopup.SetSource(source); }
  bool IsPopupRunning() const { return m_menuRunning || m_datePopupRunning; }

  // The shot-information bar.
  void ShowCameraInfoBar(BOOL show) override;
  BOOL IsCameraInfoBarVisible() const;
  void UpdateCameraInfoBar(const char* path) override;
  BOOL CameraInfoShowsExif() const override;
  void SetCameraInfoExifEditor(std::function<void(const std::string& path)> edit) override;
  CvmbCameraPropertyDB* GetCameraInfoBar() const { return m_pCameraInfoBar; }
  const CPaneModel& GetPaneModel() const { return m_paneModel; }
  // Fits an item menu (the menu bar's first popup, the list's context menu)
  // to the one chosen item (ItemCommands.cpp).
  void AdjustItemMenu(wxMenu* menu) override;

  // Viewer mode: the viewer takes the place of the browser's panes, with
  // its own menu, keys, toolbar and status panes; full screen hides the
  // frame's menu and bars around it.
  // The preferences the frame and the viewer read (the program's record;
  // without one the frame keeps a record of defaults). Set before creation.
  static void UsePreferences(appcore::CPreferences* prefs);
  appcore::CPreferences& Preferences() override { return *m_pPrefs; }
  void SetViewerMenu(int viewer);
  // Opens the browser's pictures in the viewer from the focused one (or the
  // selected pictures).
  void EnterViewerMode() override;
  // The browser again, with the focus on the file shown last.
  void OnReturnFromViewer(const std::string& path);
  // The browser's selected files for the slideshow order pane, and showing
  // one of its slides' files in the browser.
  std::vector<std::string> SelectedBrowserPaths() { return m_session.SelectedPaths(); }
  // Copies of the thumbnails the browser holds of those items (packed DIBs,
  // in the same order; empty where it holds none).
  std::vector<std::vector<uint8_t>> SelectedBrowserThumbnails() override;
  void ShowFileInBrowser(const std::string& path);
  // 0 when nothing changed or when switching on; off: non-zero when the
  // frame's place came back.
  int SetFullScreen(int on);
  BOOL IsFullScreenMode() const { return m_bFullScreen; }
  // Opens a list item as its kind asks: 1 when done, 0 for an item the
  // viewer shows.
  int OpenItemByKind(const BrowserItemFacts& item) override;
  int OpenItemByKind(const BROWSERITEM* item);
  wxMenuBar* GetViewerMenuBar() const { return m_pViewerMenuBar; }
  bool EditViewerMenuBar(const std::function<void(wxMenuBar& bar)>& edit) override;

  // The busy bracket: the thumbnail loader waits while files change.
  CBusyBracket& Busy() { return m_session.Busy(); }
  // Whether a selection change (message 1128) updates the status bar, the
  // shot-information bar, the description bar and the preview; off while a
  // file operation moves the listed files. The command states are marked
  // dirty either way.
  void EnableSelectionUpdates(BOOL enable) override { m_bSelectionUpdates = enable; }
  BOOL AreSelectionUpdatesEnabled() const { return m_bSelectionUpdates; }

 private:
  // The session's list source, requests and the groups as its listeners.
  void WireSession();
  CBrowseSession::ListSource MakeListSource();
  CBrowseSession::TreeSource MakeTreeSource();
  BOOL OnCopyData(HWND sender, COPYDATASTRUCT* data);
  LRESULT OnFolderRefresh(WPARAM wParam, LPARAM lParam);
  LRESULT OnTreeChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnDoRefresh(WPARAM wParam, LPARAM lParam);
  LRESULT OnSelectionChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoaderProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnPassFinished(WPARAM wParam, LPARAM lParam);
  LRESULT OnSelectItem(WPARAM wParam, LPARAM lParam);
  LRESULT OnStiLaunch(WPARAM wParam, LPARAM lParam);
  LRESULT OnMediaMenu(WPARAM wParam, LPARAM lParam);
  LRESULT OnPrefetchDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnSlideshowEnd(WPARAM wParam, LPARAM lParam);
  LRESULT OnDownloadNotify(WPARAM wParam, LPARAM lParam);
  void LeaveViewerMode();
  void OnViewerStatus(const viewer::ViewerStatus& status);
  // The rank the status bar shows for a file the viewer shows.
  int ViewerFileRank(const std::string& path);
  // The pictures of the next (previous) sibling folder in the tree that has
  // any, that folder then shown in the browser; empty (and the browser back
  // on its folder) when none has.
  std::vector<std::string> ViewerNeighbourFolder(bool next);
  // The pictures of the folder the browser shows, in its order.
  std::vector<std::string> ShownPictures();
  // The viewer's keys before the focused window sees them; true when taken.
  bool TranslateViewerKey(const wxKeyEvent& event);
  // The key goes to a text field of the viewer (its description bar).
  bool TypingInViewer(const wxKeyEvent& event) const;
  LRESULT OnEnterMediaLayout(WPARAM wParam, LPARAM lParam);
  FrameViewState CaptureViewState() const;
  void ApplyViewState(const FrameViewState& s);
  DECLARE_MESSAGE_MAP()

  void RegisterCommands();
  // The left tab pane with the folder tree, wired to this window.
  CTabContainer* MakeTabContainer(wxWindow* parent);
  // Lists the folder and shows it in the path bar and the title; the tree
  // is left alone.
  BOOL ShowFolder(const std::string& folder);
  // Whether the focus is in the left tab pane.
  bool IsLeftPaneActive() const;
  bool CreateToolBars();
  void RemoveHiddenCommands();
  void RegisterWindow(const std::string& program);
  void ApplyLayoutToPanes();
  // The layout's sort, shown kinds, frame style and view into the folder
  // model and the list.
  void ApplyLayoutToList();
  // Whether the preferences were read (a frame of a test may run on unread,
  // all-zero ones), and the folder model's settings they give.
  bool PreferencesRead() const;
  FolderModelSettings ModelSettingsOfPreferences() const;
  void SyncPanes(const std::vector<CPaneModel::Op>& ops);
  void OnCharHook(wxKeyEvent& event);
  // A key that reached the frame while a media popup runs goes to it.
  bool ForwardKeyToPopup(const wxKeyEvent& event);
  // `target`: the window the key goes to (its focus decides for it); the
  // focused window when there is none.
  FrameKeyContext KeyContext(const wxWindow* target = nullptr) const;
  // The picture of a command in the menus (none: not ok).
  wxBitmap MenuImage(UINT id);
  void ApplyMenuImages(wxMenu* menu);
  void TrackNormalRect();

  // What the groups work on (made before them, gone after them: they
  // listen to it).
  CBrowseSession m_session;
  CCommandServices m_services;
  // The preview pane the layout shows now, as the groups work it (made
  // before them, gone after them).
  CPreviewControl m_previewControl{[this] { return GetPreviewPane(); }};
  // The list's and the left pane's operations the groups are given (made
  // before them, gone after them).
  CFramePanes m_panes{[this] { return m_pUpperFrame; }};
  std::vector<std::unique_ptr<CFrameCommands>> m_commandGroups;
  CLayoutSettings m_layout;
  CPaneModel m_paneModel;
  CRefreshRequests m_refresh;
  CStartupWork m_startupWork;
  CCmdUICache m_cmdUICache;
  std::map<UINT, wxBitmap> m_menuStrips;
  bool m_registered = false;
  int m_barFlags = 0;
  BOOL m_bViewerMode = FALSE;
  BOOL m_bSelectionUpdates = TRUE;
  BOOL m_bMediaLayout = FALSE;
  int m_progress = 100;
  RECT m_normalRect{0, 0, 0, 0};
  bool m_firstActivation = true;
  bool m_closing = false;
  bool m_quietClose = false;
  bool m_syncingTree = false;  // the tree follows a browse: its selection does not browse
  std::vector<UINT> m_hiddenCommands;
  std::unique_ptr<wxMenu> m_contextMenu;

  CCustomToolBar* m_pBrowserToolBar = nullptr;
  CCustomToolBar* m_pViewerToolBar = nullptr;
  CMediaTitleBar* m_pMediaTitleBar = nullptr;
  CvmbCameraPropertyDB* m_pCameraInfoBar = nullptr;
  CMediaLayoutState m_mediaState;
  CPopupListDlg m_mediaMenu;
  CDateNavigatorPopup m_datePopup;
  bool m_mediaMenuFilled = false;
  wxMenuBar* m_detachedMenuBar = nullptr;
  bool m_menuRunning = false;
  bool m_datePopupRunning = false;
  CMainStatusBar* m_pStatusBar = nullptr;
  CSplitterWnd* m_pSplitter = nullptr;
  CUpperFrame* m_pUpperFrame = nullptr;
  COrderPane* m_pOrderPane = nullptr;
  viewer::CViewerView* m_pViewerView = nullptr;
  std::unique_ptr<appcore::CPreferences> m_ownPrefs;
  appcore::CPreferences* m_pPrefs = nullptr;
  wxMenuBar* m_pBrowserMenuBar = nullptr;  // while the viewer's is attached
  wxMenuBar* m_pViewerMenuBar = nullptr;   // loaded at the first entry, kept
  std::vector<ACCEL> m_viewerAccel;
  std::vector<ACCEL> m_savedAccel;
  CView* m_pReturnView = nullptr;
  BOOL m_bFullScreen = FALSE;
  wxMenuBar* m_pFullScreenMenuBar = nullptr;  // detached while full screen
  bool m_fullScreenCameraBar = false;
  wxRect m_fullScreenRect;  // the frame's place before full screen
  bool m_fullScreenMaximized = false;
};

// The one main window of the program (null before its creation and after
// its end).
extern CMainFrame* g_pMainFrame;
