#include "mainframeui/MainFrame.h"
#include "mainframeui/AutoEnhanceCommands.h"
#include "mainframeui/KfoEditorDlg.h"
#include "mainframeui/FeatureLibraryCommands.h"
#include "mainframeui/FramePlayCommands.h"
#include "mainframeui/InstallCommands.h"
#include "mainframeui/ScanCommands.h"

#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "VmbSlide/VmbSlide.h"
#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "appcore/SizeText.h"
#include "K32VIDEO/K32Video.h"
#include "appdialogs/ExitConfirmDlg.h"
#include "browser/FileSelection.h"
#include "mainframeui/BarsDlg.h"
#include "mainframeui/CameraInfoBar.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/ItemCommands.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/MediaTitleBar.h"
#include "metadata/AudioNotes.h"
#include "appcore/Preferences.h"
#include "platform/Paths.h"
#include "previewui/PreviewPane.h"
#include "res/Vmb_Res.h"
#include "settings/SettingsStore.h"
#include "mainframeui/ToolbarCustomizeDlg.h"
#include "mainframeui/ViewerCommands.h"
#include "mainframe/CommandStates.h"
#include "mainframeui/PathBar.h"
#include "mainframe/ToolbarStyle.h"
#include "mainframe/WindowRecord.h"
#include "k32Cfg/ProductInfo.h"
#include "k32Fido/WindowRegistry.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"
#include "vfs/VfsManager.h"
#include "vmbDesc/vmbDesc.h"
#include "vfscatalog/CatalogSetup.h"
#include "vfscatalogui/CatalogTexts.h"
#include "mainframe/StatusTexts.h"
#include "platform/ResourceUi.h"
#include "platform/TextCodec.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ResourceLibrary.h"
#include "viewer/ViewerFileList.h"
#include "mainframe/HandOverBlock.h"

namespace fs = std::filesystem;

CMainFrame* g_pMainFrame = nullptr;

CCommandHost* MainCommandHost() { return g_pMainFrame; }

namespace {

// Internal: the merged refresh runs when the requests waiting now are in.
constexpr UINT WM_VMB_DOREFRESH = WM_APP + 0x127;
// Internal: the viewer's read-ahead started (wParam 0) or ended (1).
constexpr UINT WM_VMB_PREFETCHDONE = WM_APP + 0x128;

// The shown folder's items as the viewer's list is made from them; with a
// list, each with its selection.
std::vector<ViewerSourceItem> ViewerSourceItems(CFolderModel& model, CBrowserList* list) {
  std::vector<ViewerSourceItem> items;
  model.WithItems([&] {
    for (int32_t i = 0; i < model.GetSize(); ++i) {
      const BROWSERITEM* item = model.GetItemAt(i);
      if (!item) continue;
      ViewerSourceItem entry;
      entry.name = item->szName;
      if (item->dwFlags & BI_FLAG_SHORTCUT) entry.target = item->szTarget.c_str();
      entry.image = item->nKind == BI_KIND_IMAGE;
      entry.selected = list && list->IsItemSelected(i);
      items.push_back(std::move(entry));
    }
  });
  return items;
}

// The viewer's status texts: its place in the list, the picture and the zoom.
constexpr UINT kTextViewerPosition = res::Vmb_Res::text::ViewerPosition;
constexpr UINT kTextViewerPicture = res::Vmb_Res::text::ViewerPicture;
constexpr UINT kTextViewerZoom = res::Vmb_Res::text::ViewerZoom;
constexpr const char* kViewerPositionFallback = "%d / %d";
constexpr const char* kViewerPictureFallback = "%d x %d x %d bit, %s, %s";
constexpr const char* kViewerZoomFallback = "Zoom";

// The program's preferences, handed to the frame before it is made.
appcore::CPreferences* g_framePrefs = nullptr;


// Texts of the media menu's five rows and their look.
constexpr UINT kMediaMenuTexts = res::Vmb_Res::text::PlaySlideshow3;
constexpr const char* kMediaMenuFallback[] = {"Play Slideshow", "Browse Folders", "Browse by Date",
                                              "Leave Full Screen", "Exit"};

// The folder above, within the folder's own source (empty at its top).
std::string ParentFolder(const std::string& path) { return CFileView::ParentFolder(path); }

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The length of a video or sound file and its size, from the video
// library's description of the file; false when it cannot describe it.
bool MediaDurationText(const std::string& path, uint64_t size, std::string& out) {
  struct {
    KVIDEOFILEINFO info;
    BYTE spare[4];  // callers reserve 424 bytes
  } rec{};
  if (path.size() >= sizeof(rec.info.szFileName)) return false;
  std::memcpy(rec.info.szFileName, path.c_str(), path.size() + 1);
  if (kVideoGetFileInfo(&rec.info) != 1) return false;
  const double seconds = status::MediaSeconds(rec.info.bHasVideo != 0, rec.info.nFrames, rec.info.dwFrameRate,
                                              rec.info.nAudioSamples, rec.info.nSampleRate);
  kVideoFreeFileInfo(&rec.info);
  const status::DurationTemplates t{appcore::LoadAppString(status::kTextHours), appcore::LoadAppString(status::kTextMinutes),
                                    appcore::LoadAppString(status::kTextSeconds),
                                    appcore::LoadAppString(status::kTextFraction)};
  out = status::DurationText(seconds, t);
  status::AppendListSeparator(out, true);
  out += appcore::FormatByteSize(static_cast<int64_t>(size));
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, platform::ui::MessageTarget)
  ON_WM_COPYDATA()
  ON_MESSAGE(WM_VMB_REFRESH, OnFolderRefresh)
  ON_MESSAGE(WM_VMB_TREE_CHANGED, OnTreeChanged)
  ON_MESSAGE(WM_VMB_DOREFRESH, OnDoRefresh)
  ON_MESSAGE(WM_VMB_SELCHANGED, OnSelectionChanged)
  ON_MESSAGE(WM_VMB_LOADERPROGRESS, OnLoaderProgress)
  ON_MESSAGE(WM_VMB_PASSFINISHED, OnPassFinished)
  ON_MESSAGE(WM_VMB_SELECTITEM, OnSelectItem)
  ON_MESSAGE(WM_VMB_STILAUNCH, OnStiLaunch)
  ON_MESSAGE(kMsgMediaMenu, OnMediaMenu)
  ON_MESSAGE(WM_VMB_PREFETCHDONE, OnPrefetchDone)
  ON_MESSAGE(kMsgEnterMediaLayout, OnEnterMediaLayout)
  ON_MESSAGE(WM_SS_PLAYEND, OnSlideshowEnd)
  ON_MESSAGE(featurelib::kMsgDownloadNotify, OnDownloadNotify)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
  if (g_framePrefs) {
    m_pPrefs = g_framePrefs;
  } else {
    m_ownPrefs = std::make_unique<appcore::CPreferences>();
    m_pPrefs = m_ownPrefs.get();
  }
  RegisterCommands();
  WireSession();
}

// The list as the session reads it when asked (its model is made with the
// panes).
CBrowseSession::ListSource CMainFrame::MakeListSource() {
  CBrowseSession::ListSource list;
  list.model = [this]() -> CFolderModel* {
    CFileView* view = GetFileView();
    return view ? view->GetModel() : nullptr;
  };
  list.selectedIndexes = [this] {
    CFileView* view = GetFileView();
    return view ? view->GetList()->GetSelectedIndexes() : std::vector<int32_t>();
  };
  list.focusIndex = [this] {
    CFileView* view = GetFileView();
    return view ? view->GetList()->GetFocusIndex() : -1;
  };
  // The name's bytes from the model: the control's text is for display and
  // loses a name that is not UTF-8.
  list.nameAt = [this](int32_t index) {
    CFileView* view = GetFileView();
    return view ? view->GetList()->NameAt(index) : std::string();
  };
  list.focused = [this] {
    CFileView* view = GetFileView();
    if (!view) return false;
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == view->GetList()) return true;
    return false;
  };
  list.made = [this] { return GetFileView() != nullptr; };
  list.thumbSize = [this] {
    CFileView* view = GetFileView();
    const browserui::Size size = view ? view->GetList()->GetThumbSize() : browserui::Size{};
    return CBrowseSession::CellSize{size.width, size.height};
  };
  list.frameStyle = [this] {
    CFileView* view = GetFileView();
    return view ? view->GetList()->GetFrameStyle() : 0;
  };
  return list;
}

// The left pane as the session reads it when asked.
CBrowseSession::TreeSource CMainFrame::MakeTreeSource() {
  CBrowseSession::TreeSource tree;
  tree.focused = [this] { return IsLeftPaneActive(); };
  tree.contextPath = [this] {
    std::string path;
    CTabContainer* tab = GetTabContainer();
    if (!tab || !tab->GetTree() || !tab->GetTree()->GetContextPath(path)) return std::string();
    return path;
  };
  tree.forgetContext = [this] {
    if (CTabContainer* tab = GetTabContainer(); tab && tab->GetTree()) tab->GetTree()->ClearContextItem();
  };
  tree.made = [this] { return GetTabContainer() != nullptr; };
  tree.shown = [this] {
    CTabContainer* tab = GetTabContainer();
    return tab && tab->IsShown();
  };
  tree.canDelete = [this] {
    CTabContainer* tab = GetTabContainer();
    return tab && tab->CanDeleteSelected();
  };
  tree.canRename = [this] {
    CTabContainer* tab = GetTabContainer();
    return tab && tab->CanRenameSelected();
  };
  return tree;
}

void CMainFrame::WireSession() {
  // The session reads the panes as they are when asked, and has the frame
  // browse and refresh for the groups.
  m_session.SetListSource(MakeListSource());
  m_session.SetTreeSource(MakeTreeSource());
  CBrowseSession::PreviewSource preview;
  preview.path = [this] {
    CPreviewPane* pane = GetPreviewPane();
    return pane ? pane->ShownPath() : std::string();
  };
  preview.showing = [this] {
    CPreviewPane* pane = GetPreviewPane();
    return pane && pane->IsShowing();
  };
  m_session.SetPreviewSource(std::move(preview));
  m_session.SetViewerSource([this] {
    std::string path;
    if (m_pViewerView) m_pViewerView->GetCurrentPath(&path);
    return path;
  });
  m_session.SetRequests({[this] { PostRefresh(); },
                         [this](const std::string& folder) { return BrowseFolder(folder) != FALSE; }});
  // The groups listen to the session themselves (FrameCommands.h).
  // The list draws the items that changed in place.
  m_session.OnItemsChanged([this] {
    if (CFileView* view = GetFileView()) view->GetList()->Refresh();
  });
  // The preview lets go of its file before work moves or changes files.
  m_session.OnLetGoOfFiles([this] {
    if (CPreviewPane* preview = GetPreviewPane()) preview->Clear();
  });
  // The status bar shows the work's message, passing text and progress.
  m_session.OnStatus([this](CBrowseSession::StatusPart part, const std::string& text, bool now) {
    CMainStatusBar* bar = m_pStatusBar;
    if (!bar) return;
    switch (part) {
      case CBrowseSession::StatusPart::Message: bar->SetMessageText(text); break;
      case CBrowseSession::StatusPart::Passing: bar->SetPaneText(0, text.c_str()); break;
      case CBrowseSession::StatusPart::Progress: bar->SetPaneText(kProgressPane, text.c_str()); break;
    }
    if (now) platform::ui::PaintNow(bar);
  });
}

void CMainFrame::UsePreferences(appcore::CPreferences* prefs) { g_framePrefs = prefs; }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pCmdUI)) return TRUE;
  if (DispatchOwn(nID, nCode, pCmdUI)) return TRUE;
  for (const auto& group : m_commandGroups) {
    if (group->OnCmdMsg(nID, nCode, pCmdUI)) return TRUE;
  }
  CCmdTarget* app = platform::GetAppCmdTarget();
  return app && app != this && app->OnCmdMsg(nID, nCode, pCmdUI);
}

CFrameCommands& CMainFrame::AddCommands(std::unique_ptr<CFrameCommands> group) {
  m_commandGroups.push_back(std::move(group));
  return *m_commandGroups.back();
}

