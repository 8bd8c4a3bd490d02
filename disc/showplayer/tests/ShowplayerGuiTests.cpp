// The player's window: a package played full screen to its end, back to the
// form; the form's settings; printing the pictures 1, 2, 4 and 6 to a page
// to a PDF printer of the test's own; the program's start with a package
// it cannot read.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "pcdisc/DiscLayout.h"
#include "pcdisc/PCDiscSource.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "platform/ui/Application.h"
#include "print/PageSetup.h"
#include "settings/SettingsStore.h"
#include "showplayer/ShowplayerFrame.h"
#include "testing/BusyMachine.h"
#include "testing/PrivateCups.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace {

using namespace std::chrono_literals;
using showplayer::CShowplayerFrame;

// The show's full-screen window, once it shows.
wxFrame* PlayerWindow(wxWindow* besides) {
  for (wxWindow* w : wxTopLevelWindows)
    if (w != besides && w->IsShown() && !wxPendingDelete.Member(w) && w->GetLabel() == "Slideshow")
      return dynamic_cast<wxFrame*>(w);
  return nullptr;
}

class ShowplayerTest : public vmbuitest::ResourceUiTest {
 protected:
  ShowplayerTest() : ResourceUiTest("SHOWPLAYER_Res") {}

  // A package of `count` pictures, `seconds` each, without transitions;
  // `firstSeconds` > 0 gives the first picture a time of its own.
  std::string MakePackage(int count, int width = 120, int height = 80, int seconds = 1, int firstSeconds = 0) {
    const auto dir = vmbtest::MakeScratchDir("show");
    CSliderArray slides;
    for (int i = 0; i < count; ++i) {
      const auto file = vmbtest::WritePicture(dir / ("slide " + std::to_string(i) + ".png"),
                                              vmbtest::MakeGradient(width, height, 3, i), vmbtest::PictureFormat::Png);
      CSliderItem item;
      item.m_nKind = SLIDE_KIND_PICTURE;
      if (i == 0 && firstSeconds > 0) item.m_nDuration = firstSeconds;
      std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", file.c_str());
      slides.fnAdd(item);
    }
    CSliderData settings;
    settings.m_nInterval = seconds;
    settings.m_nTransition = SS_TRANSITION_NONE;
    CSSAudioSectionArray sections;
    const std::string path = (dir / "My Show.kes").string();
    EXPECT_TRUE(vmbSaveSlideFile(path.c_str(), &slides, &settings, &sections));
    return path;
  }
};

TEST_F(ShowplayerTest, PlaysFullScreenToTheEndAndComesBackToTheForm) {
  // The first slide stays until the test has shot it and steps on with the
  // arrow key (a grab takes seconds on a loaded machine, longer than a
  // short slide shows); the two after it run out by themselves and end the
  // show.
  const std::string package = MakePackage(3, 120, 80, 1, 3600);
  auto* frame = new CShowplayerFrame();
  ASSERT_TRUE(frame->OpenPackage(package, true));
  EXPECT_EQ(frame->GetTitle().utf8_string(), "Slideshow Player - My Show.kes");
  EXPECT_TRUE(vmbuitest::FindChildById(frame->Form(), showplayer::kPlayButton)->IsEnabled());
  EXPECT_TRUE(vmbuitest::FindChildById(frame->Form(), showplayer::kPrintButton)->IsEnabled());
  ASSERT_TRUE(frame->Play());  // as "-s" starts it: the form stays hidden
  EXPECT_TRUE(frame->IsPlaying());
  EXPECT_FALSE(frame->IsShown());
  // The show's window covers the screen.
  wxFrame* player = nullptr;
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return (player = PlayerWindow(frame)) != nullptr; }, "the player shows"));
  EXPECT_TRUE(player->IsFullScreen());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(player, "showplayer-playing").empty());
  EXPECT_TRUE(frame->IsPlaying());
  EXPECT_FALSE(frame->IsShown());
  wxKeyEvent next(wxEVT_CHAR_HOOK);
  next.m_keyCode = WXK_RIGHT;
  next.SetEventObject(player);
  player->GetEventHandler()->ProcessEvent(next);
  ASSERT_TRUE(platform::ui::RunModalLoop([frame] { return !frame->IsPlaying(); }, 90000)) << "the show never ended";
  EXPECT_TRUE(frame->IsShown());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "showplayer-form").empty());
  frame->Destroy();
}

