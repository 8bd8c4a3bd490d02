// The memory-card monitor program: one per user, in the tray, offering the
// registered programs when a card with pictures is inserted.

#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "monitor/CHandlerRegistry.h"
#include "monitor/CardProbe.h"
#include "monitor/DesktopEvents.h"
#include "monitorui/CardMonitorDlg.h"
#include "platform/ResourceLibrary.h"
#include "platform/Sync.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

// Named, not anonymous: wxGetApp() returns the app type.
namespace monitorapp {

constexpr char kResourceLibrary[] = "Monitor_Res";
// One monitor per user: a lock in the user's runtime folder.
constexpr char kInstanceMutexName[] = "KAVLO_MEMORYCARD_MONITOR20";

class CMonitorApp : public platform::ui::UiApp {
 public:
  BOOL InitInstance() override {
    // 1. Without its resources the monitor has nothing to show.
    m_resources = LoadResourceLibrary(kResourceLibrary);
    if (!m_resources) {
      std::fprintf(stderr, "monitor: the resource library %s cannot be loaded\n", kResourceLibrary);
      return FALSE;
    }
    AfxSetResourceHandle(m_resources);
    // 2. One monitor: a lock that is held by a monitor whose window answers
    // ends this one; a lock without a window is taken over.
    if (HANDLE other = OpenMutex(SYNCHRONIZE, FALSE, kInstanceMutexName)) {
      if (FindWindow(kMonitorWindowClass, nullptr)) {
        CloseHandle(other);
        return FALSE;
      }
      m_instance = other;
    } else {
      m_instance = CreateMutex(nullptr, FALSE, kInstanceMutexName);
      if (!m_instance) return FALSE;
    }
    m_enable = monitor::ReadEnableSetting();
    // 3. The hidden window and the tray icon; the program lives while the
    // window does.
    auto* dlg = new CCardMonitorDlg(std::make_unique<monitor::CCardProbe>(&monitor::MountedVolumeRoots), true,
                                    monitor::MakeDesktopEvents());
    if (!dlg->Start()) {
      dlg->Destroy();
      return FALSE;
    }
    // Two monitors started at once: the second cannot publish its window.
    if (!platform::ui::PublishWindow(dlg->GetSafeHwnd())) {
      dlg->Destroy();
      return FALSE;
    }
    SetTopWindow(dlg);
    return TRUE;
  }

  int ExitInstance() override {
    if (m_resources) monitor::WriteEnableSetting(m_enable);
    if (m_instance) {
      ReleaseMutex(m_instance);
      CloseHandle(m_instance);
    }
    if (m_resources) FreeResourceLibrary(m_resources);
    return 0;
  }

 private:
  HINSTANCE m_resources = nullptr;
  HANDLE m_instance = nullptr;
  int m_enable = 1;
};

// A failed check of the toolkit goes to stderr instead of a dialog.
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "monitor: %s(%d): %s %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
               cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace monitorapp

wxIMPLEMENT_APP_NO_MAIN(monitorapp::CMonitorApp);

int main(int argc, char** argv) {
  wxSetAssertHandler(monitorapp::LogAssert);
  return wxEntry(argc, argv);
}