CMainFrame::~CMainFrame() {
  // The menu bars that are not attached are the frame's to delete.
  std::vector<wxMenuBar*> loose;
  for (wxMenuBar* bar : {m_pBrowserMenuBar, m_pViewerMenuBar, m_pFullScreenMenuBar}) {
    if (bar && bar != GetMenuBar() && bar != m_detachedMenuBar &&
        std::find(loose.begin(), loose.end(), bar) == loose.end())
      loose.push_back(bar);
  }
  for (wxMenuBar* bar : loose) delete bar;
  delete m_detachedMenuBar;  // closed while in the media layout
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

void CMainFrame::RegisterCommands() {
  OnCommand(frame_cmd::kToggleTabContainer, [this] { ToggleTabContainer(); });
  OnCommand(frame_cmd::kToggleTabContainer2, [this] { ToggleTabContainer(); });
  OnCommand(frame_cmd::kTogglePreview, [this] { TogglePreview(); });
  OnCommand(frame_cmd::kTogglePreview2, [this] { TogglePreview(); });
  OnCommand(frame_cmd::kSlideshowTray, [this] { ToggleSlideshowTray(); });
  OnCommand(frame_cmd::kUpOneLevel, [this] {
    const std::string up = ParentFolder(m_session.Folder());
    if (!up.empty()) BrowseFolder(up);
  });
  OnCommand(frame_cmd::kLayoutMode0, [this] { SetLayoutMode(0); });
  OnCommand(frame_cmd::kLayoutMode2, [this] { SetLayoutMode(2); });
  OnCommand(frame_cmd::kLayoutMode1, [this] { SetLayoutMode(1); });
  OnCommand(frame_cmd::kAppExit, [this] { Close(false); });
  OnCommand(frame_cmd::kCustomizeToolbars, [this] { CustomizeToolbars(); });
  // The drop-down buttons' own command is taken and does nothing: their
  // menus carry the commands.
  for (UINT id : {frame_cmd::kPrintMenuButton, frame_cmd::kSortMenuButton, frame_cmd::kShowMenuButton,
                  frame_cmd::kStampMenuButton, frame_cmd::kViewerPrintMenuButton})
    OnCommand(id, [] {});
  OnCommand(frame_cmd::kMediaLayout, [this] { ToggleMediaLayout(); });
  OnCommand(frame_cmd::kBarsDialog, [this] {
    CBarsDlg dlg(this, this);
    dlg.DoModal();
  });
  // Commands on pictures: a folder and a selection of pictures only.
  OnUpdateCommandUIRange(frame_cmd::kPictureCommandsFirst, frame_cmd::kPictureCommandsLast, [this](CCmdUI* ui) {
    int entry = -1;
    if (!m_cmdUICache.Lookup(ui, &entry)) return;
    const BOOL on = CanRunPictureCommands(!m_session.Folder().empty(), SelectedNames()) ? TRUE : FALSE;
    ui->Enable(on);
    m_cmdUICache.SetEnabled(entry, on);
  });
  // Needs a folder that can be changed.
  OnUpdateCommandUI(frame_cmd::kNeedsWritableFolder, [this](CCmdUI* ui) {
    int entry = -1;
    if (!m_cmdUICache.Lookup(ui, &entry)) return;
    const BOOL on = !m_session.Folder().empty() && !CVfsManager::Instance().IsReadOnly(m_session.Folder()) ? TRUE : FALSE;
    ui->Enable(on);
    m_cmdUICache.SetEnabled(entry, on);
  });
  OnCommandRange(frame_cmd::kBarsFirst, frame_cmd::kBarsLast, [this](UINT id) { OnBarsContextCommand(id); });
  // The favourites: adding the current folders and showing their page.
  for (UINT id : {fav_cmd::kAddFromTree, fav_cmd::kAddFromFrame, fav_cmd::kShowFavorites}) {
    OnCommand(id, [this, id] {
      if (CTabContainer* tab = GetTabContainer()) tab->OnCommand(id);
    });
  }
  OnUpdateCommandUI(frame_cmd::kToggleTabContainer, [this](CCmdUI* ui) {
    ui->SetCheck(m_paneModel.IsTabContainerVisible() && m_layout.LeftColumnShown ? 1 : 0);
  });
  OnUpdateCommandUI(frame_cmd::kTogglePreview, [this](CCmdUI* ui) {
    ui->SetCheck(m_paneModel.IsPreviewVisible() ? 1 : 0);
  });
  OnUpdateCommandUI(frame_cmd::kSlideshowTray, [this](CCmdUI* ui) { ui->SetCheck(m_layout.ShowSlideShow ? 1 : 0); });
  OnUpdateCommandUIRange(frame_cmd::kBarsFirst, frame_cmd::kBarsLast, [this](CCmdUI* ui) {
    switch (ui->m_nID) {
      case 11608: ui->SetCheck((m_barFlags & kBarBrowserToolBar) ? 1 : 0); break;
      case 11609: ui->SetCheck((m_barFlags & kBarBrowserStatus) ? 1 : 0); break;
      case 11610: ui->SetCheck(IsAddressBarShown()); break;
      case 11611: ui->SetCheck((m_barFlags & kBarViewerToolBar) ? 1 : 0); break;
      case 11612: ui->SetCheck((m_barFlags & kBarViewerStatus) ? 1 : 0); break;
      case 11613: ui->SetCheck(GetToolbarTextButtons() ? 1 : 0); break;
      case 11615: ui->SetCheck(IsDescBarShown()); break;
      case 11616: ui->SetCheck(m_layout.ViewDescBar ? 1 : 0); break;
      case 11614: ui->Enable(TRUE); break;
      default: ui->Enable(FALSE); break;
    }
  });
}

int CMainFrame::OnCreate(CCreateContext*) {
  g_pMainFrame = this;
  SetName("CMainFrame");
  const wxSize screen = wxGetDisplaySize();
  m_layout.Load(screen.x, screen.y);
  m_normalRect = m_layout.FrameRect;
  // The program file's path, then the window registry of the maker's programs.
  // (A path too long for the registry's field only leaves that field empty.)
  std::string program(4096, '\0');
  const DWORD programLength = GetModuleFileName(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (programLength == 0 || programLength >= program.size()) return -1;
  program.resize(programLength);
  RegisterWindow(program);
  if (!CreateToolBars()) return -1;
  m_pStatusBar = new CMainStatusBar;
  if (!m_pStatusBar->Create(this)) return -1;
  m_pStatusBar->SetDisplayMode(1);
  RemoveHiddenCommands();
  m_pCameraInfoBar = new CvmbCameraPropertyDB(this);
  m_datePopup.m_onFilterApplied = [this] {
    PostMessage(WM_VMB_REFRESH, 0, 0);
    CFileView* view = GetFileView();
    if (view && view->GetModel()) PostMessage(WM_COMMAND, kMsgSortBy + view->GetModel()->GetSortType(), 0);
  };
  m_contextMenu = platform::LoadPopupMenu(GetResourceHandle(), kMenuContext, 0);
  // Pictures beside the menus' commands.
  if (wxMenuBar* bar = GetMenuBar()) {
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) ApplyMenuImages(bar->GetMenu(i));
  }
  if (m_contextMenu) ApplyMenuImages(m_contextMenu.get());
  m_pStatusBar->m_onDoubleClick = [this](int pane) {
    const status::StatusClick c = status::DoubleClickCommand(pane, m_bViewerMode != FALSE);
    if (!c.toViewer) {
      PostMessage(WM_COMMAND, c.command, 0);
    } else if (m_pViewerView) {
      m_pViewerView->PostMessage(WM_COMMAND, c.command, 0);
    }
  };
  // The button of the viewer's status panes shows the navigator.
  m_pStatusBar->m_onButton = [this] {
    if (m_bViewerMode && m_pViewerView) m_pViewerView->ForwardClick(1);
  };
  Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    TrackNormalRect();
    if (!m_bViewerMode && m_pSplitter) CallAfter([this] { RecalcPaneLayout(TRUE); });
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    e.Skip();
    TrackNormalRect();
  });
  return 0;
}

bool CMainFrame::CreateToolBars() {
  // Commands the product data file hides leave the browser toolbar's table.
  std::vector<UINT> hidden;
  std::string oem;
  if (appcore::GetOemDataFilePath(oem)) {
    if (platform::EqualsNoCaseAscii(appcore::GetOemDataString("Main Menu", "Digital Media Mode", "FALSE"), "FALSE"))
      hidden.push_back(frame_cmd::kMediaLayout);
    if (platform::EqualsNoCaseAscii(appcore::GetOemDataString("Main Menu", "Mulitple Trim Video", "TRUE"), "FALSE"))
      hidden.push_back(10728);
  }
  m_pBrowserToolBar = new CCustomToolBar(true);
  if (!m_pBrowserToolBar->Create(this, kIdBrowserToolBar)) return false;
  m_pBrowserToolBar->SetName("BrowserToolBar");
  m_pBrowserToolBar->LoadLayout(hidden);
  m_pViewerToolBar = new CCustomToolBar(false);
  if (!m_pViewerToolBar->Create(this, kIdViewerToolBar)) return false;
  m_pViewerToolBar->SetName("ViewerToolBar");
  m_pViewerToolBar->LoadLayout({});
  AddControlBar(kIdBrowserToolBar, m_pBrowserToolBar, CBRS_ALIGN_TOP);
  AddControlBar(kIdViewerToolBar, m_pViewerToolBar, CBRS_ALIGN_TOP);
  ShowControlBar(kIdViewerToolBar, FALSE);
  RebuildToolBars();
  return true;
}

void CMainFrame::ReloadToolBars() {
  m_pBrowserToolBar->LoadLayout(m_hiddenCommands);
  m_pViewerToolBar->LoadLayout({});
  RebuildToolBars();
}

void CMainFrame::CustomizeToolbars() {
  CToolbarCustomizeDlg dlg(this);
  dlg.m_browserMode = m_bViewerMode ? 0 : 1;
  const int width = CCustomToolBar::DesktopWidth();
  dlg.m_layouts[0].LoadBrowser(width);
  for (UINT id : m_hiddenCommands) dlg.m_layouts[0].RemoveButton(id);
  dlg.m_layouts[1].LoadViewer(width);
  dlg.Start();
  if (dlg.ShowModal() == wxID_OK) ReloadToolBars();
}

void CMainFrame::RegisterWindow(const std::string& program) {
  PRODUCTINFO info{};
  klcGetInfo(0, KLC_INFO_PRODUCT, &info);
  const auto window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetSafeHwnd()));
  const auto record = MakeWindowRecord(static_cast<uint32_t>(::getpid()),
                                       std::span(reinterpret_cast<const uint8_t*>(&info), sizeof info),
                                       kMainWindowClass, program, window);
  m_registered = kfdRegister(record.data(), 1) != FALSE;
}

void CMainFrame::RemoveHiddenCommands() {
  std::string oem;
  if (!appcore::GetOemDataFilePath(oem)) return;  // no OEM data file: nothing is hidden
  m_hiddenCommands.clear();
  if (platform::EqualsNoCaseAscii(appcore::GetOemDataString("Main Menu", "Digital Media Mode", "FALSE"), "FALSE"))
    m_hiddenCommands.push_back(frame_cmd::kMediaLayout);
  if (platform::EqualsNoCaseAscii(appcore::GetOemDataString("Main Menu", "Mulitple Trim Video", "TRUE"), "FALSE"))
    m_hiddenCommands.push_back(10728);
  if (m_hiddenCommands.empty()) return;
  for (UINT id : m_hiddenCommands) {
    if (wxMenuBar* bar = GetMenuBar()) {
      if (wxMenuItem* item = bar->FindItem(platform::ui::ToolkitId(id))) item->GetMenu()->Destroy(item);
    }
    if (m_pBrowserToolBar) {
      const int index = m_pBrowserToolBar->CommandToIndex(id);
      if (index >= 0) m_pBrowserToolBar->DeleteTool(static_cast<int>(id));
    }
  }
  std::vector<ACCEL> accel = GetAccelerators();
  std::erase_if(accel, [this](const ACCEL& a) {
    return std::find(m_hiddenCommands.begin(), m_hiddenCommands.end(), a.cmd) != m_hiddenCommands.end();
  });
  SetAccelerators(std::move(accel));
}

