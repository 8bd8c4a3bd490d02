#include "res/Vmb_Res.h"
#include "vmbapp/VmbApp.h"

#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/display.h>

#include "K32VIDEO/K32Video.h"
#include "adjtools/EditTools.h"
#include "appcommon/ColorSchemePreferences.h"
#include "KAboutbox/AboutBox.h"
#include "Mailgate/Mailgate.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "k32Base/k32Image.h"
#include "k32Cfg/AboutInfo.h"
#include "k32Cfg/Logo.h"
#include "k32Cfg/ProductInfo.h"
#include "k32Comm/SystemInfo.h"
#include "mainframeui/AlbumCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PreferencesCommand.h"
#include "mainframeui/RecentCommands.h"
#include "mainframeui/TaskWizardCommand.h"
#include "mainframeui/VfsQuestions.h"
#include "platform/ComRegistration.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/ResourceLibrary.h"
#include "platform/Sync.h"
#include "platform/ui/ImageHandlers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "settings/SettingsStore.h"
#include "slideshowui/SlideHost.h"
#include "vfs/VfsManager.h"
#include "vmbapp/CommandLineHandOver.h"
#include "mainframeui/PrintCommands.h"
#include "mainframeui/ScanCommands.h"
#include "scan/AcquireManager.h"
#include "scan/ScanButton.h"
#include "vmbapp/QueuedCommandLine.h"
#include "vmbapp/SingleInstance.h"
#include "vmbapp/VmbDocument.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kTextAppName = res::Vmb_Res::text::AppTitle;
constexpr UINT kTextNoInstanceWindow = res::Vmb_Res::text::NoInstanceWindow;
constexpr UINT kFrameResource = 1;
constexpr UINT kCmdAbout = 57664;
constexpr UINT kCmdCardTransfer = 10005;
constexpr UINT kCmdAcquire = 10008;
constexpr UINT kCmdMediaLayout = 10260;
constexpr UINT kCmdTaskWizard = 10093;
constexpr char kResourceLibrary[] = "Vmb_Res.dll";
// In-process servers of the program folder behind the disc commands: the
// burn engine and its two sources, the disc log, the DVD recorder, the disc
// project server and its DVD authoring engine.
constexpr const char* kDiscServers[] = {"Burnhub", "KdrtBurn",  "KdrtDisc",          "Logkeeper",
                                        "KdvdRec", "Discplan", "DvdAuthoringEngine"};

int g_exitCode = kExitOk;
bool g_started = false;
std::atomic<bool> g_terminate{false};
// The signal that asked for the end, and the semaphore that wakes the end
// watch (both safe to touch in a signal handler).
volatile std::sig_atomic_t g_endSignal = 0;
volatile std::sig_atomic_t g_endWatched = 0;
sem_t g_endAsked;
// How long after SIGTERM or SIGINT the program may take to end politely:
// long enough for a loaded machine to close the window and write the layout,
// short enough for a session that is ending. A program still at work on its
// close (it used the processor in the last second) gets up to the longer
// limit; one that is idle or waiting on a read ends at the shorter one.
constexpr auto kEndLimit = std::chrono::seconds(10);
constexpr auto kEndLimitWorking = std::chrono::seconds(30);
constexpr auto kWorkingCheck = std::chrono::seconds(1);
constexpr auto kWorkingShare = std::chrono::milliseconds(20);  // of processor time per check

void OnTerminateSignal(int signal) {
  g_endSignal = signal;
  g_terminate = true;
  if (g_endWatched) sem_post(&g_endAsked);
}

std::chrono::nanoseconds ProcessorTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The polite end closes the window on the user-interface thread, which a
// read that does not come back may hold up. Past the limit the program ends
// as the signal would have ended it without a handler.
void StartEndWatch() {
  if (g_endWatched || sem_init(&g_endAsked, 0, 0) != 0) return;
  g_endWatched = 1;
  std::thread([] {
    while (sem_wait(&g_endAsked) != 0) {
    }
    const auto asked = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kEndLimit - kWorkingCheck);
    for (;;) {
      const auto used = ProcessorTime();
      std::this_thread::sleep_for(kWorkingCheck);
      if (ProcessorTime() - used < kWorkingShare || std::chrono::steady_clock::now() - asked >= kEndLimitWorking)
        break;
    }
    const int signal = g_endSignal;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - asked);
    std::fprintf(stderr, "VMB: not ended %lld seconds after signal %d; ending now\n",
                 static_cast<long long>(waited.count()), signal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }).detach();
}