TEST_F(ShowplayerTest, TheFormKeepsItsSettingsAndAFailedOpenChangesNothing) {
  CSettingsStore store;
  store.WriteInt("Print Setting", "Number per Page", 4);
  store.WriteInt("Print Setting", "Print Size", 1);
  store.WriteInt("Print Setting", "Photo Size", 9);
  auto* frame = new CShowplayerFrame();
  auto* list = vmbuitest::FindControl<wxChoice>(frame->Form(), showplayer::kPhotoSizeList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 15u);
  EXPECT_EQ(list->GetSelection(), 9);
  EXPECT_TRUE(list->IsEnabled());
  EXPECT_FALSE(vmbuitest::FindChildById(frame->Form(), showplayer::kPlayButton)->IsEnabled());
  auto* perPage = vmbuitest::FindControl<wxTextCtrl>(frame->Form(), showplayer::kPerPage);
  EXPECT_EQ(perPage->GetValue(), "4");
  frame->StepPerPageBy(-1);
  EXPECT_EQ(perPage->GetValue(), "6");
  vmbuitest::FindControl<wxRadioButton>(frame->Form(), showplayer::kFitted)->SetValue(true);
  frame->SaveSettings();
  EXPECT_EQ(store.GetInt("Print Setting", "Number per Page", 0), 6);
  EXPECT_EQ(store.GetInt("Print Setting", "Print Size", -1), 0);

  // A package that cannot be read: told, and the one loaded stays.
  const std::string package = MakePackage(1);
  ASSERT_TRUE(frame->OpenPackage(package, false));
  const wxString title = frame->GetTitle();
  const auto broken = vmbtest::MakeScratchDir("broken") / "broken.kes";
  vmbtest::WriteFile(broken, "VMBSLIDE but not a package");
  vmbuitest::MessageBoxRecorder boxes;
  EXPECT_FALSE(frame->OpenPackage(broken.string(), true));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("broken.kes"), std::string::npos) << boxes.Texts()[0];
  EXPECT_EQ(frame->GetTitle(), title);
  EXPECT_EQ(frame->Document().PackagePath(), package);
  frame->Destroy();
}

TEST_F(ShowplayerTest, PrintsOneTwoFourAndSixToAPage) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Photos", "A4")) << cups.Problem();
  // A header on the player's own page setup, not the browser's.
  PAGESETUP setup;
  setup.left = setup.right = setup.top = setup.bottom = 0.5;
  setup.enableHeader = TRUE;
  setup.header = "Slides";
  WritePageSetup(setup, "PageSetup");
  const std::string package = MakePackage(7, 300, 200);
  auto* frame = new CShowplayerFrame();
  ASSERT_TRUE(frame->OpenPackage(package, false));
  struct Case {
    int perPage;
    int pages;
  };
  for (const Case c : {Case{1, 7}, Case{2, 4}, Case{4, 2}, Case{6, 2}}) {
    vmbuitest::FindControl<wxTextCtrl>(frame->Form(), showplayer::kPerPage)->ChangeValue(std::to_string(c.perPage));
    vmbuitest::MessageBoxRecorder boxes;
    ASSERT_TRUE(frame->Print()) << c.perPage;
    EXPECT_EQ(boxes.Count(), 0u);
    const auto pdf = cups.TakeOutput("Photos");
    ASSERT_FALSE(pdf.empty()) << cups.Problem();
    vmbtest::PdfInfo info;
    ASSERT_TRUE(vmbtest::ReadPdfInfo(pdf, info));
    EXPECT_EQ(info.pages, c.pages) << c.perPage;
    // The first page: a picture in each cell (sampled at the cells' middles).
    vmbtest::PdfPageImage page;
    ASSERT_TRUE(vmbtest::RenderPdfPage(pdf, 1, 20, page));
    const int rows = c.perPage == 1 ? 1 : c.perPage == 6 ? 3 : 2;
    const int cols = c.perPage >= 4 ? 2 : 1;
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k) {
        const double x = 0.5 + (k + 0.5 - cols / 2.0) * 0.85 / cols;
        const double y = 0.52 + (r + 0.5 - rows / 2.0) * 0.85 / rows;
        EXPECT_FALSE(page.IsWhiteAt(x, y)) << c.perPage << " a page, cell " << r << "," << k;
      }
    // The last page of 2 a page holds one picture, in its upper cell.
    if (c.perPage == 2) {
      ASSERT_TRUE(vmbtest::RenderPdfPage(pdf, info.pages, 20, page));
      EXPECT_FALSE(page.IsWhiteAt(0.5, 0.3));
      EXPECT_TRUE(page.IsWhiteAt(0.5, 0.75));
    }
  }
  frame->Destroy();
}