BOOL CMainFrame::OnCreateClient(CCreateContext*) {
  m_pSplitter = new CSplitterWnd;
  if (!m_pSplitter->CreateStatic(this, 2, 1, PaneId(0, 0))) return FALSE;
  m_pSplitter->SetName("MainSplitter");
  const int mode = m_layout.AlternateMode >= 0 && m_layout.AlternateMode <= 2 ? m_layout.AlternateMode : 0;
  m_pUpperFrame = new CUpperFrame(m_pSplitter, PaneWindowId(0, 0), mode,
                                  [this](wxWindow* parent) { return MakeTabContainer(parent); });
  m_pOrderPane = new COrderPane(m_pSplitter, PaneWindowId(1, 0));
  m_pOrderPane->ApplyPreferences(m_pPrefs->Width, m_pPrefs->Height, m_pPrefs->UseExifThumbnail != 0);
  m_pOrderPane->SetBrowserHooks([this] { return SelectedBrowserPaths(); },
                                [this](const std::string& path) { ShowFileInBrowser(path); });
  m_pSplitter->SetPanes(m_pUpperFrame, m_pOrderPane, 450);
  m_paneModel.SetMode(0);
  m_pUpperFrame->Attach(&m_paneModel, &m_layout);
  SetClientWindow(m_pSplitter);
  if (mode > 0) m_pUpperFrame->EnterAlternateMode(mode != 2);

  viewer::CViewerView::Host viewerHost;
  viewerHost.close = [this] { LeaveViewerMode(); };
  // The read-ahead reports from its worker: the status bar hears of it here.
  viewerHost.prefetchDone = [this](bool done) { PostMessage(WM_VMB_PREFETCHDONE, done ? 1 : 0, 0); };
  viewerHost.fullScreen = [this](bool on) { SetFullScreen(on ? 1 : 0); };
  viewerHost.status = [this](const viewer::ViewerStatus& status) { OnViewerStatus(status); };
  viewerHost.mediaLayout = [this] { return m_bMediaLayout != FALSE; };
  viewerHost.editorItems = [this](wxMenu* menu, int position) {
    if (m_services.insertEditors) m_services.insertEditors(menu, position);
  };
  viewerHost.descriptionSaved = [this](const std::string& path, const std::string& text) {
    if (m_services.descriptionSaved) m_services.descriptionSaved(path, text);
  };
  viewerHost.neighbourFolder = [this](bool next) { return ViewerNeighbourFolder(next); };
  viewerHost.canStepFolders = [this] {
    CTabContainer* tab = GetTabContainer();
    return tab && tab->GetTree() && tab->GetTree()->IsDeepItemSelected();
  };
  m_pViewerView = new viewer::CViewerView(this, *m_pPrefs, std::move(viewerHost));
  m_pViewerView->SetId(kIdViewerView);
  m_pViewerView->SetName("Viewer");
  m_pViewerView->SetSize(0, 0, 1, 1);
  m_pViewerView->Hide();

  if (CFileView* view = GetFileView()) {
    CPathBar* bar = view->GetPathBar();
    bar->m_browse = [this](const std::string& path) { return BrowseFolder(path) != FALSE; };
    bar->m_contextMenu = [this](wxWindow* w, int x, int y) { ShowBarsContextMenu(w, x, y); };
    view->GetList()->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
      e.Skip();
      platform::ui::PostMessageCollapsed(GetSafeHwnd(), WM_VMB_SELCHANGED, 0, 0);
    });
    view->GetList()->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
      e.Skip();
      platform::ui::PostMessageCollapsed(GetSafeHwnd(), WM_VMB_SELCHANGED, 0, 0);
    });
    view->GetList()->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, view](wxListEvent& e) {
      const std::string name = view->GetList()->NameAt(static_cast<int32_t>(e.GetIndex()));
      if (name.empty()) return;
      if (name == "..") {
        RouteCommand(frame_cmd::kUpOneLevel);
        return;
      }
      const std::string path = WithSlash(view->GetFolder()) + name;
      if (CFileView::IsFolder(path)) {
        BrowseFolder(WithSlash(path));
      } else {
        RouteCommand(viewer_cmd::kOpen);
      }
    });
  }
  // The browser's model with its loader, its folder watcher and the
  // thumbnail cache the preferences name; without them the program does not
  // start.
  if (CFileView* view = GetFileView()) {
    view->SetMainWindow(GetSafeHwnd());
    // A folder read while the window is shown (the start folder) is counted
    // in the status bar as it is listed.
    view->SetReadingProc([this](int64_t listed) {
      if (!m_pStatusBar || IsViewerMode()) return;
      const std::string text = appcommon::FormatText("Reading the folder: %s object(s)", {std::to_string(listed)});
      m_pStatusBar->SetMessageText(text);
    });
  }
  if (CFileView* view = GetFileView();
      view && !view->StartOwnModel(m_pPrefs->GetCacheFolder(), m_pPrefs->NoCacheLimit ? -1 : m_pPrefs->CacheSize,
                                   m_pPrefs->SaveCache != 0, ModelSettingsOfPreferences())) {
    // A cache folder that cannot be used (a drive gone, no write access)
    // must not keep the program from starting, where the preferences that
    // name another one are: it browses without keeping thumbnails.
    const std::string text = appcommon::FormatText(
        "The thumbnail cache folder \"%s\" cannot be used, so thumbnails are not kept this time.",
        {m_pPrefs->GetCacheFolder()});
    appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONEXCLAMATION, text.c_str());
    if (!view->StartOwnModel({}, -1, false, ModelSettingsOfPreferences())) return FALSE;
  }
  CBusyBracket::Hooks hooks;
  hooks.hideTip = [this] {
    if (CFileView* view = GetFileView()) view->GetList()->HideThumbTip();
  };
  // A command does not wait for ever on a loader inside a file that does not
  // come back: past the limit it goes on, and the loader drops that file.
  hooks.pauseLoader = [this] {
    if (CFileView* view = GetFileView(); view && view->GetModel()) view->GetModel()->PauseLoader(CThumbnailLoader::kWaitLimit);
  };
  hooks.wakeLoader = [this] {
    if (CFileView* view = GetFileView(); view && view->GetModel()) view->GetModel()->WakeLoader();
  };
  m_session.Busy().SetHooks(std::move(hooks));
  ApplyLayoutToPanes();
  ApplyLayoutToList();
  SetWindowClassName(kMainWindowClass);
  InstallFrameCommands(*this, m_panes.Operations(), {*m_pViewerView, m_previewControl, *m_pOrderPane});
  for (const auto& group : m_commandGroups) group->OnFrameCreated();
  return TRUE;
}

void CMainFrame::ApplyLayoutToList() {
  CFileView* view = GetFileView();
  if (!view) return;
  // The model is made now so that the first folder opens in the kept order.
  if (!view->GetModel()) view->UseOwnModel();
  const bool report = m_layout.ListMode != 0;
  if (CFolderModel* model = view->GetModel()) {
    model->SetViewSettings(static_cast<DWORD>(m_layout.DispType), m_layout.SortType, m_layout.Ascending ? TRUE : FALSE);
    model->SetReportMode(report);
  }
  CBrowserList* list = view->GetList();
  list->SetThumbSize({m_layout.ThumbSize.cx, m_layout.ThumbSize.cy});
  list->SetInvertedThumbnails(m_layout.InvertedThumbnailsMode != 0);
  if (PreferencesRead()) {
    // The information line changes the room a thumbnail gets: the ones in
    // memory are made again for it.
    list->SetShowInfo(m_pPrefs->DispInfo != 0, false);
    if (CFolderModel* model = view->GetModel()) model->DiscardThumbnails();
    list->SetShowLabels(m_pPrefs->Dispname != 0);
    list->SetGridLines(m_pPrefs->ShowGridline != 0);
    list->SetBkColor(platform::ui::ToWxColour(m_pPrefs->crBkg));
    list->SetTextColor(platform::ui::ToWxColour(m_pPrefs->crText));
    list->SetThumbBkColor(platform::ui::ToWxColour(m_pPrefs->crThumb));
  }
  list->SetFrameStyle(m_layout.DispFrame);
  if (list->IsIconView() == report) list->SetIconView(!report);
  list->SetMediaLayout(m_bMediaLayout != FALSE);
  // An album item whose file went away: the preview lets go of that file,
  // and the commands look at the items again.
  list->SetMissingFileHook([this](const std::string& path) {
    if (path.empty()) {
      m_cmdUICache.SetAllDirty(TRUE);
    } else if (CPreviewPane* preview = GetPreviewPane(); preview && preview->ShownPath() == path) {
      preview->Clear();
    }
  });
  // Asked for every picture drawn on every paint: the answers are kept
  // while the folder stays as it was.
  list->SetVoiceNoteFinder([notes = std::make_shared<metadata::CAudioNoteIndex>()](const std::string& picture) {
    // Only a file of the disk can have one beside it (a catalogued file's
    // path is a virtual one).
    if (!platform::IsAbsolutePath(picture)) return false;
    metadata::CompanionLists lists;
    lists.image = appcore::GetImagePatternList();
    lists.audio = appcore::GetAudioPatternList();
    lists.video = appcore::GetVideoPatternList();
    return notes->Has(lists, picture);
  });
}

bool CMainFrame::PreferencesRead() const { return *m_pPrefs->GetCacheFolder() != '\0'; }

FolderModelSettings CMainFrame::ModelSettingsOfPreferences() const {
  FolderModelSettings s;
  // A frame made without reading the preferences keeps the model's own
  // defaults (every field of unread preferences is zero).
  if (!PreferencesRead()) return s;
  s.browseHidden = m_pPrefs->BrowseHidden != 0;
  s.showFolders = m_pPrefs->ShowFolders != 0;
  s.displayGoUpALevel = m_pPrefs->DisplayGoUpALevel != 0;
  s.sameFolder = m_pPrefs->SameFolder != 0;
  s.digitalMedia = m_bMediaLayout != FALSE;
  s.useExifThumbnail = m_pPrefs->UseExifThumbnail != 0;
  s.associateSound = m_pPrefs->AssosiateSound != 0;
  // How many threads make thumbnails: 0 (unset) one per core less one.
  constexpr int kCachePage = 2;
  s.thumbnailWorkers = std::max(
      CSettingsStore().GetInt(appcore::PreferenceSection(kCachePage).c_str(), kThumbnailThreadsValue, 0), 0);
  return s;
}

CTabContainer* CMainFrame::MakeTabContainer(wxWindow* parent) {
  // The disk's namespace keeps no state: one serves every tree.
  static browsertree::CDiskNamespace disk;
  browsertree::TreeWorld world;
  world.ns = &disk;
  world.desktopPath = platform::DesktopFolder().string();
  world.places = {{"Home", platform::HomeFolder().string()}, {"Pictures", platform::PicturesFolder().string()}};
  AddDiscCatalogRoot(CVfsManager::Instance());  // the catalog's root is among the tree's virtual roots
  world.virtualRoots = [] { return VirtualRootNames(CVfsManager::Instance()); };
  // The tree marks folders whose thumbnails (or those below) are cached.
  world.cachedThumbnails = [this](const std::string& path) {
    CFileView* view = GetFileView();
    CFolderModel* model = view ? view->GetModel() : nullptr;
    return model && model->IsCacheEnabled() ? model->HasCachedThumbnails(path) : 0;
  };
  world.drives = [] {
    std::vector<std::string> out;
    for (const platform::MountEntry& m : platform::DriveMounts(platform::ReadMountTable())) out.push_back(m.mountPoint);
    return out;
  };
  DirTreeHost treeHost;
  treeHost.browse = [this](const std::string& path, bool) {
    if (m_syncingTree) return true;  // the list shows it already
    return ShowFolder(path) != FALSE;
  };
  treeHost.currentFolder = [this] { return m_session.Folder(); };
  treeHost.beginBusy = [this] { m_session.Busy().Begin(); };
  treeHost.endBusy = [this] { m_session.Busy().End(); };
  treeHost.mainWnd = GetSafeHwnd();
  LeftPaneHost paneHost;
  char favorites[4096] = {};
  appcore::GetFavoritesFolder(favorites, sizeof favorites);
  paneHost.favoritesFolder = favorites;
  paneHost.listFolders = [this] {
    std::vector<std::string> out;
    CFileView* view = GetFileView();
    if (!view) return out;
    bool listFocused = false;
    for (wxWindow* w = wxWindow::FindFocus(); w && !listFocused; w = w->GetParent()) listFocused = w == view->GetList();
    if (!listFocused) return out;
    for (const std::string& name : SelectedNames()) {
      const std::string path = WithSlash(m_session.Folder()) + name;
      std::error_code ec;
      if (fs::is_directory(path, ec)) out.push_back(path);
    }
    return out;
  };
  auto* tab = new CTabContainer(parent, std::move(world), std::move(treeHost), std::move(paneHost));
  tab->SetName("CTabContainer");
  tab->GetTree()->SetName("CFolderTree");
  tab->GetTree()->BuildFromDesktop();
  return tab;
}

bool CMainFrame::IsLeftPaneActive() const {
  CTabContainer* tab = GetTabContainer();
  if (!tab) return false;
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
    if (w == tab) return true;
  }
  return false;
}

