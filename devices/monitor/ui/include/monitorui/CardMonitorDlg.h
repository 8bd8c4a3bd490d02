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

  // `probe` finds the cards; `withTrayIcon` false leaves the tray alone.
  explicit CCardMonitorDlg(std::unique_ptr<monitor::CCardProbe> probe, bool withTrayIcon = true);
  ~CCardMonitorDlg() override;

  // Makes the hidden window and the tray icon and starts looking for cards;
  // false when the window cannot be made.
  bool Start();

  bool IsDetectionEnabled() const { return m_enabled; }
  bool IsDetecting() const { return m_timerRunning; }
  bool IsChooserShown() const { return m_chooserShown; }
  // The tray menu as it would show now.
  std::unique_ptr<wxMenu> BuildTrayMenu() const;
  CIconListBox* OfferList() const { return m_list; }
  const std::vector<pid_t>& Launched() const { return m_children; }

  bool Show(bool show = true) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnTimer();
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
  wxTaskBarIcon* m_tray = nullptr;
  CIconListBox* m_list = nullptr;
  wxImageList* m_images = nullptr;
  wxSize m_chooserSize;
  std::vector<pid_t> m_children;
  CHandlerOptionsDlg* m_options = nullptr;
};