// A start-up failure: the message box, and the same text on stderr for a
// start without a desktop.
void StartupMessage(const std::string& text, UINT style) {
  std::fprintf(stderr, "VMB: %s\n", text.c_str());
  MessageBox(nullptr, text.c_str(), nullptr, style);
}

}  // namespace

CVmbApp::CVmbApp() {
  m_cmdTarget.OnCommand(kCmdAbout, [this] { OnAppAbout(); });
}

CVmbApp::~CVmbApp() = default;

int CVmbApp::ExitCode() { return g_exitCode; }
bool CVmbApp::Started() { return g_started; }

std::vector<std::string> CVmbApp::Arguments() const {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
  return args;
}

BOOL CVmbApp::Fail(int exitCode) {
  g_exitCode = exitCode;
  RemoveSplash();
  if (m_template) {
    m_template.reset();
    platform::ui::PumpMessages();
  }
  ExitInstance();
  return FALSE;
}

bool CVmbApp::CheckSettingsFolder() {
  std::error_code ec;
  const fs::path folder = platform::ProgramSettingsFolder();
  if (!platform::MakeProgramSettingsFolder(ec)) {
    StartupMessage("The settings folder " + folder.string() + " cannot be made: " + ec.message() + ".",
                   MB_OK | MB_ICONERROR);
    g_exitCode = kExitSettingsReadOnly;
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    StartupMessage("The settings folder " + folder.string() +
                       " is read-only. Give yourself write access to it and start the program again.",
                   MB_OK | MB_ICONERROR);
    g_exitCode = kExitSettingsReadOnly;
    return false;
  }
  const fs::path hive = folder / "user.hive";
  if (fs::exists(fs::symlink_status(hive, ec))) {
    std::ifstream in(hive, std::ios::binary);
    if (!fs::is_regular_file(hive, ec) || !in) {
      StartupMessage("The settings file " + hive.string() +
                         " cannot be read. Check its access rights and start the program again.",
                     MB_OK | MB_ICONERROR);
      g_exitCode = kExitSettingsUnreadable;
      return false;
    }
  }
  return true;
}

namespace {

// A switch /n (or -n) asks for no splash.
bool NoSplashAsked(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (CVmbCommandLineInfo::IsSwitchArgument(a) && a.size() >= 2 && (a[1] == 'n' || a[1] == 'N')) return true;
  }
  return false;
}

// Product information; its product key becomes the settings' default one.
PRODUCTINFO ReadProductInfo() {
  PRODUCTINFO info{};
  klcGetInfo(0, KLC_INFO_PRODUCT, &info);
  info.szProductKey[sizeof info.szProductKey - 1] = 0;
  info.szVersionKey[sizeof info.szVersionKey - 1] = 0;
  if (info.szProductKey[0]) {
    const std::string key = std::string(info.szProductKey) + "\\" + info.szVersionKey;
    CSettingsStore::SetDefaultProductKey(key.c_str());
  }
  return info;
}

// The user-interface font the product information names.
wxFont UiFontOf(LOGFONT& lf) {
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  wxFontInfo fi(lf.lfHeight ? std::abs(static_cast<int>(lf.lfHeight)) * 3 / 4 : 9);
  if (lf.lfFaceName[0]) fi.FaceName(wxString::FromUTF8(lf.lfFaceName));
  return wxFont(fi);
}