void CMainFrame::ApplyLayoutToPanes() {
  // The panes were made visible; what the layout hides goes through its toggle.
  const CLayoutSettings kept = m_layout;
  m_layout.ShowSlideShow = 0;
  if (kept.ShowTabContainer && !kept.ShowPreview) {
    m_layout.ShowPreview = 1;
    TogglePreview();
  } else if (!kept.ShowTabContainer && !kept.ShowPreview) {
    m_layout.ShowTabContainer = 1;
    m_layout.ShowPreview = 1;
    ToggleTabContainer();
    m_layout.ShowPreview = 1;
    TogglePreview();
  } else if (!kept.ShowTabContainer && kept.ShowPreview) {
    m_layout.ShowTabContainer = 1;
    ToggleTabContainer();
  }
  m_layout.ShowSlideShow = 1;
  ToggleSlideshowTray();
  const BOOL leftColumn = m_layout.LeftColumnShown;
  m_layout = kept;
  m_layout.LeftColumnShown = leftColumn;
  if ((kept.AlternateMode != 0 && !kept.ShowTabContainer) ||
      (kept.AlternateMode == 0 && !kept.ShowTabContainer && !kept.ShowPreview)) {
    m_layout.LeftColumnShown = 0;
  }
  ShowBars(m_layout.ToolState);
  ShowAddressBar(m_layout.AdressBar);
  ShowDescBar(m_layout.BrowsDescBar);
  if (m_pViewerView) m_pViewerView->ShowDescriptionBar(m_layout.ViewDescBar != FALSE);
  // The menus that toolbar buttons drop down.
  if (m_pBrowserToolBar)
    m_pBrowserToolBar->SetDropDownMenus({{frame_cmd::kPrintMenuButton, 40},
                                         {frame_cmd::kSortMenuButton, 41},
                                         {frame_cmd::kShowMenuButton, 42},
                                         {frame_cmd::kStampMenuButton, 43}});
  if (m_pViewerToolBar) m_pViewerToolBar->SetDropDownMenus({{frame_cmd::kViewerPrintMenuButton, 44}});
}

void CMainFrame::SyncPanes(const std::vector<CPaneModel::Op>& ops) {
  const bool width = std::find(ops.begin(), ops.end(), CPaneModel::UpperSetColumn0Width) != ops.end();
  if (m_pUpperFrame) m_pUpperFrame->Sync(m_paneModel, width);
}

void CMainFrame::ToggleTabContainer() {
  SyncPanes(m_paneModel.ToggleTabContainer(m_layout.ShowTabContainer, m_layout.ShowPreview,
                                           m_layout.LeftColumnShown));
  m_layout.ShowTabContainer = m_paneModel.IsTabContainerVisible() ? 1 : 0;
  m_layout.ShowPreview = m_paneModel.IsPreviewVisible() ? 1 : 0;
  RecalcPaneLayout(FALSE);
}

void CMainFrame::TogglePreview() {
  SyncPanes(m_paneModel.TogglePreview(m_layout.ShowTabContainer, m_layout.ShowPreview,
                                      m_layout.LeftColumnShown));
  m_layout.ShowTabContainer = m_paneModel.IsTabContainerVisible() ? 1 : 0;
  m_layout.ShowPreview = m_paneModel.IsPreviewVisible() ? 1 : 0;
  RecalcPaneLayout(FALSE);
  PostMessage(WM_VMB_SELCHANGED, 0, 0);
}

void CMainFrame::ToggleSlideshowTray() {
  m_layout.ShowSlideShow = m_layout.ShowSlideShow ? 0 : 1;
  if (!m_pOrderPane || !m_pOrderPane->Reset()) {
    m_layout.ShowSlideShow = m_layout.ShowSlideShow ? 0 : 1;
    return;
  }
  m_pSplitter->ShowPane(1, m_layout.ShowSlideShow);
  RecalcPaneLayout(FALSE);
}

void CMainFrame::RecalcPaneLayout(BOOL updateColumns) {
  if (!m_pSplitter) return;
  const wxSize size = m_pSplitter->GetSize();
  if (size.x <= 0 || size.y <= 0) return;
  const PaneHeights h =
      ComputePaneHeights(size.y, m_layout.ShowSlideShow, m_pOrderPane->GetPreferredHeight(),
                         m_layout.ShowPreview, m_layout.ShowTabContainer, m_layout.AlternateMode);
  if (m_layout.ShowSlideShow && m_pSplitter->IsSplit()) m_pSplitter->SetSashPosition(h.upper);
  if (m_layout.ShowPreview && m_layout.AlternateMode == 0 && m_layout.ShowTabContainer) {
    m_pUpperFrame->GetLeftFrame()->SetRowHeights(h.tabRow, h.previewRow);
  }
  m_pSplitter->UpdateSize();
  if (updateColumns && m_pUpperFrame->GetMode() == m_layout.AlternateMode) {
    if (m_layout.AlternateMode == 1) {
      int w0, w1, w2;
      m_pUpperFrame->GetColumnWidths(w0, w1, w2);
      const AlternateLines lines = ShareAlternateLines(w1 > 0 ? w1 + w2 : 0, m_layout.AlternateMode1_FileViewWidth);
      m_pUpperFrame->SetColumnWidths(-1, lines.preview, lines.fileView);
    } else if (m_layout.AlternateMode == 2) {
      CRightFrame* right = m_pUpperFrame->GetRightFrame();
      int h0, h1;
      right->GetRowHeights(h0, h1);
      const AlternateLines lines = ShareAlternateLines(h0 > 0 ? h0 + h1 : 0, m_layout.AlternateMode2_FileViewHeight);
      right->SetRowHeights(lines.preview, lines.fileView);
    }
  }
  m_pSplitter->UpdateSize();
}

void CMainFrame::SetLayoutMode(int mode) {
  if (mode < 0 || mode > 2 || !m_pUpperFrame) return;
  if (!m_layout.ShowTabContainer) ToggleTabContainer();
  if (!m_layout.ShowPreview) TogglePreview();
  CLeftFrame* left = m_pUpperFrame->GetLeftFrame();
  if (mode == 0) {
    m_pUpperFrame->LeaveAlternateMode(true);
    left->ShowPreview();
    m_paneModel.ShowPreviewInLeftFrame();
  } else {
    left->ShowPlaceholder();
    m_pUpperFrame->EnterAlternateMode(mode == 1);
  }
  m_layout.AlternateMode = mode;
  m_pUpperFrame->Sync(m_paneModel, false);
  m_layout.ShowTabContainer = m_paneModel.IsTabContainerVisible() ? 1 : 0;
  m_layout.ShowPreview = m_paneModel.IsPreviewVisible() ? 1 : 0;
  RecalcPaneLayout(FALSE);
  ShowFocusedItemInPreview();
}

void CMainFrame::ShowFocusedItemInPreview() {
  CFileView* view = GetFileView();
  CPreviewPane* preview = GetPreviewPane();
  if (!view || !preview || !preview->IsShownOnScreen()) return;
  const std::string name = FocusedName();
  preview->ShowItem(name.empty() || name == ".." ? std::string() : WithSlash(view->GetFolder()) + name);
}

void CMainFrame::ShowBars(int flags) {
  m_barFlags = flags;
  if (m_bFullScreen) return;  // they come back when full screen ends
  if (m_bViewerMode) {
    ShowControlBar(kIdViewerToolBar, (flags & kBarViewerToolBar) != 0);
    if (m_pStatusBar) m_pStatusBar->Show((flags & kBarViewerStatus) != 0);
  } else {
    ShowControlBar(kIdBrowserToolBar, (flags & kBarBrowserToolBar) != 0);
    if (m_pStatusBar) m_pStatusBar->Show((flags & kBarBrowserStatus) != 0);
  }
  SendSizeEvent();
}

BOOL CMainFrame::IsAddressBarShown() const {
  CFileView* v = GetFileView();
  return v && v->IsPathBarShown() ? TRUE : FALSE;
}

void CMainFrame::ShowAddressBar(BOOL show) {
  if (CFileView* v = GetFileView()) v->ShowPathBar(show != FALSE);
}

BOOL CMainFrame::IsDescBarShown() const {
  CFileView* v = GetFileView();
  return v && v->IsDescriptionBarShown() ? TRUE : FALSE;
}

void CMainFrame::ShowDescBar(BOOL show) {
  if (CFileView* v = GetFileView()) v->ShowDescriptionBar(show != FALSE);
}

void CMainFrame::EnablePathCombo(BOOL enable) {
  if (CFileView* v = GetFileView()) v->GetPathBar()->GetCombo()->Enable(enable != FALSE);
}

void CMainFrame::ShowBarsContextMenu(wxWindow* window, int x, int y) {
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(GetResourceHandle(), kMenuBars, 0);
  if (!menu) return;
  auto check = [&menu](int id, bool on) {
    if (wxMenuItem* item = menu->FindItem(id)) item->Check(on);
  };
  check(11608, m_barFlags & kBarBrowserToolBar);
  check(11609, m_barFlags & kBarBrowserStatus);
  check(11610, IsAddressBarShown());
  check(11611, m_barFlags & kBarViewerToolBar);
  check(11612, m_barFlags & kBarViewerStatus);
  check(11613, GetToolbarTextButtons());
  ApplyMenuImages(menu.get());
  check(11615, IsDescBarShown());
  check(11616, m_layout.ViewDescBar);
  (void)window;
  PopupMenu(menu.get(), ScreenToClient(wxPoint(x, y)));
}

void CMainFrame::OnBarsContextCommand(UINT id) {
  switch (id) {
    case 10091: PostMessage(WM_COMMAND, 10091, 0); break;
    case 11608: ShowBars(m_barFlags ^ kBarBrowserToolBar); break;
    case 11609: ShowBars(m_barFlags ^ kBarBrowserStatus); break;
    case 11611: ShowBars(m_barFlags ^ kBarViewerToolBar); break;
    case 11612: ShowBars(m_barFlags ^ kBarViewerStatus); break;
    case 11610: ShowAddressBar(!IsAddressBarShown()); break;
    case 11615: ShowDescBar(!IsDescBarShown()); break;
    case 11616:
      m_layout.ViewDescBar = m_layout.ViewDescBar ? 0 : 1;
      if (m_pViewerView) m_pViewerView->ShowDescriptionBar(m_layout.ViewDescBar != FALSE);
      break;
    case 11613:
      SetToolbarTextButtons(!GetToolbarTextButtons());
      RebuildToolBars();
      break;
    case 11614: PostMessage(WM_COMMAND, frame_cmd::kCustomizeToolbars, 0); break;
    default: break;
  }
}

BOOL CMainFrame::GetMessageString(UINT nID, std::string& text) const {
  if (nID >= frame_cmd::kAutoEnhanceFirst && nID <= frame_cmd::kAutoEnhanceLast) {
    // The auto-enhance entries describe themselves; without their library
    // there are none.
    text.clear();
    for (const auto& group : m_commandGroups)
      if (const auto* autoEnhance = dynamic_cast<const CAutoEnhanceCommands*>(group.get()))
        text = autoEnhance->StatusText(nID);
    return TRUE;
  }
  text = status::PromptPart(platform::LoadResourceString(GetResourceHandle(), nID));
  return TRUE;
}

std::string CMainFrame::FocusedName() const {
  CFileView* view = GetFileView();
  if (!view) return {};
  // The name's bytes from the model: the control's text is for display and
  // loses a name that is not UTF-8.
  const CBrowserList* list = view->GetList();
  const int32_t item = list->GetFocusIndex();
  return item < 0 ? std::string() : list->NameAt(item);
}

wxBitmap CMainFrame::MenuImage(UINT id) {
  HINSTANCE lib = GetResourceHandle();
  if (id >= frame_cmd::kLayoutMode0 && id <= frame_cmd::kLayoutMode1)
    return platform::LoadResourceBitmap(lib, kFirstLayoutMenuBitmap + (id - frame_cmd::kLayoutMode0));
  if (id == kCommandWithProgramIcon) {
    // The program's icon on the face colour of a button.
    const wxIcon icon = platform::LoadResourceIcon(lib, kProgramIcon);
    if (!icon.IsOk()) return wxBitmap();
    wxBitmap bmp(kMenuImageSide, kMenuImageSide);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    wxBitmap face;
    face.CopyFromIcon(icon);
    dc.DrawBitmap(wxBitmap(face.ConvertToImage().Scale(kMenuImageSide, kMenuImageSide)), 0, 0, true);
    dc.SelectObject(wxNullBitmap);
    return bmp;
  }
  const std::optional<MenuImageCell> cell = FindMenuImage(id);
  if (!cell) return wxBitmap();
  auto it = m_menuStrips.find(cell->strip);
  if (it == m_menuStrips.end()) it = m_menuStrips.emplace(cell->strip, platform::LoadResourceBitmap(lib, cell->strip)).first;
  const wxBitmap& strip = it->second;
  const wxRect r(cell->col * kMenuImageSide, cell->row * kMenuImageSide, kMenuImageSide, kMenuImageSide);
  if (!strip.IsOk() || r.GetRight() >= strip.GetWidth() || r.GetBottom() >= strip.GetHeight()) return wxBitmap();
  return strip.GetSubBitmap(r);
}

bool CMainFrame::HasMenuImage(const wxMenu* menu, UINT id) {
  const wxMenuItem* item = menu ? menu->FindItem(platform::ui::ToolkitId(id)) : nullptr;
  return item && item->GetBitmap().IsOk();
}

