/*
 * Polls for a memory card from a hidden window and answers a find by launching a program or by
 * showing the window as a chooser. Timer ticks and mount notices both lead to LookForCard, which
 * stops the timer on a find and hands over to OnCardDetected. The timer starts again once the card
 * is dealt with, or when the chooser hides and detection is still on. Tray clicks, mount notices
 * and session switches are posted to the window, so their work runs in its message handling. Start
 * comes first, since OnInitDialog sets up the list, the tray icon and the timer.
 */
#include "monitorui/CardMonitorDlg.h"

#include <sys/wait.h>

#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/taskbar.h>

#include <algorithm>

#include "monitorui/HandlerOptionsDlg.h"
#include "platform/HelpFile.h"
#include "platform/IconListBox.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/Sync.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolkitIds.h"
#include "res/Monitor_Res.h"

const char kMonitorWindowClass[] = "CLASS_VEDRANE_DLG";

namespace {
constexpr UINT kMonitorTemplate = res::Monitor_Res::dialog::MonitorDialog;
constexpr UINT kMonitorTitleText = res::Monitor_Res::text::MemoryCardMonitor,
               kDetectOnText = res::Monitor_Res::text::TurnCardDetectionOn,
               kDetectOffText = res::Monitor_Res::text::TurnCardDetectionOff;
constexpr UINT kTrayMenu = 129;
constexpr UINT kIconOn = 127, kIconOff = 128;
constexpr int kOfferList = res::Monitor_Res::MonitorDialog::OfferList,
              kAlwaysCheck = res::Monitor_Res::MonitorDialog::AlwaysCheck;
// The tray icon's messages: its mouse (wParam the icon, lParam the button)
// and adding or updating it.
constexpr UINT kMsgTray = WM_USER + 1, kMsgTrayIcon = WM_USER + 2;
constexpr WPARAM kTrayIconId = 99;
// The monitor's help, beside the program; it has no topics.
constexpr char kHelpFile[] = "Vedrane.chm";
constexpr LPARAM kRightButtonUp = 0x0205;

std::string Text(UINT id) { return platform::LoadResourceString(AfxGetResourceHandle(), id); }

// Forwards the tray icon's right click and its menu's commands to the window.
class CMonitorTrayIcon : public wxTaskBarIcon {
 public:
  // Both handlers post instead of calling, so the toolkit's event is finished before the menu or
  // command runs. Menu ids arrive as toolkit ids and are turned back into program ids here, the
  // reverse of the lookup in BuildTrayMenu.
  explicit CMonitorTrayIcon(HWND owner) : m_owner(owner) {
    Bind(wxEVT_TASKBAR_RIGHT_UP, [this](wxTaskBarIconEvent&) { PostMessage(m_owner, kMsgTray, kTrayIconId, kRightButtonUp); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { PostMessage(m_owner, WM_COMMAND, platform::ui::ProgramId(e.GetId()), 0); });
  }

 private:
  HWND m_owner;
};

}  // namespace

CCardMonitorDlg::CCardMonitorDlg(std::unique_ptr<monitor::CCardProbe> probe, bool withTrayIcon,
                                 std::unique_ptr<monitor::IDesktopEvents> events)
    : CDialog(kMonitorTemplate, nullptr), m_probe(std::move(probe)), m_withTray(withTrayIcon), m_events(std::move(events)) {
  SetWindowClassName(kMonitorWindowClass);
  OnCommand(kCmdToggle, [this] { ToggleDetection(); });
  OnCommand(kCmdOptions, [this] { RunOptions(); });
  OnCommand(kCmdAlwaysOff, [this] { AlwaysRunOff(); });
  OnCommand(kCmdExit, [this] { ExitMonitor(); });
  // OnInitDialog binds the toolkit's own double click to OnOK as well. Should both fire for one
  // click, the second does nothing, because the first has already cleared m_chooserShown.
  OnControl(kOfferList, LBN_DBLCLK, [this] { OnOK(); });
}

CCardMonitorDlg::~CCardMonitorDlg() {
  // No desktop event may reach the window once it is going.
  m_events.reset();
  StopTimer();
  // Null after ExitMonitor, which has then already handed the icon to the toolkit; deleted here
  // only when the window goes some other way.
  if (m_tray) {
    m_tray->RemoveIcon();
    delete m_tray;
  }
  delete m_images;
}

// m_starting covers Create alone: a Show(true) made during creation is refused, while the later
// one from ShowChooser goes through.
bool CCardMonitorDlg::Start() {
  m_starting = true;
  const bool made = Create(kMonitorTemplate, nullptr);
  m_starting = false;
  return made;
}

bool CCardMonitorDlg::Show(bool show) {
  // The window stays hidden while it is made; it shows only as the offer.
  if (show && m_starting) return false;
  return CDialog::Show(show);
}

BOOL CCardMonitorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string title = Text(kMonitorTitleText);
  if (!title.empty()) SetTitle(wxString::FromUTF8(title));
  m_registry.Load();
  // Measured once at creation, so that ShowChooser can give each offer the same size.
  m_chooserSize = GetSize();
  m_list = CIconListBox::Replace(GetDlgItem(kOfferList));
  if (m_list) {
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
    m_list->SetItemHeight(32);
  }
  // F1 while the offer shows opens the monitor's help.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_F1) ShowHelp();
    else e.Skip();
  });
  Disable();
  if (m_withTray) {
    m_tray = new CMonitorTrayIcon(GetSafeHwnd());
    PostMessage(kMsgTrayIcon, 0, 0);
  }
  // Detection starts on.
  m_enabled = false;
  // Flipping the flag from false to true sets the tray icon and starts the timer by the same path
  // as the menu command.
  ToggleDetection();
  if (m_events) {
    // The callbacks capture the window handle and only post, so nothing is done inside the event
    // source's own call. WindowProc heeds session messages only if WatchSession returned true.
    const HWND self = GetSafeHwnd();
    m_sessionWatched = m_events->WatchSession([self](bool active) {
      ::PostMessage(self, monitor::kMsgSessionChange,
                  active ? monitor::kSessionConsoleConnect : monitor::kSessionConsoleDisconnect, 0);
    });
    m_events->WatchMounts([self] { ::PostMessage(self, WM_DEVICECHANGE, monitor::kDeviceArrival, 0); });
  }
  return TRUE;
}