TEST_F(ShowplayerTest, TheProgramTellsOfAPackageItCannotReadAndEnds) {
  const auto broken = vmbtest::MakeScratchDir("broken") / "not a show.kes";
  vmbtest::WriteFile(broken, "nothing");
  ::setenv("VMB_MESSAGEBOX_TO_STDERR", "1", 1);
  const auto result = vmbuitest::RunProgramPumping(
      "/bin/sh", {"-c", "exec \"$0\" -s \"$1\" 2>&1", SHOWPLAYER_PROGRAM, broken.string()}, 60s);
  ::unsetenv("VMB_MESSAGEBOX_TO_STDERR");
  ASSERT_TRUE(result.finished);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.output.find("not a show.kes\" cannot be read"), std::string::npos) << result.output;
}

// The player of a running disc, found by its program file (the launcher
// does not wait for it); 0 when none runs.
pid_t PlayerOf(const std::filesystem::path& program) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe == program) return static_cast<pid_t>(std::stol(entry.path().filename().string()));
  }
  return 0;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Waits until the screen shows what `wanted` looks for, and keeps that
// screenshot under `name`.
bool LookAtScreen(const std::function<bool(const wxImage&, int w, int h)>& wanted, const char* name) {
  // A working name of its own: other cases, and other runs of the program
  // sharing the folder, look at their screens at once.
  const auto shot =
      vmbuitest::ScreenshotDir() / ("looking-" + std::to_string(::getpid()) + "-" + name);
  // A sanitized player on a busy machine takes its time to start.
  for (int i = 0; i < 300; ++i) {
    wxImage screen;
    if (vmbuitest::SaveRootWindow(shot) && screen.LoadFile(shot.string()) && screen.IsOk() &&
        wanted(screen, screen.GetWidth(), screen.GetHeight())) {
      std::filesystem::rename(shot, vmbuitest::ScreenshotDir() / name);
      return true;
    }
    wxMilliSleep(100);
  }
  return false;
}

int Brightness(const wxImage& s, int x, int y) { return s.GetRed(x, y) + s.GetGreen(x, y) + s.GetBlue(x, y); }

// A slide, not the form, fills the screen.
bool SlideFillsTheScreen(const wxImage& s, int w, int h) {
  return Brightness(s, w / 4, h / 4) > 60 && Brightness(s, w / 2, h / 2) > 60 && Brightness(s, w / 2, h / 2) < 600;
}

// Presses `key` (an xdotool key name) in the other program's full-screen
// show, found by its title.
bool PressInShow(const char* key) {
  std::string window;
  for (const auto until = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
       window.empty() && std::chrono::steady_clock::now() < until;) {
    if (FILE* p = popen("xdotool search --name '^Slideshow$' 2>/dev/null", "r")) {
      char line[64] = {};
      if (fgets(line, sizeof line, p)) window = line;
      pclose(p);
    }
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    if (window.empty()) wxMilliSleep(50);
  }
  return !window.empty() &&
         Shell("xdotool windowfocus --sync " + window + " key " + key + " >/dev/null 2>&1") == 0;
}

void EndPlayer(const std::filesystem::path& player, pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100 && PlayerOf(player); ++i) wxMilliSleep(50);
  if (PlayerOf(player)) ::kill(pid, SIGKILL);
}