void CMainFrame::ApplyMenuImages(wxMenu* menu) {
  if (!menu) return;
  const wxMenuItemList items = menu->GetMenuItems();  // a copy: items are replaced below
  size_t pos = 0;
  for (wxMenuItem* item : items) {
    const size_t at = pos++;
    if (item->IsSubMenu()) {
      ApplyMenuImages(item->GetSubMenu());
      continue;
    }
    if (item->IsSeparator() || item->IsCheckable()) continue;  // check marks stand in their place
    const wxBitmap bmp = MenuImage(platform::ui::ProgramId(item->GetId()));
    if (!bmp.IsOk()) continue;
    // The toolkit takes a picture only before the item joins its menu.
    auto* copy = new wxMenuItem(menu, item->GetId(), item->GetItemLabel(), item->GetHelp(), item->GetKind());
    copy->SetBitmap(bmp);
    menu->Destroy(item);
    menu->Insert(at, copy);
  }
}

void CMainFrame::RebuildToolBars() {
  ToolbarStyleValues().textButtons = GetToolbarTextButtons() ? 1 : 0;
  for (CCustomToolBar* bar : {m_pBrowserToolBar, m_pViewerToolBar}) {
    if (!bar) continue;
    bar->RebuildButtons();
    // The docked bar takes the size its buttons now need.
    wxAuiPaneInfo& pane = GetAuiManager().GetPane(bar);
    if (pane.IsOk()) pane.BestSize(bar->GetBestSize()).MinSize(bar->GetBestSize());
  }
  GetAuiManager().Update();
  RecalcLayout();
}