void CCardMonitorDlg::StartTimer() {
  SetTimer(kDetectTimer, kDetectEveryMs);
  m_timerRunning = true;
}

// Returns at once when no timer runs, so callers need not check first.
void CCardMonitorDlg::StopTimer() {
  if (!m_timerRunning) return;
  KillTimer(kDetectTimer);
  m_timerRunning = false;
}

// The timer and tray messages end here with 0. A device change, whatever its wParam, causes a look
// and still goes on to the base class, as does a session code that OnSessionChange does not know.
LRESULT CCardMonitorDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kDetectTimer) {
    OnTimer();
    return 0;
  }
  if (msg == kMsgTray) {
    if (wParam == kTrayIconId && lParam == kRightButtonUp) ShowTrayMenu();
    return 0;
  }
  if (msg == kMsgTrayIcon) {
    UpdateTrayIcon();
    return 0;
  }
  if (msg == WM_DEVICECHANGE) OnDeviceChange();
  if (msg == monitor::kMsgSessionChange && m_sessionWatched && OnSessionChange(wParam)) return 0;
  return CDialog::WindowProc(msg, wParam, lParam);
}

// Chooses the icon by m_enabled, so the flag must be changed before the call. If the icon cannot
// be loaded, the tray is left as it was.
void CCardMonitorDlg::UpdateTrayIcon() {
  if (!m_tray) return;
  const wxIcon icon = platform::LoadResourceIcon(AfxGetResourceHandle(), m_enabled ? kIconOn : kIconOff);
  if (icon.IsOk()) m_tray->SetIcon(wxBitmapBundle(icon), wxString::FromUTF8(Text(kMonitorTitleText)));
}

std::unique_ptr<wxMenu> CCardMonitorDlg::BuildTrayMenu() const {
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kTrayMenu, 0);
  if (!menu) return menu;
  if (wxMenuItem* toggle = menu->FindItem(platform::ui::ToolkitId(kCmdToggle))) {
    // The label names what a click will do, so it offers "off" while detection is on.
    const std::string label = Text(m_enabled ? kDetectOffText : kDetectOnText);
    if (!label.empty()) toggle->SetItemLabel(wxString::FromUTF8(label));
  }
  if (wxMenuItem* always = menu->FindItem(platform::ui::ToolkitId(kCmdAlwaysOff))) {
    std::string name;
    const bool set = m_registry.GetAlwaysRun(name);
    // Only an always-run choice that is set can be switched off here.
    if (always->IsCheckable()) always->Check(set);
    always->Enable(set);
  }
  return menu;
}

void CCardMonitorDlg::ShowTrayMenu() {
  std::unique_ptr<wxMenu> menu = BuildTrayMenu();
  if (menu && m_tray) m_tray->PopupMenu(menu.get());
}