// The editing tools of the program folder, registered once as an
// installation would; the crop wizard and the adjustments find them by
// their names.
// So are the disc servers, which the disc wizards and the disc commands
// create by class id; a server missing from the folder leaves its classes
// unregistered, and the command that needs one says so. A first start
// writes all their keys to the settings in one go.
// Then the scanner buttons' start: the action script that scanbd runs, kept
// current with this program's place and the user's session. Without it
// the buttons start nothing, which is no reason to stop the start.
void RegisterServersIfMissing() {
  {
    platform::RegistryBatch registrations;
    RegisterEditToolsIfMissing();
    for (const char* server : kDiscServers) platform::RegisterServerIfMissing(server);
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) scan::RegisterScanButton(self, ec);
}

// What the shown window does first: the album's first fill, a scan, the task
// wizard and the media layout, as the start asks.
void QueueStartWork(CMainFrame& frame, CVmbCommandLineInfo& cmdInfo, BOOL stiLaunched) {
  // A first start fills the album from its watched folders, once the start
  // folder's thumbnails are made: the fill reads whole folder trees (the
  // default watched folder may be the home folder) and holds the thumbnail
  // loader while it runs.
  frame.StartupWork().Add([] {
    if (g_pMainFrame) CAlbumCommands::UpdateIfAlbumMissing(*g_pMainFrame);
  });
  // A scanner-button start scans at once into the start folder.
  if (scan::TheAcquireManager().IsToWebEvent()) {
    scan::CAcquireManager::SetToWebOption(TRUE);
    frame.Iconize(true);
  }
  if (stiLaunched && scan::TheAcquireManager().SelectStiSource(FALSE)) frame.PostMessage(WM_COMMAND, kCmdAcquire, 0);
  // The task wizard beside the window, when the user keeps it at start.
  if (frame.Preferences().LaunchEasyWizard && !frame.IsIconized()) frame.PostMessage(WM_COMMAND, kCmdTaskWizard, 0);
  // The media layout asked for on the command line.
  if (cmdInfo.m_bZEDMO && !frame.IsMediaLayout()) {
    frame.PostMessage(WM_COMMAND, kCmdMediaLayout, 0);
    cmdInfo.m_bZEDMO = FALSE;
  }
}

}  // namespace

bool CVmbApp::MakeTempFolders() {
  m_temp = std::make_unique<vmbapp::CInstanceTempFolders>();
  m_temp->ClearTempFolders(m_bFirstInstance != FALSE);
  std::string tempError;
  const std::string temp = m_temp->GetInstanceFolder(&tempError);
  if (temp.empty()) {
    StartupMessage("No temporary folder could be made: " + tempError + ".", MB_OK | MB_ICONERROR);
    return false;
  }
  CVfsManager::Instance().SetTempRoot(temp);
  return true;
}

BOOL CVmbApp::HandOver(const std::vector<std::string>& args, BOOL stiLaunched) {
  HWND first = FindWindow(kMainWindowClass, nullptr);
  if (first && stiLaunched && IsWindowVisible(first)) {
    // The running instance scans: it reads the event from the hand-over file.
    if (scan::TheAcquireManager().SaveStiLaunch()) PostMessage(first, WM_VMB_STILAUNCH, 0, 0);
    return Fail(kExitOk);
  }
  if (!first) {
    if (vmbapp::HasGlobalInstanceMutex()) {
      MessageBox(nullptr, platform::LoadResourceString(m_hResource, kTextNoInstanceWindow).c_str(), nullptr,
                 MB_OK | MB_ICONWARNING);
    }
    return Fail(kExitNoInstanceWindow);
  }
  if (IsWindowVisible(first)) SetForegroundWindow(first);
  const std::optional<std::string> text = vmbapp::MakeHandOverText(args);
  if (!text) {
    StartupMessage("The command line cannot be handed to the running program.", MB_OK | MB_ICONERROR);
    return Fail(kExitFailed);
  }
  const std::vector<uint8_t> block = handover::MakeHandOverBlock(*text);
  platform::ui::SendCopyData(first, nullptr, 0, block);
  return Fail(kExitOk);
}