void CMainFrame::TrackNormalRect() {
  if (IsMaximized() || IsIconized() || IsFullScreen() || !IsShown()) return;
  const wxRect r = GetRect();
  // Wayland tells no program where its window is (the place reads as 0, 0):
  // there the saved place stays as it was and only the size follows.
  if (platform::ui::OnWayland()) {
    m_normalRect.right = m_normalRect.left + r.width;
    m_normalRect.bottom = m_normalRect.top + r.height;
    return;
  }
  m_normalRect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

void CMainFrame::ActivateFrame(bool maximizeAllowed) {
  if (m_firstActivation) {
    m_firstActivation = false;
    const RECT& r = m_layout.FrameRect;
    // The normal place is the saved one, also for a window that starts maximised.
    SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_normalRect = r;
    if (m_layout.Maximized && maximizeAllowed) Maximize(true);
  }
  Show();
  Raise();
  // The tree scrolls to its selected folder once it has its size.
  CallAfter([this] {
    if (CTabContainer* tab = GetTabContainer()) {
      const wxTreeItemId selected = tab->GetTree()->GetSelection();
      if (selected.IsOk()) tab->GetTree()->EnsureVisible(selected);
    }
  });
}

BOOL CMainFrame::BrowseFolder(const std::string& folder) {
  if (!ShowFolder(folder)) return FALSE;
  // The tree selects the folder, or the deepest of its parents it holds.
  if (CTabContainer* tab = GetTabContainer()) {
    m_syncingTree = true;
    tab->GetTree()->BrowseTo(m_session.Folder());
    m_syncingTree = false;
  }
  return TRUE;
}

BOOL CMainFrame::OpenStartFolder(int restartMode, const std::string& visitFolder) {
  std::error_code ec;
  if (restartMode == 2 && !visitFolder.empty() && fs::is_directory(visitFolder, ec) && BrowseFolder(visitFolder))
    return TRUE;
  CTabContainer* tab = GetTabContainer();
  CDirTree* tree = tab ? tab->GetTree() : nullptr;
  if (!tree) return FALSE;
  m_session.SetFolder({});
  if (restartMode == 1) {
    tree->ResetToRoot();
  } else {
    tree->SelectStartFolder(std::string());
  }
  return m_session.Folder().empty() ? FALSE : TRUE;
}

BOOL CMainFrame::ShowFolder(const std::string& folderIn) {
  const std::string folder = WithSlash(folderIn);
  CFileView* view = GetFileView();
  if (!view || !view->ListFolder(folder)) return FALSE;
  m_session.SetFolder(folder);
  m_cmdUICache.SetAllDirty(TRUE);
  if (m_onFolderBrowsed) {
    m_onFolderBrowsed(folder);
    if (CTabContainer* tab = GetTabContainer()) tab->RefreshActiveTab();  // the recent folders page
  }
  view->GetPathBar()->SetPath(folder);
  // While the viewer is shown the title and the status bar are its own
  // (the folder may be shown again behind it, after an undo): the browser
  // takes them back on the return from the viewer.
  if (!IsViewerMode()) {
    const std::string app = appcore::LoadAppString(res::Vmb_Res::text::AppTitle);
    SetTitle(wxString::FromUTF8(folder + (app.empty() ? "" : " - " + app)));
  }
  UpdateStatusTexts();
  m_session.FolderShown();
  return TRUE;
}

BOOL CMainFrame::OpenPath(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return BrowseFolder(path);
  const fs::path p(path);
  if (!BrowseFolder(p.parent_path().string())) return FALSE;
  CFileView* view = GetFileView();
  if (view && view->SelectItem(p.filename().string())) {
    if (CPreviewPane* preview = GetPreviewPane()) preview->ShowItem(path);
    UpdateStatusTexts();
  }
  return TRUE;
}

BOOL CMainFrame::OpenCommandLinePath(const std::string& path) {
  std::error_code ec;
  const bool folder = fs::is_directory(path, ec);
  DWORD flags = 0;
  const bool image = !folder && appcore::GetFileType(fs::path(path).filename().string().c_str(), &flags) == 1;
  if (m_bViewerMode && m_pViewerView) {
    if (image) return m_pViewerView->OpenFile(path) ? TRUE : FALSE;
    m_pViewerView->SendMessage(WM_COMMAND, viewer::kCmdClose, 0);
  }
  if (!OpenPath(path)) return FALSE;
  // A listed picture, now selected, opens in the viewer; a listed slideshow
  // package goes to the order pane once the window is up.
  const bool listed = !folder && FocusedName() == fs::path(path).filename().string();
  if (image && listed) EnterViewerMode();
  if (!folder && !image && listed && (flags & appcore::FILEKIND_F_SLIDESHOW)) {
    CallAfter([this, path] {
      if (m_openSlideshowPackage) m_openSlideshowPackage(path);
    });
  }
  return TRUE;
}

void CMainFrame::UpdateStatusTexts() {
  CFileView* view = GetFileView();
  // The viewer's status bar is its own while it is shown.
  if (!view || !m_pStatusBar || IsViewerMode()) return;
  std::vector<status::StatusItem> all, selected;
  const std::string folder = WithSlash(view->GetFolder());
  // Sizes and kinds as the shown folder's model holds them: a folder of a
  // source without files on disk has them only there.
  if (CFolderModel* model = view->GetModel()) {
    CBrowserList* list = view->GetList();
    model->WithItems([&] {
      for (int32_t i = 0; i < model->GetSize(); ++i) {
        const BROWSERITEM* entry = model->GetItemAt(i);
        if (!entry) continue;
        status::StatusItem item = status::ItemOf(FactsOfItem(*entry, i, folder));
        if (list->IsItemSelected(i)) selected.push_back(item);
        all.push_back(std::move(item));
      }
    });
  }
  const status::StatusSummary s = status::Summarise(selected, all);
  const std::string tmpl = appcore::LoadAppString(s.selectedCount ? status::kTextSelected : status::kTextNothingSelected);
  std::string text;
  if (!tmpl.empty()) {
    const std::vector<status::FormatArg> args = {
        int64_t{s.count}, appcore::FormatByteSize(static_cast<int64_t>(s.total)), int64_t{s.mediaCount},
        appcore::FormatByteSize(static_cast<int64_t>(s.mediaTotal))};
    text = status::FormatTemplate(tmpl, args);
  }
  if (text.empty()) text = status::kMissingTemplate;
  m_pStatusBar->SetMessageText(text);
  m_pStatusBar->SetRank(0);  // ranks come with the description library's browser

  std::string details;
  const auto& items = s.usedSelection ? selected : all;
  auto fileText = [](const status::StatusItem& it) {
    std::string t;
    if (it.kind != status::kKindFolder) {
      t = appcore::FormatByteSize(static_cast<int64_t>(it.size));
      status::AppendListSeparator(t, true);
    }
    return t + it.name;
  };
  if (s.selectedCount == 0) {
    struct statvfs vfs{};
    if (!folder.empty() && ::statvfs(folder.c_str(), &vfs) == 0) {
      const int64_t free = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
      details = status::FormatTemplate(appcore::LoadAppString(status::kTextFreeSpace),
                                       std::vector<status::FormatArg>{appcore::FormatByteSize(free)});
    }
  } else if (s.selectedCount == 1 && s.firstMedia == 0) {
    const status::StatusItem& it = items[0];
    const UINT kindText = it.kind == status::kKindImage   ? status::kTextKindImage
                          : it.kind == status::kKindVideo ? status::kTextKindVideo
                                                          : status::kTextKindAudio;
    std::string media;
    // Pictures: their size until the thumbnail loader records their
    // dimensions; video and sound: their length from the file.
    const bool known = it.kind == status::kKindImage
                           ? (media = " " + appcore::FormatByteSize(static_cast<int64_t>(it.size)), true)
                           : MediaDurationText(folder + it.name, it.size, media);
    if (known) {
      details = appcore::LoadAppString(kindText);
      status::AppendListSeparator(details, true);
      details += media;
      status::AppendListSeparator(details, true);
      details += it.name;
    } else {
      details = fileText(it);
    }
  } else if (s.selectedCount == 1) {
    for (const auto& it : items) {
      if (!it.isParent) details = fileText(it);
    }
  }
  if (m_pStatusBar->GetFieldsCount() > 1) m_pStatusBar->SetPaneText(1, details.c_str(), FALSE);
  const std::string progress = std::to_string(m_progress) + " %";
  if (m_pStatusBar->GetFieldsCount() > 3) m_pStatusBar->SetPaneText(3, progress.c_str(), FALSE);
}

BOOL CMainFrame::OnCopyData(HWND, COPYDATASTRUCT* data) {
  const std::optional<std::string> text = handover::ReadHandOverBlock(data);
  if (text && !text->empty() && m_queueCommandLine) m_queueCommandLine(*text);
  return TRUE;
}

LRESULT CMainFrame::OnFolderRefresh(WPARAM wParam, LPARAM) {
  if (m_refresh.Add(wParam)) PostMessage(WM_VMB_DOREFRESH, 0, 0);
  return 0;
}

LRESULT CMainFrame::OnDoRefresh(WPARAM, LPARAM) {
  const WPARAM what = m_refresh.Take();
  (void)what;  // the placeholder list re-reads the whole folder either way
  if (CTabContainer* tab = GetTabContainer(); tab && !m_bViewerMode && !m_bMediaLayout) tab->RefreshActiveTab();
  if (!m_session.Folder().empty()) {
    m_session.Busy().Begin();
    if (CFileView* view = GetFileView()) view->ListFolder(m_session.Folder());
    m_session.Busy().End();
  }
  PostMessage(WM_VMB_SELCHANGED, 0, 0);
  return 0;
}

LRESULT CMainFrame::OnTreeChanged(WPARAM, LPARAM) {
  // The desktop changed: the tree's top level again, drawn once.
  CTabContainer* tab = GetTabContainer();
  if (!tab) return 0;
  CDirTree* tree = tab->GetTree();
  m_session.Busy().Begin();
  tree->Freeze();
  tree->Model().RefreshChildren(tree->Model().Root(), true);
  tree->Thaw();
  tree->Refresh();
  m_session.Busy().End();
  return 0;
}

LRESULT CMainFrame::OnSelectionChanged(WPARAM, LPARAM) {
  m_cmdUICache.SetAllDirty(TRUE);
  if (!m_bSelectionUpdates || m_bViewerMode) return 0;
  UpdateStatusTexts();
  m_session.SelectionChanged();
  if (IsCameraInfoBarVisible()) {
    const std::string name = FocusedName();
    const std::string path = name.empty() || name == ".." ? std::string() : WithSlash(m_session.Folder()) + name;
    UpdateCameraInfoBar(path.c_str());
  }
  return 0;
}

LRESULT CMainFrame::OnPassFinished(WPARAM, LPARAM) {
  // The calendar marks the days of the pictures the loader has read.
  if (CTabContainer* tab = GetTabContainer(); tab && tab->GetCurrentTab() == CTabContainer::kCalendar)
    tab->RefreshActiveTab();
  return 0;
}

LRESULT CMainFrame::OnLoaderProgress(WPARAM, LPARAM lParam) {
  m_progress = static_cast<int>(lParam);
  const std::string text = std::to_string(m_progress) + " %";
  // Painted with the next frame: the loader's reports come through the
  // event loop, and painting the window at each one cost the first screen.
  // The viewer's status bar keeps its zoom there; the browser shows the
  // progress again on the return.
  if (m_pStatusBar && m_pStatusBar->GetFieldsCount() > 3 && !m_bViewerMode)
    m_pStatusBar->SetPaneText(3, text.c_str(), FALSE);
  if (m_progress >= 100 && m_startupWork.Pending()) {
    // A report posted before the start folder was read (a pass over the
    // empty list) finds the folder now shown with work left.
    const CFileView* view = GetFileView();
    const CFolderModel* model = view ? view->GetModel() : nullptr;
    m_startupWork.OnShownFolderProgress(!model || model->GetDoneCount() >= model->GetSize());
  }
  return 0;
}

FrameKeyContext CMainFrame::KeyContext(const wxWindow* target) const {
  FrameKeyContext c;
  c.viewerMode = m_bViewerMode;
  c.mediaLayout = m_bMediaLayout;
  c.datePopupOpen = m_datePopupRunning;
  c.popupListOpen = m_menuRunning;
  c.undoState = m_session.UndoState();
  c.ctrl = wxGetKeyState(WXK_CONTROL);
  c.shift = wxGetKeyState(WXK_SHIFT);
  const wxWindow* focus = target ? target : wxWindow::FindFocus();
  CFileView* view = GetFileView();
  if (focus && view) {
    wxWindow* combo = view->GetPathBar()->GetCombo();
    c.focusInPathCombo = focus == combo || focus->GetParent() == combo;
    for (const wxWindow* w = focus; w; w = w->GetParent()) {
      if (static_cast<int>(platform::ui::ProgramId(w->GetId())) == kIdDescriptionBar) c.focusInDescEdit = true;
      if (w == m_pOrderPane) c.targetIsOrderPane = true;
      if (w == view->GetList()) c.focusInItemList = true;
    }
    c.labelEditing = view->GetList()->GetEditControl() != nullptr;
  }
  if (CTabContainer* tab = GetTabContainer()) c.labelEditing = c.labelEditing || tab->GetTree()->GetEditControl();
  std::string oem;
  c.oemFileKnown = appcore::GetOemDataFilePath(oem) != 0;
  if (c.oemFileKnown) c.digitalMediaMode = appcore::GetOemDataString("Main Menu", "Digital Media Mode", "FALSE");
  return c;
}

void CMainFrame::OnCharHook(wxKeyEvent& event) {
  // While a menu is open its keys are its own: Escape closes the menu, not
  // the viewer.
  if (IsMenuOpen()) {
    event.Skip();
    return;
  }
  if (m_bViewerMode && TypingInViewer(event)) {
    event.Skip();
    return;
  }
  if (m_bViewerMode && TranslateViewerKey(event)) return;
  if (m_datePopupRunning || m_menuRunning) {
    // While a popup of the media layout runs, its keys are its own, even
    // when they reach the frame.
    if (ForwardKeyToPopup(event)) return;
    event.Skip();
    return;
  }
  int key = event.GetKeyCode();
  UINT vk = 0;
  if (key == WXK_BACK) vk = VK_BACK;
  else if (key == WXK_DELETE) vk = VK_DELETE;
  else if (key == WXK_F2) vk = VK_F2;
  else if (key >= 'a' && key <= 'z') vk = static_cast<UINT>(key - 'a' + 'A');
  else if ((key >= 'A' && key <= 'Z') || (key >= 1 && key <= 26 && event.ControlDown()))
    vk = key <= 26 ? static_cast<UINT>(key - 1 + 'A') : static_cast<UINT>(key);
  if (!vk) {
    event.Skip();
    return;
  }
  // Decided for the window the key goes to, not for the one the toolkit
  // last reported focused: on a busy machine that report can lag behind,
  // and a Ctrl+V decided for the frame while the file list got it too
  // pasted twice (the second paste asking to replace the first's files).
  FrameKeyContext ctx = KeyContext(wxDynamicCast(event.GetEventObject(), wxWindow));
  ctx.ctrl = event.ControlDown();
  ctx.shift = event.ShiftDown();
  const FrameKeyDecision d = DecideFrameKey(vk, ctx);
  switch (d.verb) {
    case FrameKeyDecision::PostCommand: PostMessage(WM_COMMAND, d.command, 0); break;
    case FrameKeyDecision::EnterMediaLayout: PostMessage(WM_COMMAND, d.command, 0); PostMessage(kMsgMediaMenu, 0, 0); break;
    case FrameKeyDecision::Beep: wxBell(); break;
    case FrameKeyDecision::ShowMediaMenu: CallAfter([this] { ShowMediaMenu(); }); break;
    default: break;
  }
  // Keys the frame answers itself go no further; the others reach the
  // focused window and the accelerators.
  if (d.verb == FrameKeyDecision::NoTranslation || d.verb == FrameKeyDecision::DispatchToOrderPane || !d.answered)
    event.Skip();
}

bool CMainFrame::ForwardKeyToPopup(const wxKeyEvent& event) {
  const UINT vk = VirtualKeyOf(event.GetKeyCode());
  if (DecideFrameKey(vk, KeyContext()).verb != FrameKeyDecision::ForwardToPopup) return false;
  if (m_datePopupRunning) {
    if (CDateNavigatorWindow* popup = m_datePopup.Window()) return popup->HandleKey(vk);
  } else if (CPopupListWindow* menu = m_mediaMenu.Window()) {
    return menu->HandleKey(vk, event.ControlDown(), event.ShiftDown());
  }
  return false;
}

void CMainFrame::SaveLayout() {
  if (m_pUpperFrame) m_pUpperFrame->SaveAlternateSizes();
  TrackNormalRect();
  m_layout.FrameRect = m_normalRect;
  m_layout.Maximized = IsMaximized() ? 1 : 0;
  m_layout.ToolState = m_barFlags;
  m_layout.AdressBar = IsAddressBarShown();
  m_layout.BrowsDescBar = IsDescBarShown();
  if (CFileView* view = GetFileView()) {
    const CBrowserList* list = view->GetList();
    m_layout.ThumbSize = {list->GetThumbSize().width, list->GetThumbSize().height};
    m_layout.DispFrame = list->GetFrameStyle();
    m_layout.ListMode = list->IsIconView() ? 0 : 1;
    if (const CFolderModel* model = view->GetModel()) {
      m_layout.DispType = static_cast<int>(model->GetDisplayTypes());
      m_layout.SortType = model->GetSortType();
      m_layout.Ascending = model->GetAscending() ? 1 : 0;
    }
  }
  m_layout.Save();
}

BOOL CMainFrame::CanClose() {
  if (m_pOrderPane && !m_pOrderPane->CanDropChanges()) return FALSE;
  if (m_bViewerMode && !m_quietClose && IsExitConfirmEnabled()) {
    CExitConfirmDlg dlg(this);
    if (dlg.DoModal() != IDOK) return FALSE;
  }
  if (m_bFullScreen) SetFullScreen(0);
  {
    // The layout goes to the settings file in one write, not one write (and
    // flush to the disk) per value.
    platform::RegistryBatch settings;
    SaveLayout();
    if (m_pUpperFrame) m_pUpperFrame->StoreSizes();
  }
  for (const auto& group : m_commandGroups) group->OnFrameClosing();
  if (m_registered) kfdUnregister(static_cast<DWORD>(::getpid()));
  m_registered = false;
  return TRUE;
}

void CMainFrame::CloseQuietly() {
  m_quietClose = true;
  Close(true);
}

void CMainFrame::OnClose() {
  if (m_closing) return;
  if (!CanClose()) return;
  m_closing = true;
  Destroy();
}

// --- Shot-information bar ----------------------------------------------------

void CMainFrame::ShowCameraInfoBar(BOOL show) {
  if (!m_pCameraInfoBar) return;
  m_pCameraInfoBar->ShowBar(show != FALSE);
}

BOOL CMainFrame::IsCameraInfoBarVisible() const {
  return m_pCameraInfoBar && m_pCameraInfoBar->IsShown() ? TRUE : FALSE;
}

void CMainFrame::UpdateCameraInfoBar(const char* path) {
  if (m_pCameraInfoBar) m_pCameraInfoBar->Fill(path ? path : "");
}

bool CMainFrame::EditViewerMenuBar(const std::function<void(wxMenuBar& bar)>& edit) {
  if (!m_pViewerMenuBar) return false;
  edit(*m_pViewerMenuBar);
  return true;
}

void CMainFrame::ShowRank(int rank) {
  if (m_pStatusBar) m_pStatusBar->SetRank(rank);
}

int CMainFrame::ShownRank() const { return m_pStatusBar ? m_pStatusBar->GetRank() : 0; }

CMainFrame::BarHit CMainFrame::BarAt(const wxPoint& screen) const {
  const auto within = [&screen](wxWindow* window) {
    return window && window->IsShownOnScreen() && window->GetScreenRect().Contains(screen);
  };
  for (CCustomToolBar* bar : {m_pBrowserToolBar, m_pViewerToolBar}) {
    if (!within(bar)) continue;
    const wxPoint client = bar->ScreenToClient(screen);
    wxAuiToolBarItem* tool = bar->FindToolByPosition(client.x, client.y);
    return {BarHit::Bar::ToolBar, tool ? platform::ui::ProgramId(tool->GetId()) : 0};
  }
  if (within(m_pStatusBar)) return {BarHit::Bar::StatusBar, 0};
  return {};
}

void CMainFrame::SetToolDropDownMenu(UINT command, CCustomToolBar::MenuMaker maker) {
  if (m_pBrowserToolBar) m_pBrowserToolBar->SetDropDownMenuMaker(command, std::move(maker));
}

BOOL CMainFrame::CameraInfoShowsExif() const { return m_pCameraInfoBar && m_pCameraInfoBar->HasExif() ? TRUE : FALSE; }

void CMainFrame::SetCameraInfoExifEditor(std::function<void(const std::string& path)> edit) {
  if (m_pCameraInfoBar) m_pCameraInfoBar->m_onEditExif = std::move(edit);
}

void CMainFrame::AdjustItemMenu(wxMenu* menu) { AdjustItemMenuFor(*this, menu); }

// --- Media layout ------------------------------------------------------------

FrameViewState CMainFrame::CaptureViewState() const {
  FrameViewState s;
  s.maximized = IsMaximized();
  s.barFlags = m_barFlags;
  s.addressBar = IsAddressBarShown() != FALSE;
  s.descBar = IsDescBarShown() != FALSE;
  s.viewerDescBar = m_layout.ViewDescBar != FALSE;
  s.tabContainer = m_layout.ShowTabContainer != 0;
  s.preview = m_layout.ShowPreview != 0;
  s.alternate1PreviewWidth = m_layout.AlternateMode1_PreviewWidth;
  s.alternate2PreviewHeight = m_layout.AlternateMode2_PreviewHeight;
  s.orderPane = m_layout.ShowSlideShow != 0;
  if (CFileView* view = GetFileView()) {
    CBrowserList* list = view->GetList();
    s.dispname = list->Geometry().ShowLabels() ? 1 : 0;
    s.thumbWidth = list->GetThumbSize().width;
    s.thumbHeight = list->GetThumbSize().height;
    s.iconView = list->IsIconView();
    if (CFolderModel* model = view->GetModel()) {
      s.sortKey = model->GetSortType();
      s.shownKinds = static_cast<int>(model->GetDisplayTypes());
      s.displayGoUp = model->GetSettings().displayGoUpALevel ? 1 : 0;
    }
  }
  if (m_pUpperFrame) {
    int w0 = 0, w1 = 0, w2 = 0;
    m_pUpperFrame->GetColumnWidths(w0, w1, w2);
    s.column0 = w0;
    s.column1 = m_pUpperFrame->GetMode() == 1 ? w1 : -1;
  }
  if (CTabContainer* tab = GetTabContainer()) s.tab = tab->GetCurrentTab();
  return s;
}

void CMainFrame::ApplyViewState(const FrameViewState& s) {
  ShowBars(s.barFlags);
  ShowAddressBar(s.addressBar);
  ShowDescBar(s.descBar);
  m_layout.ViewDescBar = s.viewerDescBar ? 1 : 0;
  if (m_pViewerView) m_pViewerView->ShowDescriptionBar(s.viewerDescBar);
  // The panes go through their toggles: the preview first when hiding the
  // tab container, the other way round when showing them again.
  if (!s.tabContainer && m_layout.ShowTabContainer) ToggleTabContainer();
  if (s.preview != (m_layout.ShowPreview != 0) && (m_layout.ShowTabContainer || s.preview)) TogglePreview();
  if (s.tabContainer && !m_layout.ShowTabContainer) ToggleTabContainer();
  if (s.preview != (m_layout.ShowPreview != 0)) TogglePreview();
  // The order pane's row is hidden and shown again, not closed: its
  // slideshow stays as it is and the layout keeps the pane.
  if (m_layout.ShowSlideShow && m_pSplitter && (m_pSplitter->IsPaneShown(1) != FALSE) != s.orderPane)
    m_pSplitter->ShowPane(1, s.orderPane ? TRUE : FALSE);
  m_layout.AlternateMode1_PreviewWidth = s.alternate1PreviewWidth;
  m_layout.AlternateMode2_PreviewHeight = s.alternate2PreviewHeight;
  if (CFileView* view = GetFileView()) {
    CBrowserList* list = view->GetList();
    list->SetMediaLayout(m_bMediaLayout != FALSE);
    if (list->IsIconView() != s.iconView) list->SetIconView(s.iconView);
    list->SetShowLabels(s.dispname != 0);
    if (s.thumbWidth > 0 && s.thumbHeight > 0) list->SetThumbSize({s.thumbWidth, s.thumbHeight});
    if (CFolderModel* model = view->GetModel()) {
      FolderModelSettings settings = model->GetSettings();
      settings.displayGoUpALevel = s.displayGoUp != 0;
      settings.digitalMedia = m_bMediaLayout != FALSE;
      model->SetSettings(settings);
      model->SetDisplayTypes(static_cast<DWORD>(s.shownKinds));
    }
  }
  // The columns as they were: the left pane's width, and the middle one's
  // where the three-column mode had one.
  if (m_pUpperFrame) {
    const int middle = s.column1 >= 0 && m_pUpperFrame->GetMode() == 1 ? s.column1 : -1;
    m_pUpperFrame->SetColumnWidths(s.column0, middle, -1);
  }
  RecalcPaneLayout(FALSE);
  if (CTabContainer* tab = GetTabContainer(); tab && tab->GetCurrentTab() != s.tab) tab->SelectTab(s.tab);
}

void CMainFrame::EnterMediaLayout() {
  if (IsEnabled() && !m_bMediaLayout) ToggleMediaLayout();
}

void CMainFrame::ToggleMediaLayout() {
  if (!IsEnabled()) return;
  // The menu bar goes or comes back: not under an open menu.
  if (IsMenuOpen()) {
    AfterMenusClosed([this] { ToggleMediaLayout(); });
    return;
  }
  Freeze();
  if (!m_bMediaLayout) {
    const FrameViewState normal = CaptureViewState();
    m_bMediaLayout = TRUE;
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxCAPTION);
    m_pMediaTitleBar = new CMediaTitleBar(this);
    GetAuiManager().AddPane(m_pMediaTitleBar, wxAuiPaneInfo()
                                                   .Name("CMediaTitleBar")
                                                   .Top()
                                                   .Layer(10)
                                                   .CaptionVisible(false)
                                                   .PaneBorder(false)
                                                   .Gripper(false)
                                                   .Floatable(false)
                                                   .Dockable(false)
                                                   .MinSize(wxSize(-1, CMediaTitleBar::kHeight)));
    if (GetMenuBar()) {
      m_detachedMenuBar = GetMenuBar();
      SetMenuBar(nullptr);
    }
    ApplyViewState(m_mediaState.Enter(normal));
    if (!IsMaximized()) Maximize(true);
    if (CFileView* view = GetFileView()) {
      if (view->GetModel()) PostMessage(WM_COMMAND, kMsgSortBy + normal.sortKey, 0);
    }
    PostMessage(WM_VMB_SELECTITEM, 0, 0);
  } else {
    m_bMediaLayout = FALSE;
    // The browser first: the layout ends where it began.
    if (m_bViewerMode) LeaveViewerMode();
    const FrameViewState during = CaptureViewState();
    SetWindowStyleFlag(GetWindowStyleFlag() | wxCAPTION);
    if (m_pMediaTitleBar) {
      GetAuiManager().DetachPane(m_pMediaTitleBar);
      m_pMediaTitleBar->Destroy();
      m_pMediaTitleBar = nullptr;
    }
    // The browser's menu (leaving the viewer may have put it back already).
    if (m_detachedMenuBar) {
      if (!GetMenuBar() && m_detachedMenuBar != m_pViewerMenuBar) SetMenuBar(m_detachedMenuBar);
      m_detachedMenuBar = nullptr;
    }
    const FrameViewState back = m_mediaState.Leave(during);
    ApplyViewState(back);
    if (!back.maximized && IsMaximized()) Maximize(false);
    PostMessage(WM_COMMAND, kMsgSortBy + back.sortKey, 0);
  }
  GetAuiManager().Update();
  Thaw();
  SendSizeEvent();
}