// A PC disc of a package: its files in a data image (xorriso), read back out
// of the image into a folder with blanks in its path as a mounted disc would
// be, and its autorun file started there: the launcher starts the player on
// the disc, which plays the show full screen and then shows its form.
TEST_F(ShowplayerTest, APCDiscImagePlaysItsShowFromItsAutorunFile) {
  if (Shell("command -v xorriso >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed (scripts/install-deps)";
  ASSERT_EQ(Shell("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is needed (scripts/packages.txt)";
  // The first slide stays until the test has seen it and steps on with the
  // arrow key; the two after it run out by themselves.
  const std::string package = MakePackage(3, 640, 480, 1, 3600);
  pcdisc::CPCDiscSource source(std::filesystem::path(SHOWPLAYER_PROGRAM).parent_path());
  ASSERT_TRUE(source.Build(package)) << source.Error();
  const auto work = vmbtest::MakeScratchDir("pc disc");
  const auto stage = work / "stage";
  for (const pcdisc::DiscFile& file : source.Files(true)) {
    const auto target = stage / file.discPath;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(file.source, target);
  }
  const auto image = work / "disc.iso";
  ASSERT_EQ(Shell("xorriso -as mkisofs -quiet -R -J -V SLIDESHOW -o " + Quoted(image) + " " + Quoted(stage) +
                  " >/dev/null 2>&1"), 0);
  const auto mount = work / "media" / "My Slideshow Disc";
  std::filesystem::create_directories(mount.parent_path());
  ASSERT_EQ(Shell("xorriso -osirrox on -indev " + Quoted(image) + " -extract / " + Quoted(mount) + " >/dev/null 2>&1"),
            0);
  ASSERT_TRUE(std::filesystem::exists(mount / "Media" / "AutoSlideShow.kes"));
  const auto player = mount / pcdisc::kRuntimeFolder / pcdisc::kPlayerName;

  // What a file manager does with a disc's autorun file.
  const std::vector<std::string> autorun{(mount / pcdisc::kAutorunScript).string()};
  HANDLE launcher = platform::SpawnProcess(autorun, "/");
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(WaitForSingleObject(launcher, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  CloseHandle(launcher);
  pid_t pid = 0;
  for (const auto until = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
       !(pid = PlayerOf(player)) && std::chrono::steady_clock::now() < until;)
    wxMilliSleep(50);
  ASSERT_NE(pid, 0) << "the disc's player did not start";
  // The show covers the screen: a slide, not the form, at its middle.
  EXPECT_TRUE(LookAtScreen(SlideFillsTheScreen, "showplayer-disc-playing.png")) << "no slide filled the screen";
  // The player's marker tells other programs that a player runs.
  HANDLE marker = OpenMutex(SYNCHRONIZE, FALSE, "VIMBRA_KESVIEWER");
  EXPECT_NE(marker, nullptr);
  if (marker) CloseHandle(marker);
  EXPECT_TRUE(PressInShow("Right")) << "the show's window was not found";
  // At the end of the show the form comes up (light at the middle, the
  // dark desktop around it); the player stays until it is closed.
  EXPECT_TRUE(LookAtScreen([](const wxImage& s, int w, int h) {
    return Brightness(s, w / 2, h / 2) >= 600 && Brightness(s, w / 10, h / 10) < 30;
  }, "showplayer-disc-ended.png")) << "the form did not come back";
  EXPECT_EQ(PlayerOf(player), pid);
  EndPlayer(player, pid);
}

// A computer with the desktop's libraries and none of the program's or the
// toolkit's: the disc's launcher started in a root that holds the system
// (its libraries, /etc, /usr/share) without the toolkit, and the disc, but
// not the program's folder, still plays the show.
TEST_F(ShowplayerTest, APCDiscPlaysWhereTheProgramIsNotInstalled) {
  if (Shell("command -v bwrap >/dev/null 2>&1") != 0) GTEST_SKIP() << "bwrap is not installed (scripts/install-deps)";
  // Slides that outlast the test: it ends the player once it has seen one.
  const std::string package = MakePackage(3, 640, 480, 3600);
  pcdisc::CPCDiscSource source(std::filesystem::path(SHOWPLAYER_PROGRAM).parent_path());
  ASSERT_TRUE(source.Build(package)) << source.Error();
  const auto mount = vmbtest::MakeScratchDir("clean root") / "My Slideshow Disc";
  for (const pcdisc::DiscFile& file : source.Files(true)) {
    const auto target = mount / file.discPath;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(file.source, target);
  }
  std::vector<std::string> argv{"bwrap", "--dev", "/dev", "--proc", "/proc", "--ro-bind", "/usr", "/usr",
                                "--ro-bind", "/etc", "/etc", "--bind", "/tmp", "/tmp"};
  // The root folders a merged /usr links into it.
  for (const char* link : {"/bin", "/sbin", "/lib", "/lib64", "/lib32", "/libx32"}) {
    std::error_code ec;
    if (std::filesystem::is_symlink(link, ec))
      argv.insert(argv.end(), {"--symlink", std::filesystem::read_symlink(link, ec).string(), link});
    else if (std::filesystem::is_directory(link, ec))
      argv.insert(argv.end(), {"--ro-bind", link, link});
  }
  auto bind = [&](const std::filesystem::path& from, const std::filesystem::path& to, bool writable) {
    argv.insert(argv.end(), {writable ? "--bind" : "--ro-bind", from.string(), to.string()});
  };
  // The test's own world (home, temporary folder) and the display's key.
  const char* xauthority = std::getenv("XAUTHORITY");
  for (const auto& folder : {std::filesystem::path(std::getenv("HOME")).parent_path(),
                             xauthority ? std::filesystem::path(xauthority).parent_path() : std::filesystem::path()})
    if (!folder.empty() && folder.string().rfind("/tmp/", 0) != 0) bind(folder, folder, true);
  bind(mount, mount, false);
  // The program's folder is out of reach, and so is the toolkit, which a
  // desktop does not bring: the system's files of it read as empty.
  ASSERT_EQ(std::string(SHOWPLAYER_PROGRAM).rfind("/usr/", 0), std::string::npos);
  std::set<std::filesystem::path> toolkitFolders;
  for (const auto& file : source.Files(false))
    if (file.source.filename().string().rfind("libwx_", 0) == 0)
      toolkitFolders.insert(std::filesystem::canonical(file.source).parent_path());
  int hidden = 0;
  for (const auto& folder : toolkitFolders)
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind("libwx_", 0) == 0 && e.is_regular_file() && !e.is_symlink()) {
        bind("/dev/null", e.path(), false);
        ++hidden;
      }
  ASSERT_GE(hidden, 2);
  argv.insert(argv.end(), {"--chdir", mount.string(), (mount / pcdisc::kLauncherName).string()});
  // What the launcher and the player write to their error stream.
  const auto errors = mount.parent_path() / "stderr.txt";
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.string()});
  const auto player = mount / pcdisc::kRuntimeFolder / pcdisc::kPlayerName;
  HANDLE launcher = platform::SpawnProcess(argv, "/");
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(WaitForSingleObject(launcher, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(launcher, &code);
  CloseHandle(launcher);
  ASSERT_EQ(code, 0u);
  pid_t pid = 0;
  for (const auto until = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
       !(pid = PlayerOf(player)) && std::chrono::steady_clock::now() < until;)
    wxMilliSleep(50);
  ASSERT_NE(pid, 0) << "the disc's player did not start";
  EXPECT_TRUE(LookAtScreen(SlideFillsTheScreen, "showplayer-clean-root-playing.png"))
      << "no slide filled the screen";
  EndPlayer(player, pid);
  // The toolkit found its picture loaders on the computer: no theme icon or
  // loader warnings.
  std::ifstream in(errors);
  std::string line, warnings;
  while (std::getline(in, line)) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("pixbuf") != std::string::npos || lower.find("icon") != std::string::npos)
      warnings += line + "\n";
  }
  EXPECT_TRUE(warnings.empty()) << warnings;
}

}  // namespace