void CCardMonitorDlg::ToggleDetection() {
  m_enabled = !m_enabled;
  UpdateTrayIcon();
  // Switching on while the chooser is open starts no timer; HideChooser does that once the user
  // has decided.
  if (m_enabled && !m_chooserShown) StartTimer();
  else StopTimer();
}

void CCardMonitorDlg::OnTimer() { LookForCard(); }

// A volume was mounted: look at once rather than at the next tick.
void CCardMonitorDlg::OnDeviceChange() { LookForCard(); }

// True means the code is known and WindowProc stops there. Reconnecting only clears the pause; the
// look itself waits for the next tick or mount.
bool CCardMonitorDlg::OnSessionChange(WPARAM code) {
  switch (code) {
    case monitor::kSessionConsoleConnect: m_paused = false; return true;
    case monitor::kSessionConsoleDisconnect: m_paused = true; return true;
    // Locking the screen or logging on and off elsewhere changes nothing.
    case monitor::kSessionRemoteDisconnect:
    case monitor::kSessionLogon:
    case monitor::kSessionLogoff:
    case monitor::kSessionLock:
    case monitor::kSessionUnlock: return true;
    default: return false;
  }
}

void CCardMonitorDlg::LookForCard() {
  // Comes before the checks, so ended programs are collected even while nothing may be offered.
  ReapChildren();
  // While the session is away the timer keeps running; nothing is offered.
  if (!m_enabled || m_paused || m_chooserShown || !m_probe) return;
  monitor::CardDetectInfo info;
  if (!m_probe->Detect(info)) return;
  // Stopped before the card is handled, so that ticks do not go on behind an open chooser. The
  // path and event are kept in members because LaunchHandler may need the path only later, when
  // the user has chosen.
  StopTimer();
  m_lastDcim = info.dcimPath;
  m_lastEvent = info.eventName;
  OnCardDetected();
}

// Launches the always-run program if this event's handlers include it, otherwise shows the
// chooser. With "Viewer" stored and "Viewer" and "Copier" found, Viewer starts without a window;
// with only "Copier" found, the stored choice is cleared and the chooser opens with its box
// unticked. With no handlers, or no list control, it returns false and polling goes on.
bool CCardMonitorDlg::OnCardDetected() {
  // Installers may have changed the handlers since the last card.
  m_offered.clear();
  m_registry.Load();
  m_registry.HandlersForEvent(m_lastEvent, m_offered);
  std::string always;
  if (m_registry.GetAlwaysRun(always)) {
    const auto it = std::find_if(m_offered.begin(), m_offered.end(),
                                 [&](const monitor::HandlerEntry& h) { return h.provider == always; });
    if (it != m_offered.end()) {
      LaunchHandler(*it);
      StartTimer();
      return true;
    }
    // The program chosen to run always is gone: ask again.
    CheckDlgButton(kAlwaysCheck, BST_UNCHECKED);
    m_registry.ClearAlwaysRun();
  }
  if (m_offered.empty() || !m_list) {
    StartTimer();
    return false;
  }
  ShowChooser();
  return true;
}

void CCardMonitorDlg::ShowChooser() {
  // Each offer gets a new image list, so pictures from earlier cards do not pile up.
  delete m_images;
  m_images = MakeHandlerImageList();
  m_list->SetImageList(m_images);
  m_list->ResetContent();
  for (size_t i = 0; i < m_offered.size(); ++i) {
    // A program without a usable icon is still listed, with -1 as its image. OnOK takes row i to
    // be m_offered[i], so entries must be neither skipped nor reordered here.
    const wxBitmap icon = LoadHandlerIcon(m_offered[i].defaultIcon);
    m_list->AddString(m_offered[i].provider, icon.IsOk() ? m_images->Add(icon) : -1);
  }
  m_list->SetItemHeight(32);
  m_list->RecalcHorizontalExtent();
  m_list->SetSelection(0);
  m_chooserShown = true;
  SetSize(m_chooserSize);
  Enable();
  CentreOnScreen();
  // A little above the middle of the screen.
  wxPoint at = GetPosition();
  // Leaves about a third of the centred top edge: a y of 300 loses 2 * 300 / 3 = 200 and becomes
  // 100.
  at.y -= 2 * at.y / 3;
  Move(at);
  Show();
  Raise();
  m_list->SetFocus();
}

void CCardMonitorDlg::HideChooser() {
  m_chooserShown = false;
  Hide();
  Disable();
  // Detection may have been switched off from the tray while the offer was open; then the timer
  // stays off.
  if (m_enabled) StartTimer();
}

