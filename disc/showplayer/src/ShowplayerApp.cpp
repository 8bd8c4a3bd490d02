// The slideshow player program: its resources, settings, the start-up
// switches and the one main window.

#include <wx/app.h>
#include <wx/debug.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "k32Cfg/ProductInfo.h"
#include "k32Comm/SystemInfo.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/Sync.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageHandlers.h"
#include "platform/ui/MessageBox.h"
#include "settings/SettingsStore.h"
#include "showplayer/CommandLine.h"
#include "showplayer/ShowplayerFrame.h"

// Named, not anonymous: wxGetApp() returns the app type.
namespace showplayerapp {

constexpr char kResourceLibrary[] = "SHOWPLAYER_Res";
// Tells other programs that a player runs; a second player still starts.
constexpr char kMarkerName[] = "VIMBRA_KESVIEWER";
// The settings file the disc carries beside the player, and the copy the
// player uses.
constexpr char kDiscSettings[] = "Kavlo.dat/vmb.ini";
constexpr char kPlayerSettings[] = "kesview.ini";

int g_exitCode = 0;

// The settings file that came with the player (on a disc) becomes the
// user's player settings at every start.
void CopyDiscSettings() {
  const std::filesystem::path source = platform::ProgramFolder() / kDiscSettings;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) return;
  char folder[4096];
  if (!k32GetAppDataFolder(folder, sizeof folder, 1, 1)) return;
  const std::filesystem::path target = std::filesystem::path(folder) / kPlayerSettings;
  if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec)) return;
  // A copy from a disc is read-only; the player writes to it.
  std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
}

class CShowplayerApp : public platform::ui::UiApp {
 public:
  BOOL InitInstance() override {
    platform::ui::EnsureImageHandlers();
    // 1. The resource library; without it the program runs on its own texts.
    if (HINSTANCE res = LoadResourceLibrary(kResourceLibrary)) {
      m_hResource = res;
      AfxSetResourceHandle(res);
    }
    // 2. The product key of the settings store.
    PRODUCTINFO info{};
    klcGetInfo(0, KLC_INFO_PRODUCT, &info);
    info.szProductKey[sizeof info.szProductKey - 1] = 0;
    info.szVersionKey[sizeof info.szVersionKey - 1] = 0;
    if (info.szProductKey[0])
      CSettingsStore::SetDefaultProductKey((std::string(info.szProductKey) + "\\" + info.szVersionKey).c_str());
    // 4. The settings file and the video library.
    CopyDiscSettings();
    if (!kVideoInit()) return Fail(1);
    m_video = true;
    // 5. The command line and the main window.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    const showplayer::CommandLine line = showplayer::ParseCommandLine(args);
    auto* frame = new showplayer::CShowplayerFrame();
    SetTopWindow(frame);
    if (line.inWindow) {
      // The screen saver names its window on the command line or in its
      // environment.
      const char* saver = std::getenv("XSCREENSAVER_WINDOW");
      const auto window = line.window ? std::optional<unsigned long>(line.window)
                                      : showplayer::ParseWindowId(saver ? saver : "");
      frame->SetPlayWindow(window.value_or(0));
    }
    // 6. The mode.
    switch (line.mode) {
      case showplayer::kStartPlayHidden:
      case showplayer::kStartPlayShown: {
        if (!frame->OpenPackage(line.package, true)) {
          frame->Destroy();
          return Fail(1);
        }
        const bool playing = frame->Play();
        // Hidden while its show plays; shown when it ends (or never began).
        if (line.mode == showplayer::kStartPlayShown || !playing) frame->Show();
        break;
      }
      case showplayer::kStartOpenDialog:
        frame->Show();
        frame->CallAfter([frame] { frame->OnOpen(); });
        break;
      default: frame->Show(); break;
    }
    // (Raising a window also shows it: a hidden one stays hidden.)
    if (frame->IsShown()) frame->Raise();
    // The marker: opened and closed again when another player holds it.
    if (HANDLE other = OpenMutex(SYNCHRONIZE, FALSE, kMarkerName)) {
      CloseHandle(other);
    } else {
      m_marker = CreateMutex(nullptr, FALSE, kMarkerName);
    }
    return TRUE;
  }

  int ExitInstance() override {
    if (m_video) kVideoExit();
    if (m_hResource) FreeResourceLibrary(m_hResource);
    if (m_marker) {
      ReleaseMutex(m_marker);
      CloseHandle(m_marker);
    }
    return g_exitCode;
  }

 private:
  BOOL Fail(int code) {
    g_exitCode = code;
    return FALSE;
  }

  HINSTANCE m_hResource = nullptr;
  HANDLE m_marker = nullptr;
  bool m_video = false;
};

// A failed check of the toolkit goes to stderr instead of a dialog.
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "Showplayer: %s(%d): %s %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
               cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace showplayerapp

wxIMPLEMENT_APP_NO_MAIN(showplayerapp::CShowplayerApp);

using showplayerapp::g_exitCode;

int main(int argc, char** argv) {
  wxSetAssertHandler(showplayerapp::LogAssert);
  setenv("GDK_GL", "disable", 0);
  // For automated runs: message boxes go to stderr, answered with their
  // default button.
  if (const char* e = std::getenv("VMB_MESSAGEBOX_TO_STDERR"); e && *e == '1') {
    platform::ui::SetMessageBoxSink([](const platform::ui::MessageBoxRequest& r) {
      std::fprintf(stderr, "Showplayer message box: %s\n", r.text.c_str());
      return platform::ui::DescribeMessageBox(r.type).buttons[0];
    });
  }
  const int rc = wxEntry(argc, argv);
  return g_exitCode != 0 ? g_exitCode : rc;
}