void CMainFrame::SelectListItem(int index, BOOL select, BOOL focus) {
  CFileView* view = GetFileView();
  if (!view) return;
  // Through the list's own selection, which both of its views show (the
  // control's item states alone do not reach the thumbnail view).
  CBrowserList* list = view->GetList();
  const long count = list->GetItemCount();
  list->DeselectAll();
  if (count > 0 && index >= 0 && index < count) {
    if (focus) {
      if (list->IsIconView()) {
        list->GetThumbWindow()->SetFocus();
      } else {
        list->SetFocus();
      }
    }
    if (select) list->SelectOnly(index);
    list->EnsureShown(index);
  }
  if (list->IsIconView()) list->GetThumbWindow()->Refresh(false);
  PostMessage(WM_VMB_SELCHANGED, 0, 0);
}

LRESULT CMainFrame::OnSelectItem(WPARAM, LPARAM lParam) {
  SelectListItem(static_cast<int>(lParam), TRUE, TRUE);
  return 0;
}

LRESULT CMainFrame::OnMediaMenu(WPARAM, LPARAM) {
  ShowMediaMenu();
  return 0;
}

LRESULT CMainFrame::OnEnterMediaLayout(WPARAM wParam, LPARAM) {
  if (wParam == 1 && !m_bViewerMode) EnterMediaLayout();
  return 0;
}

void CMainFrame::ShowMediaMenu() {
  if (!m_bMediaLayout || m_menuRunning || m_datePopupRunning) return;
  if (m_isSlideshowPlaying && m_isSlideshowPlaying()) return;
  if (!m_mediaMenuFilled) {
    m_mediaMenuFilled = true;
    for (UINT i = 0; i < 5; ++i) {
      std::string text = appcore::LoadAppString(kMediaMenuTexts + i);
      m_mediaMenu.m_texts.push_back(text.empty() ? kMediaMenuFallback[i] : text);
    }
    m_mediaMenu.m_rowHeight = 35;
    m_mediaMenu.m_rowWidth = 245;
    m_mediaMenu.m_fontHeight = 30;
  }
  // Browse by date is offered first while the calendar tab is current.
  CTabContainer* tabs = GetTabContainer();
  m_mediaMenu.m_initialRow = tabs && tabs->GetCurrentTab() == CTabContainer::kCalendar ? 2 : 1;
  m_menuRunning = true;
  const int row = m_mediaMenu.Run(this);
  m_menuRunning = false;
  switch (row) {
    case 0:
      if (m_playSelectionSlideshow) m_playSelectionSlideshow();
      break;
    case 1:
      if (tabs) tabs->SelectTab(CTabContainer::kTree);
      SelectListItem(0, TRUE, TRUE);
      break;
    case 2:
      m_datePopupRunning = true;
      if (tabs) tabs->SelectTab(CTabContainer::kCalendar);
      m_datePopup.Run(this);
      SelectListItem(0, TRUE, TRUE);
      m_datePopupRunning = false;
      break;
    case 3: ToggleMediaLayout(); break;
    case 4: PostMessage(WM_CLOSE, 0, 0); break;
    default: break;
  }
}

// --- Viewer mode and full screen ---------------------------------------------

void CMainFrame::SetViewerMenu(int viewer) {
  if (viewer) {
    m_bViewerMode = TRUE;
    if (wxMenuBar* bar = GetMenuBar(); bar && bar != m_pViewerMenuBar) m_pBrowserMenuBar = bar;
    SetMenuBar(nullptr);
    if (!m_pViewerMenuBar) {
      // Loaded at the first entry and kept for the life of the frame.
      m_pViewerMenuBar = platform::LoadMenuBar(GetResourceHandle(), kMenuViewer);
      if (m_pViewerMenuBar) {
        for (size_t i = 0; i < m_pViewerMenuBar->GetMenuCount(); ++i) ApplyMenuImages(m_pViewerMenuBar->GetMenu(i));
      }
      if (auto* res = platform::ResourceLibrary::FromHandle(GetResourceHandle())) {
        if (const std::vector<ACCEL>* accel = res->FindAccelerators(kAccelViewer)) m_viewerAccel = *accel;
      }
    }
    m_savedAccel = GetAccelerators();
    SetAccelerators(m_viewerAccel);
    if (!m_bMediaLayout && !m_bFullScreen && m_pViewerMenuBar) SetMenuBar(m_pViewerMenuBar);
    ShowControlBar(kIdBrowserToolBar, FALSE);
  } else {
    if (GetMenuBar() == m_pViewerMenuBar) SetMenuBar(nullptr);
    if (!m_bMediaLayout && !m_bFullScreen && m_pBrowserMenuBar) {
      SetMenuBar(m_pBrowserMenuBar);
      m_pBrowserMenuBar = nullptr;  // the frame's again
    }
    SetAccelerators(m_savedAccel);
    ShowControlBar(kIdViewerToolBar, FALSE);
  }
  m_bViewerMode = viewer ? TRUE : FALSE;
  ShowBars(m_barFlags);
  if (!viewer) {
    if (CFileView* view = GetFileView()) {
      const wxSize size = view->GetClientSize();
      view->RecalcLayout(size.x, size.y);
    }
  }
}

void CMainFrame::EnterViewerMode() {
  if (!m_pViewerView || m_bViewerMode) return;
  // The viewer brings its own menu bar: not under an open menu.
  if (IsMenuOpen()) {
    AfterMenusClosed([this] { EnterViewerMode(); });
    return;
  }
  CFileView* view = GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (m_bMediaLayout) m_pViewerView->SetCursor(wxCursor(wxCURSOR_BLANK));
  if (view) view->GetList()->HideThumbTip();
  m_pReturnView = GetActiveView();
  m_pViewerView->SetId(AFX_IDW_PANE_FIRST);
  SetViewerMenu(1);
  SetClientWindow(m_pViewerView);
  m_pSplitter->Hide();
  m_pViewerView->Show();
  SetActiveView(m_pViewerView);
  // Files stay as they are while the viewer shows them: the loader waits and
  // the folder is not watched until the viewer is left.
  m_session.Busy().Begin();
  if (model) model->EnableWatch(FALSE);
  ShowCameraInfoBar(FALSE);
  if (m_pStatusBar) m_pStatusBar->SetDisplayMode(2);
  RecalcLayout();
  platform::ui::PaintNow(this);
  m_session.SetViewerMode(true);

  std::vector<ViewerSourceItem> items;
  int focus = -1;
  if (view && model) {
    CBrowserList* list = view->GetList();
    items = ViewerSourceItems(*model, list);
    focus = list->GetFocusIndex();
  }
  ViewerListLoad load;
  LoadViewerFileList(items, focus, model ? model->GetFolderPath() : m_session.Folder(), &load);
  m_pViewerView->Open(std::move(load.paths), load.current);
  m_pViewerView->SetFocus();
}

void CMainFrame::LeaveViewerMode() {
  if (!m_bViewerMode || !m_pViewerView) return;
  // The viewer's menu bar goes: not under an open menu of it.
  if (IsMenuOpen()) {
    AfterMenusClosed([this] { LeaveViewerMode(); });
    return;
  }
  const std::string last = m_pViewerView->LastPath();
  m_pViewerView->Hide();
  m_pViewerView->SetId(kIdViewerView);
  SetViewerMenu(0);
  SetClientWindow(m_pSplitter);
  m_pViewerView->Hide();  // the docking manager shows what it lets go of
  m_pSplitter->Show();
  ShowCameraInfoBar(FALSE);
  SetActiveView(m_pReturnView);
  m_pReturnView = nullptr;
  RecalcLayout();
  RecalcPaneLayout(TRUE);
  platform::ui::PaintNow(this);
  if (!last.empty()) {
    OnReturnFromViewer(last);
  } else {
    SendMessage(WM_VMB_REFRESH, 0, 0);
  }
  m_session.Busy().End();
  if (m_bMediaLayout) m_pViewerView->SetCursor(wxNullCursor);
  CFileView* view = GetFileView();
  if (CFolderModel* model = view ? view->GetModel() : nullptr) model->EnableWatch(TRUE);
  m_session.SetViewerMode(false);
  if (view) view->GetList()->SetFocus();
}

std::vector<std::vector<uint8_t>> CMainFrame::SelectedBrowserThumbnails() {
  std::vector<std::vector<uint8_t>> thumbnails;
  CFileView* view = GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (!model) return thumbnails;
  CFileSelection selection(*model, browsecmd::SelectedIndexes(*this), SELECT_SELECTED, 0xFF, TRUE);
  for (int32_t i = 0; i < selection.GetCount(); ++i) {
    const BROWSERITEM* item = selection.GetItem(i);
    if (item && GetBrowserItemThumbState(*item) == BrowserThumbState::kHeld)
      thumbnails.emplace_back(item->thumb.Bytes().begin(), item->thumb.Bytes().end());
    else
      thumbnails.emplace_back();
  }
  return thumbnails;
}

