#pragma once
// The application object of the main program: start-up and shut-down in
// their order, the single instance and the queue of command lines that
// later instances hand over.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/timer.h>

#include "appcore/Preferences.h"
#include "appcore/RecentList.h"
#include "platform/ui/Application.h"
#include "platform/uiframe/CmdTarget.h"
#include "platform/uiframe/DocTemplate.h"
#include "vmbapp/InstanceTempFolders.h"
#include "vmbapp/VmbCommandLineInfo.h"

// Exit codes of the program.
enum VmbExitCode {
  kExitOk = 0,
  kExitFailed = 1,           // start-up failed after its message (or silently, as the rule says)
  kExitNoResources = 2,      // the resource library is missing
  kExitSettingsUnreadable = 3,
  kExitSettingsReadOnly = 4,
  kExitNoTempFolder = 5,
  kExitNoInstanceWindow = 6, // another instance holds the mutex but shows no window
};

class CVmbApp : public platform::ui::UiApp {
 public:
  CVmbApp();
  ~CVmbApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;

  // The program's folder, without a trailing separator.
  std::string GetAppFolder();
  // Copies this instance's temporary folder (with a trailing '/') into the
  // buffer; its length, or 0 when it does not fit with its zero.
  int GetInstanceTempFolder(int size, char* buffer);

  // The exit code of the process (set by start-up and shut-down).
  static int ExitCode();
  // Whether start-up ran at all (wxWidgets could start).
  static bool Started();

  // Runs one handed-over command line.
  BOOL RunQueuedCommandLine(const std::string& text);

  appcore::CPreferences m_prefs;
  appcore::CRecentList m_recentKes;
  appcore::CRecentList m_recentPath;

 private:
  BOOL Fail(int exitCode);
  bool CheckSettingsFolder();
  // The steps of InitInstance: this instance's temporary folders (false
  // after saying why there are none); the command line handed to the
  // running instance (the start ends then); the polite end on a signal.
  bool MakeTempFolders();
  BOOL HandOver(const std::vector<std::string>& args, BOOL stiLaunched);
  void WatchEndSignals();
  BOOL OpenStartFolder(const std::string& path, BOOL fromMonitor);
  void OnAppAbout();
  void RemoveSplash();
  std::vector<std::string> Arguments() const;

  std::deque<std::string> m_commandLineQueue;
  CVmbCommandLineInfo m_cmdInfo;
  HINSTANCE m_hResource = nullptr;
  HWND m_hSplash = nullptr;
  BOOL m_bPrefsLoaded = FALSE;
  BOOL m_bRecentLoaded = FALSE;
  HANDLE m_hInstanceMutex = nullptr;
  BOOL m_bFirstInstance = TRUE;
  BOOL m_bExited = FALSE;
  BOOL m_bMapi = FALSE;
  BOOL m_bVideo = FALSE;
  std::string m_appFolder;
  std::unique_ptr<vmbapp::CInstanceTempFolders> m_temp;
  std::unique_ptr<CSingleDocTemplate> m_template;
  CCmdTarget m_cmdTarget;
  wxFont m_uiFont;
  wxTimer m_signalTimer;
};