void CVmbApp::WatchEndSignals() {
  // A polite end on SIGTERM and SIGINT: the window closes in its order,
  // within a time limit.
  StartEndWatch();
  std::signal(SIGTERM, OnTerminateSignal);
  std::signal(SIGINT, OnTerminateSignal);
  m_signalTimer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    if (g_terminate.exchange(false) && g_pMainFrame) g_pMainFrame->CloseQuietly();
    if (g_pMainFrame) g_pMainFrame->StartupWork().OnTick();
  });
  m_signalTimer.Start(200);
}

BOOL CVmbApp::InitInstance() {
  g_exitCode = kExitOk;
  g_started = true;
  // The picture readers of the toolkit, with the checked PNG reader, before
  // any window reads a picture.
  platform::ui::EnsureImageHandlers();
  // 1. The resource library with every dialog, menu, bitmap and text.
  m_hResource = LoadResourceLibrary(kResourceLibrary);
  if (!m_hResource) {
    StartupMessage("Load Vmb_Res.dll fail!", MB_OK);
    return Fail(kExitNoResources);
  }
  AfxSetResourceHandle(m_hResource);
  // 2. The application name.
  const std::string appName = platform::LoadResourceString(m_hResource, kTextAppName);
  platform::ui::SetApplicationName(appName);
  SetAppDisplayName(wxString::FromUTF8(appName));
  // 3. The command line.
  const std::vector<std::string> args = Arguments();
  m_cmdInfo.ParseArguments(args);
  const bool noSplash = NoSplashAsked(args);
  // The settings must be readable and writable before anything is decided on them.
  if (!CheckSettingsFolder()) return Fail(g_exitCode);

  // 5. The single-instance mutex.
  const int another = vmbapp::AcquireInstanceMutex(m_hInstanceMutex, kMainWindowClass);
  m_bFirstInstance = another ? FALSE : (m_hInstanceMutex != nullptr || !vmbapp::HasGlobalInstanceMutex());
  if (!another && !m_hInstanceMutex) m_bFirstInstance = TRUE;  // a stale mutex without a window
  // 6. Temporary folders.
  if (!MakeTempFolders()) return Fail(kExitNoTempFolder);
  // The sources' questions (delete confirmations, ...) reach the user.
  InstallVfsQuestions(CVfsManager::Instance());
  // A start by a scanner button (a button daemon passes the device and event).
  const BOOL stiLaunched = scan::TheAcquireManager().InitSti(args);
  // 7. Hand the command line to the running instance.
  if (vmbapp::ReadSingleInstanceSetting() && another) return HandOver(args, stiLaunched);
  // 8. Product information and the default product key.
  PRODUCTINFO info = ReadProductInfo();
  // 9. The splash.
  if (!noSplash) {
    const wxSize screen = wxGetDisplaySize();
    const RECT area{0, 0, screen.x, screen.y};
    m_hSplash = klcDispLogo(nullptr, &area);
  }
  // 11. The buffer library's memory use.
  std::vector<uint8_t> block(1056, 0);
  buf32VMData(1, -1, -1, block.data(), 0, 0);
  // 12. The user-interface font.
  m_uiFont = UiFontOf(info.lfUiFont);
  if (!m_uiFont.IsOk()) return Fail(kExitFailed);
  // 13. Preferences. What they hold of colours and textures goes to the
  // program's colour scheme as they load (texture pictures read through the
  // image libraries): the slideshow tray and its slides draw from the
  // scheme, the list from the same values.
  appcore::SetPreferenceServices(ProgramPreferenceServices());
  m_prefs.Load(nullptr);
  m_bPrefsLoaded = TRUE;
  CMainFrame::UsePreferences(&m_prefs);
  RegisterServersIfMissing();
  // 14. The single-document template; File New makes the main frame.
  platform::SetAppCmdTarget(&m_cmdTarget);
  m_template = std::make_unique<CSingleDocTemplate>(
      kFrameResource, [] { return std::make_unique<CVmbDoc>(); }, [] { return new CMainFrame; },
      [] { return new CVmbView; }, m_hResource);
  if (!m_template->OpenDocumentFile(nullptr, FALSE) || !g_pMainFrame) return Fail(kExitFailed);
  CMainFrame* frame = g_pMainFrame;
  frame->m_queueCommandLine = [this](std::string line) { m_commandLineQueue.push_back(std::move(line)); };
  // 15. The thumbnail list must exist.
  if (!frame->GetFileView() || !frame->GetFileView()->GetList()) return Fail(kExitFailed);
  // 16. The outside libraries.
  m_bVideo = kVideoInit();
  if (!appcore::BuildImageExtensionList() || !appcore::InitMediaExtensionLists(1)) return Fail(kExitFailed);
  // 17. Mail support.
  m_bMapi = kfnCreateMAPIObj();
  // 18. Show the window, then the start folder: once the window has had
  // its first layout, a large folder is read while the window paints and
  // takes its size (a window manager may maximise it), so the list is laid
  // out to that size from its first screen. Later instances find the
  // window once the folder is shown.
  RemoveSplash();
  frame->ActivateFrame();
  frame->GetFileView()->SetReadBesideWindow(true);
  const BOOL opened = OpenStartFolder(m_cmdInfo.m_strFileName, m_cmdInfo.m_bFromMonitor);
  frame->GetFileView()->SetReadBesideWindow(false);
  if (!opened) return Fail(kExitFailed);
  platform::ui::PublishWindow(frame->GetSafeHwnd());
  QueueStartWork(*frame, m_cmdInfo, stiLaunched);
  WatchEndSignals();
  return TRUE;
}