void CMainFrame::ShowFileInBrowser(const std::string& path) {
  const fs::path file(path);
  if (!ShowFolder(file.parent_path().string())) return;
  CFileView* view = GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (!model) return;
  const int32_t index = model->FindItem(file.filename().string().c_str());
  if (index < 0) return;
  view->GetList()->SelectOnly(index);
  view->GetList()->EnsureShown(index);
}

void CMainFrame::OnReturnFromViewer(const std::string& path) {
  // The folder again at once: the viewer may have changed its files.
  m_refresh.Add(0);
  OnDoRefresh(0, 0);
  const std::string name = fs::path(path).filename().string();
  if (m_pStatusBar) m_pStatusBar->SetDisplayMode(1);
  const std::string app = appcore::LoadAppString(res::Vmb_Res::text::AppTitle);
  SetTitle(wxString::FromUTF8(m_session.Folder() + (app.empty() ? "" : " - " + app)));
  CFileView* view = GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (!model || name.empty()) return;
  const int32_t index = model->FindItem(name.c_str());
  if (index < 0) return;
  CBrowserList* list = view->GetList();
  if (list->GetSelectedIndexes().size() >= 2) {
    list->MoveFocus(index, false, true);  // the selection stays, the focus moves
  } else {
    list->SelectOnly(index);
  }
  list->EnsureShown(index);
  UpdateStatusTexts();
}

int CMainFrame::SetFullScreen(int on) {
  if ((on != 0) == (m_bFullScreen != FALSE)) return 0;
  m_bFullScreen = on ? TRUE : FALSE;
  if (on) {
    // The menu and every bar go; the viewer fills the screen.
    m_pFullScreenMenuBar = GetMenuBar();
    if (m_pFullScreenMenuBar) SetMenuBar(nullptr);
    m_fullScreenCameraBar = IsCameraInfoBarVisible() != FALSE;
    ShowCameraInfoBar(FALSE);
    ShowControlBar(kIdBrowserToolBar, FALSE);
    ShowControlBar(kIdViewerToolBar, FALSE);
    if (m_pStatusBar) m_pStatusBar->Hide();
    m_fullScreenRect = GetRect();
    m_fullScreenMaximized = IsMaximized();
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    // The whole screen the frame is on, also where no window manager
    // places a full-screen window. A Wayland compositor always sizes it
    // itself, and gives the window its earlier size back as it leaves:
    // a size of ours there would be taken for the size to come back to.
    if (!platform::ui::OnWayland()) {
      const int display = wxDisplay::GetFromWindow(this);
      SetSize(wxDisplay(display == wxNOT_FOUND ? 0U : static_cast<unsigned>(display)).GetGeometry());
    }
    SendSizeEvent();
    return 0;
  }
  ShowFullScreen(false, wxFULLSCREEN_ALL);
  if (m_fullScreenMaximized) {
    Maximize(true);
  } else if (!m_fullScreenRect.IsEmpty() && !platform::ui::OnWayland()) {
    SetSize(m_fullScreenRect);
  }
  // The menu of the mode the frame is in now.
  wxMenuBar* bar = m_pFullScreenMenuBar;
  m_pFullScreenMenuBar = nullptr;
  if (m_bViewerMode && bar != m_pViewerMenuBar) {
    if (bar) m_pBrowserMenuBar = bar;
    bar = m_pViewerMenuBar;
  } else if (!m_bViewerMode && bar == m_pViewerMenuBar) {
    bar = m_pBrowserMenuBar;
    m_pBrowserMenuBar = nullptr;
  }
  if (!m_bMediaLayout && bar) SetMenuBar(bar);
  ShowBars(m_barFlags);
  if (m_fullScreenCameraBar) ShowCameraInfoBar(TRUE);
  return IsFullScreen() ? 0 : 1;
}

bool CMainFrame::TypingInViewer(const wxKeyEvent& event) const {
  // Keys typed into the viewer's description bar are the text's own (Delete
  // there must not delete the picture); function keys still reach the
  // viewer's key table.
  const int key = event.GetKeyCode();
  if (key >= WXK_F1 && key <= WXK_F24) return false;
  for (wxWindow* w : {dynamic_cast<wxWindow*>(event.GetEventObject()), wxWindow::FindFocus()}) {
    if (w && m_pViewerView && dynamic_cast<wxTextCtrl*>(w) && m_pViewerView->IsDescendant(w)) return true;
  }
  return false;
}

bool CMainFrame::TranslateViewerKey(const wxKeyEvent& event) {
  int modifiers = 0;
  if (event.ControlDown()) modifiers |= wxACCEL_CTRL;
  if (event.AltDown()) modifiers |= wxACCEL_ALT;
  if (event.ShiftDown()) modifiers |= wxACCEL_SHIFT;
  // The main keyboard's "+": the "=" key, with Shift or without, or a "+"
  // key of its own on other layouts; the table names that key by "=".
  const int key = event.GetKeyCode();
  const bool plusKey = key == '=' || key == '+';
  for (const ACCEL& a : GetAccelerators()) {
    wxAcceleratorEntry entry;
    if (!platform::AccelToEntry(a, entry)) continue;
    const bool plus = plusKey && entry.GetKeyCode() == '=';
    if (entry.GetKeyCode() != key && !plus) continue;
    const int wanted = plus ? modifiers & ~wxACCEL_SHIFT : modifiers;
    if ((entry.GetFlags() & (wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT)) != wanted) continue;
    // Posted: a command may close the window the key came from.
    PostMessage(WM_COMMAND, a.cmd, 0);
    return true;
  }
  return false;
}

void CMainFrame::OnViewerStatus(const viewer::ViewerStatus& s) {
  if (!m_pStatusBar || !m_bViewerMode) return;
  const std::vector<status::FormatArg> position = {int64_t{s.index}, int64_t{s.count}};
  m_pStatusBar->SetMessageText(status::FormatTemplate(appcore::LoadAppStringOr(kTextViewerPosition, kViewerPositionFallback), position));
  std::string picture;
  if (s.hasInfo && s.width > 0 && s.height > 0) {
    const std::vector<status::FormatArg> args = {int64_t{s.width}, int64_t{s.height}, int64_t{s.bitCount}, s.format,
                                                 appcore::FormatByteSize(static_cast<int64_t>(s.fileSize))};
    picture = status::FormatTemplate(appcore::LoadAppStringOr(kTextViewerPicture, kViewerPictureFallback), args);
  }
  std::string zoom;
  if (s.hasInfo && s.zoomPercent >= 0) {
    const std::vector<status::FormatArg> percent = {s.zoomPercent};
    zoom = appcore::LoadAppStringOr(kTextViewerZoom, kViewerZoomFallback) + " " + status::FormatTemplate("%.0f", percent) + "%";
  }
  if (m_pStatusBar->GetFieldsCount() > 1) m_pStatusBar->SetPaneText(1, picture.c_str(), FALSE);
  if (m_pStatusBar->GetFieldsCount() > 3) {
    m_pStatusBar->FitPaneToText(3, zoom);
    m_pStatusBar->SetPaneText(3, zoom.c_str(), FALSE);
  }
  m_pStatusBar->SetRank(ViewerFileRank(s.path));
}

int CMainFrame::ViewerFileRank(const std::string& path) {
  // Only a file of the shown folder has a rank here.
  CFileView* view = GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  const fs::path shown(path);
  if (!model || path.empty() || WithSlash(shown.parent_path().string()) != WithSlash(model->GetFolderPath())) return 0;
  const bool item = model->WithItems([&] { return model->FindItem(shown.filename().string().c_str()) >= 0; });
  if (!item) return 0;
  emDescRank rank = DESCRANK_NONE;
  CVfsManager& vfs = CVfsManager::Instance();
  const int source = model->GetSourceType();
  if (source == VFS_SOURCE_SEARCH || source == VFS_SOURCE_ALBUM) {
    // Search results and albums list files of other folders: the rank is
    // the one stored beside the file itself.
    std::string real;
    if (!vfs.GetRealPath(path, real)) return 0;
    if (!real.empty()) vmbDesc_LoadRank(GetResourceHandle(), real.c_str(), rank);
    vfs.ReleaseRealPath(path, FALSE, FALSE);
    return static_cast<int>(rank);
  }
  CvmbDescList& list = model->Descriptions();
  const int entry = list.fnFindItem(path.c_str(), 0);
  if (const CvmbDescItem* item = entry >= 0 ? list.fnGetAt(entry, 0) : nullptr) return static_cast<int>(item->fnGetRank());
  vmbDesc_LoadRank(GetResourceHandle(), path.c_str(), rank);
  return static_cast<int>(rank);
}

std::vector<std::string> CMainFrame::ViewerNeighbourFolder(bool next) {
  CTabContainer* tab = GetTabContainer();
  CDirTree* tree = tab ? tab->GetTree() : nullptr;
  if (!tree) return {};
  const std::string start = m_session.Folder();
  // Each sibling the tree selects is shown in the browser; the first with
  // pictures gives the viewer its list.
  while (next ? tree->SelectNextSibling() : tree->SelectPrevSibling()) {
    std::vector<std::string> pictures = ShownPictures();
    if (!pictures.empty()) return pictures;
  }
  BrowseFolder(start);
  return {};
}

std::vector<std::string> CMainFrame::ShownPictures() {
  std::vector<std::string> paths;
  CFileView* view = GetFileView();
  CFolderModel* model = view ? view->GetModel() : nullptr;
  if (!model) return paths;
  const std::vector<ViewerSourceItem> items = ViewerSourceItems(*model, nullptr);
  ViewerListLoad load;
  LoadViewerFileList(items, -1, model->GetFolderPath(), &load);
  return std::move(load.paths);
}

LRESULT CMainFrame::OnPrefetchDone(WPARAM wParam, LPARAM) {
  if (m_pStatusBar) m_pStatusBar->SetPrefetchDone(wParam != 0 ? TRUE : FALSE);
  return 0;
}

int CMainFrame::OpenItemByKind(const BROWSERITEM* item) {
  return item ? OpenItemByKind(FactsOfItem(*item, -1, m_session.Folder())) : 0;
}

int CMainFrame::OpenItemByKind(const BrowserItemFacts& facts) {
  const BrowserItemFacts* item = &facts;
  if (item->index < 0 && item->name.empty()) return 0;
  const std::string name = item->name;
  const bool shortcut = (item->flags & BI_FLAG_SHORTCUT) != 0;
  // A photo editor object file belongs to the editor: the dialog offers it,
  // whether the file's kind is a picture or another file here.
  if ((item->flags & appcore::FILEKIND_F_EDITOR_OBJECT) &&
      (item->kind == BI_KIND_IMAGE || item->kind == BI_KIND_OTHER)) {
    CKfoEditorDlg dialog(WithSlash(m_session.Folder()) + name, this);
    dialog.DoModal();
    return 1;
  }
  switch (item->kind) {
    case BI_KIND_VIDEO:
    case BI_KIND_AUDIO:
      if (m_playMedia) m_playMedia(shortcut ? item->target : WithSlash(m_session.Folder()) + name);
      return 1;
    case BI_KIND_FOLDER:
    case BI_KIND_SHELL: {
      if (name == "..") {
        RouteCommand(frame_cmd::kUpOneLevel);
      } else {
        const std::string path = shortcut                       ? item->target
                                 : item->kind == BI_KIND_FOLDER ? WithSlash(m_session.Folder()) + name
                                                                : name;
        if (CFileView::IsFolder(path)) BrowseFolder(WithSlash(path));
      }
      if (m_bMediaLayout) PostMessage(WM_VMB_SELECTITEM, 0, 0);
      return 1;
    }
    case BI_KIND_OTHER:
      // Slideshow packages are played or go to the order pane; other files
      // open with their program.
      if (!(item->flags & BI_FLAG_SLIDESHOW))
        RouteCommand(viewer_cmd::kShellOpen);
      else if (m_openSlideshowPackage)
        m_openSlideshowPackage(shortcut ? item->target : WithSlash(m_session.Folder()) + name);
      return 1;
    default:
      return 0;
  }
}

// Messages the frame hands to the groups that own them.
LRESULT CMainFrame::OnStiLaunch(WPARAM, LPARAM) {
  CScanCommands* scan = FindScanCommands(*this);
  return scan ? scan->OnStiLaunch() : 0;
}

LRESULT CMainFrame::OnSlideshowEnd(WPARAM wParam, LPARAM lParam) {
  CFramePlayCommands* play = FindFramePlayCommands(*this);
  return play ? play->OnSlideshowEnd(wParam, lParam) : 0;
}

LRESULT CMainFrame::OnDownloadNotify(WPARAM wParam, LPARAM lParam) {
  CFeatureLibraryCommands* commands = FindFeatureLibraryCommands(*this);
  if (commands) return commands->OnDownloadNotify(wParam, lParam);
  if (wParam == 1) std::free(reinterpret_cast<void*>(lParam));
  return 0;
}