void CCardMonitorDlg::OnOK() {
  if (!m_chooserShown || !m_list) return;
  const int index = m_list->GetSelection();
  // With no row selected nothing is launched and the chooser just closes.
  if (index >= 0 && static_cast<size_t>(index) < m_offered.size()) {
    const monitor::HandlerEntry& chosen = m_offered[static_cast<size_t>(index)];
    // The always-run choice is stored only after the program has started. If storing fails the box
    // is unticked, so that it does not show a choice that was not kept.
    if (LaunchHandler(chosen) && IsDlgButtonChecked(kAlwaysCheck) == BST_CHECKED &&
        !m_registry.SetAlwaysRun(chosen.provider))
      CheckDlgButton(kAlwaysCheck, BST_UNCHECKED);
  }
  HideChooser();
}

// Closes the offer but not the monitor: the base class is not called, and ending is left to
// ExitMonitor.
void CCardMonitorDlg::OnCancel() {
  if (m_chooserShown) HideChooser();
}

// Fills the handler's command line with the picture folder of the card found last. Only a program
// that started is added to m_children, for ReapChildren to collect.
bool CCardMonitorDlg::LaunchHandler(const monitor::HandlerEntry& handler) {
  const std::vector<std::string> args =
      monitor::ExpandHandlerCommand(handler.initCmdLine, handler.appPath, m_lastDcim);
  pid_t pid = 0;
  if (!monitor::SpawnHandler(handler.appPath, args, &pid)) return false;
  m_children.push_back(pid);
  return true;
}

void CCardMonitorDlg::ReapChildren() {
  std::erase_if(m_children, [](pid_t pid) {
    int status = 0;
    // With WNOHANG the call returns 0 for a program still running, which stays in the list. The
    // pid (ended) or -1 (no such child) removes the entry. Without this call ended programs would
    // remain as zombies.
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

void CCardMonitorDlg::RunOptions() {
  // The dialog runs its own message loop, so the menu command can arrive again while it is open.
  if (m_options || m_exiting) return;
  m_registry.Load();
  const bool wasRunning = m_timerRunning;
  StopTimer();
  // Another options window of this user is open: leave it be.
  if (HANDLE other = OpenMutex(SYNCHRONIZE, FALSE, kOptionsMutexName)) {
    // That the mutex exists is answer enough. The handle must be closed, or it would keep the
    // mutex alive and later attempts would find a window that is gone.
    CloseHandle(other);
  } else {
    std::vector<std::string> available, current, availableIcons, currentIcons;
    if (m_registry.GetOptionLists(available, current)) {
      // The icon lists run parallel to the name lists: entry i of one belongs to entry i of the
      // other.
      for (const std::string& n : available) availableIcons.push_back(m_registry.IconFileOf(n));
      for (const std::string& n : current) currentIcons.push_back(m_registry.IconFileOf(n));
      CHandlerOptionsDlg dlg(nullptr);
      // Lets ExitMonitor reach the open dialog and end its loop.
      m_options = &dlg;
      if (dlg.Run(available, current, availableIcons, currentIcons, &m_registry) == 1)
        m_registry.SaveOptionLists(available, current);
      // Must be null before ExitMonitor is called below, which would otherwise only try to end the
      // dialog again.
      m_options = nullptr;
    }
  }
  if (m_exiting) {
    ExitMonitor();
    return;
  }
  // Detection may have been switched off while the options were open, so the earlier timer state
  // alone does not decide.
  if (wasRunning && m_enabled && !m_chooserShown) StartTimer();
}

// A help file that is not there is no error: nothing opens.
void CCardMonitorDlg::ShowHelp() { platform::ShowHelpFile(platform::ProgramFolder(), kHelpFile, 0); }

void CCardMonitorDlg::AlwaysRunOff() {
  m_registry.ClearAlwaysRun();
  // The box is cleared along with the stored choice, or OnOK at the next offer would store it
  // anew.
  CheckDlgButton(kAlwaysCheck, BST_UNCHECKED);
}

// With the options open this runs twice: the first call sets m_exiting and ends the dialog, and
// RunOptions makes the second after the dialog's loop has returned.
void CCardMonitorDlg::ExitMonitor() {
  m_exiting = true;
  // An open options window closes first (as Cancel); the monitor ends when
  // its loop has returned.
  if (m_options) {
    m_options->EndDialog(IDCANCEL);
    return;
  }
  StopTimer();
  if (m_tray) {
    m_tray->RemoveIcon();
    // The toolkit frees the icon after Destroy, so the pointer is cleared to keep the destructor
    // from deleting it again.
    m_tray->Destroy();
    m_tray = nullptr;
  }
  m_chooserShown = false;
  Destroy();
}
