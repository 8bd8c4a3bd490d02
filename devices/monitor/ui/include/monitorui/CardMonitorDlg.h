#pragma once
// The memory-card monitor's window: invisible while it watches for cards
// (its tray icon is what the user sees), and the offer of programs when a
// card with pictures arrives. The tray menu switches detection on and off,
// opens the options, ends "always run" and ends the monitor.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "monitor/CHandlerRegistry.h"
#include "monitor/CardProbe.h"
#include "monitor/DesktopEvents.h"
#include "monitor/HandlerRegistry.h"
#include "platform/uiframe/Dialog.h"

class CIconListBox;
class CHandlerOptionsDlg;
class wxImageList;
class wxMenu;
class wxTaskBarIcon;

// The monitor's class name: a second monitor that finds it ends at once.
extern const char kMonitorWindowClass[];

class CCardMonitorDlg : public CDialog {
 public:
  // Commands of the tray menu.
  static constexpr UINT kCmdExit = 32771, kCmdToggle = 32772, kCmdOptions = 32774, kCmdAlwaysOff = 32775;
  static constexpr UINT_PTR kDetectTimer = 1000;
  static constexpr UINT kDetectEveryMs = 2000;

  // `probe` finds the cards; `withTrayIcon` false leaves the tray alone;
  // `events`, when given, brings mounts (a look at once) and session
  // switches (no offers while the session is away from the screen).
  explicit CCardMonitorDlg(std::unique_ptr<monitor::CCardProbe> probe, bool withTrayIcon = true,
                           std::unique_ptr<monitor::IDesktopEvents> events = nullptr);
  ~CCardMonitorDlg() override;

  // Makes the hidden window and the tray icon and starts looking for cards;
  // false when the window cannot be made.
  bool Start();

  bool IsDetectionEnabled() const { return m_enabled; }
  bool IsDetecting() const { return m_timerRunning; }
  bool IsChooserShown() const { return m_chooserShown; }
  // True while the user's session is switched away from the screen.
  bool IsPaused() const { return m_paused; }
  // The tray menu as it would show now.
  std::unique_ptr<wxMenu> BuildTrayMenu() const;
  CIconListBox* OfferList() const { return m_list; }
  const std::vector<pid_t>& Launched() const { return m_children; }

  // Opens the monitor's help file from the program's folder.
  void ShowHelp();

  bool Show(bool show = true) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnTimer();
  void OnDeviceChange();
  // One look for a new card; the offer when there is one.
  void LookForCard();
  bool OnSessionChange(WPARAM code);
  bool OnCardDetected();
  bool LaunchHandler(const monitor::HandlerEntry& handler);
  void ShowChooser();
  void HideChooser();
  void StartTimer();
  void StopTimer();
  void UpdateTrayIcon();
  void ShowTrayMenu();
  void ToggleDetection();
  void RunOptions();
  void AlwaysRunOff();
  void ExitMonitor();
  void ReapChildren();

  std::unique_ptr<monitor::CCardProbe> m_probe;
  monitor::CHandlerRegistry m_registry;
  std::string m_lastDcim;
  std::string m_lastEvent;
  std::vector<monitor::HandlerEntry> m_offered;
  bool m_withTray;
  bool m_starting = false;
  bool m_enabled = true;
  bool m_timerRunning = false;
  bool m_chooserShown = false;
  bool m_exiting = false;
  bool m_paused = false;
  bool m_sessionWatched = false;
  std::unique_ptr<monitor::IDesktopEvents> m_events;
  wxTaskBarIcon* m_tray = nullptr;
  CIconListBox* m_list = nullptr;
  wxImageList* m_images = nullptr;
  wxSize m_chooserSize;
  std::vector<pid_t> m_children;
  CHandlerOptionsDlg* m_options = nullptr;
};