BOOL CVmbApp::OpenStartFolder(const std::string& path, BOOL fromMonitor) {
  m_recentKes.SetShownCount(m_prefs.RecentFolderCount);
  m_recentKes.Load("Recent KES");
  m_recentPath.SetShownCount(appcore::CRecentList::kSize);
  m_recentPath.Load("Recent Path");
  m_bRecentLoaded = TRUE;
  CMainFrame* frame = g_pMainFrame;
  frame->m_onFolderBrowsed = [this](const std::string& folder) { m_recentPath.Add(folder.c_str()); };
  if (CTabContainer* tab = frame->GetTabContainer()) tab->Host().recent = &m_recentPath;  // the recent folders page
  CPreferencesCommand::UseRecentSlideshows(&m_recentKes);  // the preferences set how many it shows
  CRecentCommands::UseRecentSlideshows(&m_recentKes);      // the menu of recent packages
  CSlideHost::UseRecentPackages(&m_recentKes);  // packages loaded and saved go first in it
  CPrintCommands::UseHooks(CPrintCommands::ProgramHooks());  // the print layouts and page setup
  if (fromMonitor && m_prefs.AutoDetectMemoryCardRespondMode == 0) {
    frame->PostMessage(WM_COMMAND, kCmdCardTransfer, 0);
  } else if (!path.empty()) {
    std::error_code ec;
    const std::string full = fs::absolute(path, ec).string();
    if (frame->OpenCommandLinePath(ec ? path : full)) return TRUE;
  }
  std::error_code ec;
  auto isFolder = [&ec](const std::string& p) { return !p.empty() && fs::is_directory(p, ec); };
  if (frame->OpenStartFolder(m_prefs.RestartLastFolder, m_prefs.VisitFolder)) return TRUE;
  // Without a tree's choice: the pictures folder, else documents, else the root.
  for (const fs::path& p : {platform::PicturesFolder(), platform::DocumentsFolder()}) {
    if (isFolder(p.string()) && frame->BrowseFolder(p.string())) return TRUE;
  }
  return frame->BrowseFolder("/");
}

BOOL CVmbApp::OnIdle(LONG count) {
  const BOOL more = UiApp::OnIdle(count);
  if (!m_commandLineQueue.empty()) {
    const std::string line = m_commandLineQueue.front();
    m_commandLineQueue.pop_front();
    RunQueuedCommandLine(line);
    return TRUE;
  }
  return more;
}

BOOL CVmbApp::RunQueuedCommandLine(const std::string& text) {
  CMainFrame* frame = g_pMainFrame;
  if (!frame) return FALSE;
  const vmbapp::CQueuedCommandLine q = vmbapp::CQueuedCommandLine::Classify(
      text, m_prefs.AutoDetectMemoryCardRespondMode, frame->IsMediaLayout() != FALSE);
  switch (q.m_action) {
    case vmbapp::CQueuedCommandLine::CardTransfer:
      frame->PostMessage(WM_COMMAND, kCmdCardTransfer, 0);
      return TRUE;
    case vmbapp::CQueuedCommandLine::CardFolder:
      frame->BrowseFolder(q.m_path);
      return TRUE;
    case vmbapp::CQueuedCommandLine::MediaLayout:
      frame->PostMessage(WM_COMMAND, kCmdMediaLayout, 0);
      return TRUE;
    case vmbapp::CQueuedCommandLine::None:
      return TRUE;
    case vmbapp::CQueuedCommandLine::Drop:
      return FALSE;
    case vmbapp::CQueuedCommandLine::OpenPath:
      // A picture handed over is what the user wants to see now: the task
      // wizard, kept above the window, steps aside from the viewer.
      if (frame->OpenCommandLinePath(q.m_path) && frame->IsViewerMode()) {
        if (auto* wizard = FindCommandGroup<CTaskWizardCommand>(*frame)) wizard->StepAside();
      }
      // A scan from the named source ("%s not found!" when none has it).
      if (q.m_bInvokeTwain) {
        if (CScanCommands* scan = FindScanCommands(*frame)) scan->InvokeSource(q.m_strTwainSource);
      }
      return TRUE;
  }
  return TRUE;
}

void CVmbApp::RemoveSplash() {
  if (!m_hSplash) return;
  ::SendMessage(m_hSplash, WM_CLOSE, 0, 0);
  m_hSplash = nullptr;
  if (g_pMainFrame) g_pMainFrame->Refresh();
}

void CVmbApp::OnAppAbout() {
  ABOUTDLGINFO about{};
  if (InitAboutDlgInfo(nullptr, &about)) ShowAboutBox(g_pMainFrame ? g_pMainFrame->GetSafeHwnd() : nullptr, &about);
  DestoryAboutDlgInfo(&about);
}

std::string CVmbApp::GetAppFolder() {
  if (m_appFolder.empty()) m_appFolder = platform::ProgramFolder().string();
  return m_appFolder;
}

int CVmbApp::GetInstanceTempFolder(int size, char* buffer) {
  if (!m_temp) return 0;
  const std::string f = m_temp->GetInstanceFolder();
  if (f.empty() || size <= 0 || f.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, f.c_str(), f.size() + 1);
  return static_cast<int>(f.size());
}

int CVmbApp::ExitInstance() {
  if (m_bExited) return g_exitCode;
  m_bExited = TRUE;
  m_signalTimer.Stop();
  if (m_bMapi) kfnDeleteMAPIObj();
  appcore::RefreshMediaExtensionListsAtExit();
  appcore::FreeImageExtensionList();
  if (m_bRecentLoaded) {
    m_recentKes.Save("Recent KES");
    if (m_prefs.RemRecentFolder == 0) {
      while (m_recentPath.GetCount() > 0) m_recentPath.Remove(0);
    }
    m_recentPath.Save("Recent Path");
  }
  if (m_bPrefsLoaded) m_prefs.Save(nullptr);
  if (m_bVideo) kVideoExit();
  vmbapp::ReleaseInstanceMutex(m_hInstanceMutex);
  platform::SetAppCmdTarget(nullptr);
  if (m_hResource) {
    FreeResourceLibrary(m_hResource);
    m_hResource = nullptr;
  }
  char folder[4096];
  if (k32GetAppDataFolder(folder, sizeof folder, 1, 1)) {
    std::error_code ec;
    fs::remove(fs::path(folder) / "~Exif.wav", ec);
  }
  if (m_temp) m_temp->ReleaseAtExit(m_bFirstInstance != FALSE);
  return g_exitCode;
}
