// The real program under the test's display: start-up, the main window, a
// second start that hands its file over (the task wizard stepping aside for
// the picture), a start in another login session
// that gets its own window, the layout kept between runs, the program as
// installed into a staging folder, and
// the start-up failures with their messages and exit codes, and a prompt
// end on SIGTERM while a reader is stuck inside a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>


#include "appcore/RecentList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

// Last: X11's macros (None, Status) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kWindowClass[] = "NIVRAL_VMB_CLASS";

struct Child {
  pid_t pid = -1;
  fs::path errFile;
};

Child Start(const std::vector<std::string>& args, const fs::path& program = VMB_PROGRAM,
            const std::vector<std::string>& extraEnv = {}) {
  static int n = 0;
  Child c;
  c.errFile = vmbtest::TempDir() / ("vmb-stderr-" + std::to_string(++n) + ".txt");
  std::vector<std::string> argStore = {program.string()};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = {"VMB_MESSAGEBOX_TO_STDERR=1", "ASAN_OPTIONS=detect_leaks=0"};
  envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
  // An extra value replaces the inherited one (a shell would take the last).
  auto replaced = [&](const char* entry) {
    const std::string_view e(entry);
    for (const std::string& x : envStore) {
      const size_t eq = x.find('=');
      if (eq != std::string::npos && e.substr(0, eq + 1) == std::string_view(x).substr(0, eq + 1)) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, c.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&c.pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// The exit code, or -1 when the program did not end in time (it is killed).
int Wait(Child& c, std::chrono::milliseconds limit = vmbuitest::kBusyMachineLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    vmbuitest::PumpPending();
    std::this_thread::sleep_for(20ms);
  }
  ::kill(c.pid, SIGKILL);
  ::waitpid(c.pid, &status, 0);
  return -1;
}

bool WaitForMainWindow(std::chrono::milliseconds limit = vmbuitest::kBusyMachineLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    HWND h = FindWindow(kWindowClass, nullptr);
    if (h && IsWindowVisible(h)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The project's sample folder, made by its own tool.
fs::path MakeFolder() {
  const fs::path root = vmbtest::MakeScratchDir("VMB Samples");
  Child maker = Start({root.string()}, VMB_MAKE_SAMPLES);
  EXPECT_EQ(Wait(maker), 0) << vmbtest::ReadFile(maker.errFile);
  return root;
}

// The whole screen as the program left it: the kept artefact for a person
// to look at.
fs::path ScreenShot(const std::string& name) {
  std::this_thread::sleep_for(1500ms);  // let the other program paint
  std::error_code ec;
  fs::create_directories(vmbuitest::ScreenshotDir(), ec);
  const fs::path path = vmbuitest::ScreenshotDir() / (name + ".png");
  return vmbuitest::SaveRootWindow(path) ? path : fs::path();
}

class VmbProgram : public vmbuitest::UiTest {};

}  // namespace

TEST_F(VmbProgram, StartsHandsOverKeepsTheLayoutAndRestoresIt) {
  const fs::path folder = MakeFolder();
  Child first = Start({"/n", folder.string()});
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(first.errFile);
  EXPECT_FALSE(ScreenShot("vmb_main_window").empty());

  // A second start hands its file over and ends at once.
  const fs::path picture = folder / "Holiday" / "DSC_0100.jpg";
  Child second = Start({picture.string()});
  EXPECT_EQ(Wait(second), 0) << vmbtest::ReadFile(second.errFile);
  std::this_thread::sleep_for(1s);  // the first instance runs the line when idle
  EXPECT_FALSE(ScreenShot("vmb_after_hand_over").empty());

  ::kill(first.pid, SIGTERM);
  ASSERT_EQ(Wait(first), 0) << vmbtest::ReadFile(first.errFile);

  // The first instance took the file: it browsed to its folder, which heads
  // the recent paths; the layout was written at close.
  appcore::CRecentList recent;
  recent.SetShownCount(appcore::CRecentList::kSize);
  recent.Load("Recent Path");
  EXPECT_EQ(recent[0], (folder / "Holiday").string() + "/");
  CSettingsStore store;
  EXPECT_FALSE(store.GetString("Layout", "FrameRect").empty());
  EXPECT_EQ(store.GetInt("Layout", "ToolState", -1), 4095);

  // A layout saved off the screen and without its preview comes back on the
  // screen, with the preview still hidden.
  store.WriteString("Layout", "FrameRect", "-50,10,700,500");
  store.WriteInt("Layout", "Maximized", 0);
  store.WriteInt("Layout", "ShowPreview", 0);
  store.WriteInt("Layout", "ToolState", 4095 & ~2);
  Child again = Start({"/n", folder.string()});
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(again.errFile);
  EXPECT_FALSE(ScreenShot("vmb_restored_layout").empty());
  ::kill(again.pid, SIGTERM);
  ASSERT_EQ(Wait(again), 0) << vmbtest::ReadFile(again.errFile);
  const std::string rect = store.GetString("Layout", "FrameRect");
  EXPECT_NE(rect.rfind("-50,", 0), 0u) << rect;
  EXPECT_EQ(store.GetInt("Layout", "ShowPreview", -1), 0);
  EXPECT_EQ(store.GetInt("Layout", "ToolState", -1), 4095 & ~2);
  // The instance folders of both runs are gone.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(vmbtest::TempDir(), ec)) {
    if (e.path().filename().string().rfind("vmb-", 0) == 0 && fs::exists(e.path() / "KAVLO_VMB")) {
      for (const auto& f : fs::directory_iterator(e.path() / "KAVLO_VMB"))
        EXPECT_EQ(f.path().extension(), ".lock") << f.path();
    }
  }
}

// Two login sessions of one user, each on its own display with its own home
// (and, as the desktop's session manager gives them, one runtime folder):
// a start in the second session opens its own window there instead of
// handing its folder to the first session's window; a further start in the
// second session hands over to the second session's window.
TEST_F(VmbProgram, EachSessionGetsItsOwnProgram) {
  const fs::path folder = MakeFolder();
  Child first = Start({"/n", folder.string()});
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(first.errFile);

  // The other session: a display of its own (with this test's cookie), a
  // home and settings of its own.
  const fs::path other = vmbtest::MakeScratchDir("other session");
  std::vector<std::string> env;
  for (const char* name : {"config", "data", "cache", "state"}) fs::create_directories(other / name);
  fs::create_directories(other / "home");
  env = {"HOME=" + (other / "home").string(),         "XDG_CONFIG_HOME=" + (other / "config").string(),
         "XDG_DATA_HOME=" + (other / "data").string(), "XDG_CACHE_HOME=" + (other / "cache").string(),
         "XDG_STATE_HOME=" + (other / "state").string()};
  env.push_back("VMB_TEST_STACKS_AFTER=");
  // The display's number and cookie, and on Wayland the compositor's
  // socket, as the other session's programs find them.
  const fs::path displayFile = other / "display";
  const fs::path theirs = folder / "Holiday";
  const std::string script =
      "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"${WAYLAND_DISPLAY:-}\" > \"$1.new\"; "
      "mv \"$1.new\" \"$1\"; shift; exec \"$@\"";
  Child second = Start({"/bin/sh", "-c", script, "sh", displayFile.string(), VMB_PROGRAM, "/n", theirs.string()},
                       WITH_OWN_DISPLAY, env);
  ASSERT_GT(second.pid, 0);
  std::string display, authority, wayland;
  const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  while (display.empty() && std::chrono::steady_clock::now() < end) {
    std::istringstream text(vmbtest::ReadFile(displayFile));
    std::string lines[3];
    int count = 0;
    while (count < 3 && std::getline(text, lines[count])) ++count;
    if (count == 3) {
      display = lines[0];
      authority = lines[1];
      wayland = lines[2];
    }
    if (display.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(display.empty()) << vmbtest::ReadFile(second.errFile);
  env.push_back("DISPLAY=" + display);
  env.push_back("XAUTHORITY=" + authority);
  if (!wayland.empty()) env.push_back("WAYLAND_DISPLAY=" + wayland);

  // Seen from the other session's display, a main window shows there, and
  // the program of that session is still running.
  const char* ownDisplay = std::getenv("DISPLAY");
  const std::string own = ownDisplay ? ownDisplay : "";
  const char* ownWayland = std::getenv("WAYLAND_DISPLAY");
  const std::string ownSocket = ownWayland ? ownWayland : "";
  ::setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  const bool shown = WaitForMainWindow();
  ::setenv("DISPLAY", own.c_str(), 1);
  if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", ownSocket.c_str(), 1);
  EXPECT_TRUE(shown) << vmbtest::ReadFile(second.errFile);
  EXPECT_EQ(::waitpid(second.pid, nullptr, WNOHANG), 0) << "the second session's program ended (handed over?)\n"
                                                        << vmbtest::ReadFile(second.errFile);
  {
    std::this_thread::sleep_for(1500ms);  // let it paint
    std::error_code ec;
    fs::create_directories(vmbuitest::ScreenshotDir(), ec);
    Child shot = Start({"-window", "root", (vmbuitest::ScreenshotDir() / "vmb_second_session.png").string()},
                       "/usr/bin/import", env);
    EXPECT_EQ(Wait(shot), 0) << vmbtest::ReadFile(shot.errFile);
  }
  EXPECT_FALSE(ScreenShot("vmb_first_session").empty());

  // A further start in the other session hands over there and ends.
  if (shown) {
    Child third = Start({(folder / "Holiday" / "DSC_0100.jpg").string()}, VMB_PROGRAM, env);
    EXPECT_EQ(Wait(third), 0) << vmbtest::ReadFile(third.errFile);
    EXPECT_EQ(::waitpid(second.pid, nullptr, WNOHANG), 0) << vmbtest::ReadFile(second.errFile);
  }
  ::kill(second.pid, SIGTERM);
  Wait(second);

  // The first session's program never took the other session's folder.
  ::kill(first.pid, SIGTERM);
  ASSERT_EQ(Wait(first), 0) << vmbtest::ReadFile(first.errFile);
  appcore::CRecentList recent;
  recent.SetShownCount(appcore::CRecentList::kSize);
  recent.Load("Recent Path");
  for (int i = 0; i < appcore::CRecentList::kSize; ++i) EXPECT_NE(recent[i], theirs.string() + "/") << i;
}

// The program keeps the scanner button's script for scanbd. A press of the
// button runs it as scanbd does, outside the session: the running program
// takes the scan over and scans a page from that scanner (SANE's test
// device) into the folder it shows.
TEST_F(VmbProgram, AScannerButtonPressScansIntoTheRunningProgram) {
  const fs::path sane = vmbtest::MakeScratchDir("sane");
  vmbtest::WriteFile(sane / "dll.conf", "test\n");
  const fs::path folder = vmbtest::MakeScratchDir("scans");
  Child first = Start({"/n", folder.string()}, VMB_PROGRAM, {"SANE_CONFIG_DIR=" + sane.string()});
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(first.errFile);
  const fs::path script = vmbtest::ConfigDir() / "vmb" / "scan-button" / "scan-button.sh";
  ASSERT_TRUE(fs::is_regular_file(script));
  EXPECT_NE(vmbtest::ReadFile(script).find("program='" + fs::canonical(VMB_PROGRAM).string() + "'"), std::string::npos);

  Child press = Start({"-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/nonexistent", "SANE_CONFIG_DIR=" + sane.string(),
                       "ASAN_OPTIONS=detect_leaks=0", "VMB_MESSAGEBOX_TO_STDERR=1", "SCANBD_DEVICE=test:0",
                       "SCANBD_ACTION=scan", script.string()},
                      "/usr/bin/env");
  EXPECT_EQ(Wait(press), 0) << vmbtest::ReadFile(press.errFile);
  auto scanned = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().filename().string().ends_with("0000.JPG")) return true;
    return false;
  };
  const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  while (!scanned() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(scanned()) << vmbtest::ReadFile(first.errFile);
  EXPECT_FALSE(ScreenShot("vmb_after_scanner_button").empty());
  ::kill(first.pid, SIGTERM);
  ASSERT_EQ(Wait(first), 0) << vmbtest::ReadFile(first.errFile);
}

// A start on a folder of pictures gives the toolkit nothing to complain of:
// menu items and windows carry numbers it accepts, no widget is laid out in
// less room than it needs, nothing asks a window not shown yet where it is.
// On a clean profile the program prints nothing at all.
TEST_F(VmbProgram, StartsWithoutComplaintsOfTheToolkit) {
  const fs::path folder = MakeFolder();
  Child c = Start({"/n", folder.string()});
  ASSERT_GT(c.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(c.errFile);
  std::this_thread::sleep_for(2s);  // laid out and painted, thumbnails on their way
  ::kill(c.pid, SIGTERM);
  ASSERT_EQ(Wait(c), 0) << vmbtest::ReadFile(c.errFile);
  const std::string err = vmbtest::ReadFile(c.errFile);
  EXPECT_EQ(err, "") << "printed at start:\n" << err;
}

// The last paint report of the program's list (VMB_PAINT_REPORT=1 writes
// "vmb-paint: items N thumbnails T" to its error stream at each paint that
// shows more of either), waited for until its cells, at least `fewest`,
// all show their thumbnails; the last report seen when they never do.
struct PaintReport {
  int items = 0;
  int thumbnails = 0;
};
PaintReport WaitForFullScreen(const Child& c, int fewest) {
  const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  PaintReport last;
  while (std::chrono::steady_clock::now() < end) {
    std::istringstream err(vmbtest::ReadFile(c.errFile));
    for (std::string line; std::getline(err, line);) {
      PaintReport r;
      if (std::sscanf(line.c_str(), "vmb-paint: items %d thumbnails %d", &r.items, &r.thumbnails) == 2) last = r;
    }
    if (last.items >= fewest && last.thumbnails == last.items) break;
    std::this_thread::sleep_for(50ms);
  }
  return last;
}

// Waits until the program's album has its list of folders (made by the
// first start's fill of the album); false when it never comes.
bool WaitForAlbum() {
  const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  const fs::path root = vmbtest::ConfigDir().parent_path();
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), stop; !ec && it != stop; it.increment(ec))
      if (it->path().extension() == ".dirs") return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Gives the top-level window of process `pid` on this test's display (no
// window manager: the X server does as asked) a new size; false when it has
// none mapped.
bool ResizeProgramWindow(pid_t pid, int width, int height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  bool done = false;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !done; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data && items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        XMoveResizeWindow(d, children[i], 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        done = true;
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return done;
}

// The top-level windows of process `pid` that show on this test's display
// (no window manager: the program's own windows): for each, whether it
// stands over another of the program's (a dialog or the task wizard) and
// its title.
struct ProgramWindow {
  bool over = false;
  std::string title;
};
std::vector<ProgramWindow> ProgramWindows(pid_t pid) {
  std::vector<ProgramWindow> shown;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return shown;
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable ||
          attributes.override_redirect)
        continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      const bool ours = XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                           &after, &data) == Success &&
                        data && items == 1 && format == 32 &&
                        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      if (data) XFree(data);
      if (!ours) continue;
      ProgramWindow w;
      ::Window owner = 0;
      w.over = XGetTransientForHint(d, children[i], &owner) && owner != 0;
      data = nullptr;
      if (XGetWindowProperty(d, children[i], nameAtom, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
              Success &&
          data)
        w.title.assign(reinterpret_cast<const char*>(data), items);
      if (data) XFree(data);
      shown.push_back(w);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return shown;
}

// The task wizard opens over the main window at start; a picture handed
// over by a second start opens in the viewer, and the wizard steps aside
// instead of covering it.
TEST_F(VmbProgram, APictureHandedOverIsNotCoveredByTheTaskWizard) {
  if (platform::ui::OnWayland()) GTEST_SKIP() << "the test reads the program's windows from the X server";
  const fs::path folder = vmbtest::MakeScratchDir("wizard");
  const fs::path picture = vmbtest::WritePicture(folder / "photo.jpg", vmbtest::MakeGradient(320, 240, 3, 0),
                                                 vmbtest::PictureFormat::Jpeg);
  CSettingsStore().WriteInt("Preference\\General\\General", "LaunchEasyWizard", 1);
  Child first = Start({"/n", folder.string()});
  ASSERT_GT(first.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(first.errFile);
  auto wizardShown = [&] {
    for (const ProgramWindow& w : ProgramWindows(first.pid))
      if (w.over) return true;
    return false;
  };
  auto until = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    return done();
  };
  EXPECT_TRUE(until(wizardShown)) << "no task wizard at start\n" << vmbtest::ReadFile(first.errFile);

  Child second = Start({picture.string()});
  EXPECT_EQ(Wait(second), 0) << vmbtest::ReadFile(second.errFile);
  // The main window names the picture once the viewer shows it.
  auto viewerShown = [&] {
    for (const ProgramWindow& w : ProgramWindows(first.pid))
      if (!w.over && w.title.find(picture.string()) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(until(viewerShown)) << "the handed-over picture not in the viewer\n" << vmbtest::ReadFile(first.errFile);
  EXPECT_TRUE(until([&] { return !wizardShown(); })) << "the task wizard still covers the viewer";
  EXPECT_FALSE(ScreenShot("vmb_hand_over_over_the_wizard").empty());
  ::kill(first.pid, SIGTERM);
  ASSERT_EQ(Wait(first), 0) << vmbtest::ReadFile(first.errFile);
}

// A start over the thumbnail cache that an earlier start filled shows every
// cell of its list with its thumbnail, read back from the cache, also the
// cells that the list shows only once its window grows after the folder's
// first pass (as a window manager maximises a window after its first
// layout): the loader's pass reads back only what the list showed when it
// looked, and the cells that came after must not wait for a pass that
// nothing starts. The first start makes the thumbnails; the second is the
// warm one.
TEST_F(VmbProgram, AWarmStartShowsEveryVisibleThumbnail) {
  const fs::path folder = vmbtest::MakeScratchDir("warm start");
  constexpr int kPictures = 400;
  for (int i = 0; i < kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo%03d.jpg", i);
    vmbtest::WritePicture(folder / name, vmbtest::MakeGradient(96, 64, 3, i), vmbtest::PictureFormat::Jpeg);
  }
  constexpr int kFewestCells = 120;
  for (const char* start : {"cold", "warm"}) {
    SCOPED_TRACE(start);
    // A small frame (each start saves its own at the end), shown before the
    // folder is read, so that the loader's pass reads back only its few
    // cells; grown to the whole screen once they are filled, as a window
    // manager maximises a window after its first layout, it shows more
    // cells than that pass reached.
    CSettingsStore store;
    store.WriteString("Layout", "FrameRect", "0,0,640,480");
    store.WriteInt("Layout", "Maximized", 0);
    // Without the preview, whose redraw at the new size would wake the
    // loader by chance.
    store.WriteInt("Layout", "ShowPreview", 0);
    Child c = Start({"/n", folder.string()}, VMB_PROGRAM, {"VMB_PAINT_REPORT=1"});
    ASSERT_GT(c.pid, 0);
    const PaintReport small = WaitForFullScreen(c, 1);
    EXPECT_TRUE(small.items > 0 && small.thumbnails == small.items) << vmbtest::ReadFile(c.errFile);
    EXPECT_LT(small.items, kFewestCells);
    EXPECT_TRUE(ResizeProgramWindow(c.pid, 1600, 1200));
    const PaintReport large = WaitForFullScreen(c, kFewestCells);
    // The first start fills the album once its thumbnails are made, and that
    // work wakes the loader when it ends: the warm start, with its album
    // there, has nothing but the list's growth to start its next pass.
    if (std::string(start) == "cold") EXPECT_TRUE(WaitForAlbum()) << vmbtest::ReadFile(c.errFile);
    ::kill(c.pid, SIGTERM);
    ASSERT_EQ(Wait(c), 0) << vmbtest::ReadFile(c.errFile);
    EXPECT_GE(large.items, kFewestCells) << vmbtest::ReadFile(c.errFile);
    EXPECT_EQ(large.thumbnails, large.items) << vmbtest::ReadFile(c.errFile);
  }
}

// The paint report's lines so far, in order ("vmb-paint: items N
// thumbnails T view WxH").
struct PaintLine {
  int items = 0;
  int thumbnails = 0;
  int width = 0;
  int height = 0;
};
std::vector<PaintLine> PaintLines(const Child& c) {
  std::vector<PaintLine> lines;
  std::istringstream err(vmbtest::ReadFile(c.errFile));
  for (std::string line; std::getline(err, line);) {
    PaintLine l;
    if (std::sscanf(line.c_str(), "vmb-paint: items %d thumbnails %d view %dx%d", &l.items, &l.thumbnails, &l.width,
                    &l.height) == 4)
      lines.push_back(l);
  }
  return lines;
}

// Started in a maximised window on a folder of 10,000 photos (a new
// profile's window is smaller: the window manager maximises it once it is
// shown): the window paints while the folder is read, its list still empty,
// and the list's first screen of items is laid out to the maximised window,
// the size it keeps, rather than to the window's size before it was
// maximised.
TEST_F(VmbProgram, ALargeStartFolderIsReadBehindAPaintedWindowAtItsFullSize) {
  vmbuitest::WindowManager manager;
  ASSERT_TRUE(manager.Running());
  const fs::path folder = vmbtest::MakeScratchDir("large start");
  const fs::path first =
      vmbtest::WritePicture(folder / "p00000.jpg", vmbtest::MakeGradient(96, 64, 3, 0), vmbtest::PictureFormat::Jpeg);
  // Names of one file: as many entries to read, one picture's disk.
  constexpr int kPictures = 10000;
  for (int i = 1; i < kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.jpg", i);
    fs::create_hard_link(first, folder / name);
  }
  CSettingsStore store;
  store.WriteString("Layout", "FrameRect", "0,0,640,480");
  store.WriteInt("Layout", "Maximized", 1);
  Child c = Start({"/n", folder.string()}, VMB_PROGRAM, {"VMB_PAINT_REPORT=1"});
  ASSERT_GT(c.pid, 0);
  const PaintReport full = WaitForFullScreen(c, 1);
  const std::vector<PaintLine> lines = PaintLines(c);
  ::kill(c.pid, SIGTERM);
  ASSERT_EQ(Wait(c), 0) << vmbtest::ReadFile(c.errFile);
  ASSERT_GT(full.items, 0) << vmbtest::ReadFile(c.errFile);
  ASSERT_FALSE(lines.empty());
  // The first paint came before the folder was read: the list had no item.
  EXPECT_EQ(lines.front().items, 0) << vmbtest::ReadFile(c.errFile);
  const auto firstItems = std::find_if(lines.begin(), lines.end(), [](const PaintLine& l) { return l.items > 0; });
  ASSERT_NE(firstItems, lines.end());
  // The first screen of items at the size the list keeps, which is the
  // maximised window's: wider than the small window was.
  EXPECT_EQ(firstItems->width, lines.back().width) << vmbtest::ReadFile(c.errFile);
  EXPECT_EQ(firstItems->height, lines.back().height) << vmbtest::ReadFile(c.errFile);
  EXPECT_EQ(firstItems->items, lines.back().items) << vmbtest::ReadFile(c.errFile);
  EXPECT_GT(firstItems->width, 640) << vmbtest::ReadFile(c.errFile);
}

// Pixels that differ between two grabs of the same area.
int DifferingPixels(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return a.GetWidth() * a.GetHeight();
  const unsigned char* p = a.GetData();
  const unsigned char* q = b.GetData();
  int n = 0;
  for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i, p += 3, q += 3)
    if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++n;
  return n;
}

// The empty slideshow tray, opened from the View menu with the keys, is
// drawn in the browser's background colour, which the preferences give the
// program's colour scheme as they load, and not in the scheme's own default
// (a light blue that nothing else on the screen has).
TEST_F(VmbProgram, TheEmptySlideshowTrayTakesTheBrowsersBackground) {
  const fs::path folder = vmbtest::MakeScratchDir("tray");
  vmbtest::WritePicture(folder / "photo.jpg", vmbtest::MakeGradient(96, 64, 3, 0), vmbtest::PictureFormat::Jpeg);
  // Without the task wizard, which would take the keys.
  CSettingsStore().WriteInt("Preference\\General\\General", "LaunchEasyWizard", 0);
  Child c = Start({"/n", folder.string()}, VMB_PROGRAM, {"VMB_PAINT_REPORT=1"});
  ASSERT_GT(c.pid, 0);
  const PaintReport shown = WaitForFullScreen(c, 1);
  ASSERT_TRUE(shown.items > 0 && shown.thumbnails == shown.items) << vmbtest::ReadFile(c.errFile);
  const wxRect all(0, 0, 1 << 15, 1 << 15);
  const wxImage before = vmbuitest::ScreenArea(all);
  // A click into the list's empty room in the middle of the screen gives
  // the window the keys; then View, Slideshow Tray.
  const wxSize size = before.GetSize();
  Child keys = Start({"mousemove", std::to_string(size.x / 2), std::to_string(size.y / 2), "click", "1", "sleep", "1",
                      "keydown", "alt", "key", "v", "keyup", "alt", "sleep", "1", "key", "s"},
                     "/usr/bin/xdotool");
  EXPECT_EQ(Wait(keys), 0) << vmbtest::ReadFile(keys.errFile);
  // The tray takes a band at the bottom of the window (the menu, closed by
  // the last key, has gone before), and the screen settles.
  const wxRect bottom(0, size.y * 3 / 5, size.x, size.y - size.y * 3 / 5);
  wxImage screen;
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] {
        const wxImage now = vmbuitest::ScreenArea(all);
        const bool settled = screen.IsOk() && DifferingPixels(now, screen) == 0;
        screen = now;
        return settled && DifferingPixels(now.GetSubImage(bottom), before.GetSubImage(bottom)) > size.x * 10;
      },
      "the slideshow tray shown"));
  std::error_code ec;
  fs::create_directories(vmbuitest::ScreenshotDir(), ec);
  EXPECT_TRUE(vmbuitest::SaveRootWindow(vmbuitest::ScreenshotDir() / "vmb_slideshow_tray.png"));
  ::kill(c.pid, SIGTERM);
  ASSERT_EQ(Wait(c), 0) << vmbtest::ReadFile(c.errFile);
  ASSERT_TRUE(screen.IsOk());
  auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
  int schemeDefault = 0;
  for (int y = 0; y < screen.GetHeight(); ++y) {
    for (int x = 0; x < screen.GetWidth(); ++x) {
      if (near(screen.GetRed(x, y), 0x7F) && near(screen.GetGreen(x, y), 0x7F) && near(screen.GetBlue(x, y), 0xFD))
        ++schemeDefault;
    }
  }
  EXPECT_LT(schemeDefault, 100) << "pixels of the colour scheme's default colour";
}

TEST_F(VmbProgram, StartUpFailuresAreReported) {
  // A settings folder that cannot be made (a file stands in its place).
  fs::create_directories(vmbtest::ConfigDir());
  vmbtest::WriteFile(vmbtest::ConfigDir() / "vmb", "not a folder");
  Child c = Start({"/n"});
  EXPECT_EQ(Wait(c), 4);
  EXPECT_NE(vmbtest::ReadFile(c.errFile).find("settings folder"), std::string::npos);
  fs::remove(vmbtest::ConfigDir() / "vmb");

  // A settings hive that cannot be read.
  fs::create_directories(vmbtest::ConfigDir() / "vmb" / "user.hive");
  c = Start({"/n"});
  EXPECT_EQ(Wait(c), 3);
  EXPECT_NE(vmbtest::ReadFile(c.errFile).find("cannot be read"), std::string::npos);
  fs::remove_all(vmbtest::ConfigDir() / "vmb" / "user.hive");

  // A read-only settings folder (the superuser may write anywhere).
  if (::geteuid() != 0) {
    fs::permissions(vmbtest::ConfigDir() / "vmb", fs::perms::owner_read | fs::perms::owner_exec);
    c = Start({"/n"});
    EXPECT_EQ(Wait(c), 4);
    EXPECT_NE(vmbtest::ReadFile(c.errFile).find("read-only"), std::string::npos);
    fs::permissions(vmbtest::ConfigDir() / "vmb", fs::perms::owner_all);
  }

  // Without its resource library: a copy of the program folder that lacks it.
  const fs::path bin = fs::path(VMB_PROGRAM).parent_path();
  const fs::path copy = vmbtest::MakeScratchDir("bin");
  for (const auto& e : fs::directory_iterator(bin)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "libVmb_Res.so") continue;
    std::error_code ec;
    fs::create_hard_link(e.path(), copy / name, ec);
    if (ec) fs::copy_file(e.path(), copy / name);
  }
  c = Start({"/n"}, copy / "VMB", {"LD_LIBRARY_PATH=" + copy.string()});
  EXPECT_EQ(Wait(c), 2);
  EXPECT_NE(vmbtest::ReadFile(c.errFile).find("Load Vmb_Res.dll fail!"), std::string::npos);
}

TEST_F(VmbProgram, EndsPromptlyOnSigtermWhileAReaderIsStuckInAFile) {
  // A picture that cannot be opened for as long as this test holds a write
  // lease on it (the kernel holds every open until the lease is given up,
  // or for its lease-break time): a reader that does not come back, as on a
  // hung network share. It joins the shown folder once the window is up.
  const fs::path folder = vmbtest::MakeScratchDir("Stuck");
  for (int i = 0; i < 6; ++i)
    vmbtest::WritePicture(folder / ("b" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(320, 240, 3, i),
                          vmbtest::PictureFormat::Jpeg);
  const fs::path outside = vmbtest::WritePicture(vmbtest::MakeScratchDir("Aside") / "a-stuck.png",
                                                 vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Png);
  // The lease holder is told of each open by SIGIO, whose default ends it.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &before);
  const int lease = ::open(outside.c_str(), O_RDWR);
  ASSERT_GE(lease, 0);
  if (fcntl(lease, F_SETLEASE, F_WRLCK) != 0) {
    ::close(lease);
    sigaction(SIGIO, &before, nullptr);
    GTEST_SKIP() << "no file leases on this file system";
  }

  Child vmb = Start({"/n", folder.string()});
  ASSERT_GT(vmb.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(vmb.errFile);
  fs::rename(outside, folder / "a-stuck.png");
  // The lease is being broken once a reader is inside the open.
  const auto added = std::chrono::steady_clock::now();
  bool readerStuck = false;
  while (!readerStuck && std::chrono::steady_clock::now() - added < vmbuitest::kBusyMachineLimit) {
    readerStuck = fcntl(lease, F_GETLEASE) != F_WRLCK;
    if (!readerStuck) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(readerStuck) << "no reader opened the file";

  ::kill(vmb.pid, SIGTERM);
  // Far above the program's own limit, which is what the test is about.
  const int code = Wait(vmb);
  fcntl(lease, F_SETLEASE, F_UNLCK);
  ::close(lease);
  sigaction(SIGIO, &before, nullptr);
  ASSERT_NE(code, -1) << "still running long after SIGTERM\n" << vmbtest::ReadFile(vmb.errFile);
  // Normally the polite end, which leaves the stuck reader behind; past its
  // own limit the program ends as SIGTERM would without a handler.
  EXPECT_TRUE(code == 0 || code == 128 + SIGTERM) << code << "\n" << vmbtest::ReadFile(vmb.errFile);
}

// The tree installed as a package installs it (cmake --install into a
// staging folder): the program on the PATH is a link into its own folder,
// the desktop finds its entry, icon, metadata and manual page, no installed
// file reaches back into the build tree, and the installed program started
// on a picture runs from the staging folder alone and shows the picture's
// folder.
TEST_F(VmbProgram, TheInstalledProgramStartsOnAPicture) {
  const fs::path stage = vmbtest::MakeScratchDir("stage");
  Child install = Start({"--install", VMB_BUILD_DIR, "--prefix", "/usr"}, VMB_CMAKE, {"DESTDIR=" + stage.string()});
  ASSERT_EQ(Wait(install, 4 * vmbuitest::kBusyMachineLimit), 0) << vmbtest::ReadFile(install.errFile);
  const fs::path usr = stage / "usr";
  std::error_code ec;
  EXPECT_EQ(fs::read_symlink(usr / "bin" / "VMB", ec), fs::path("../lib/vmb/VMB"));
  for (const char* file : {"lib/vmb/libVmb_Res.so", "lib/vmb/plugin/redeye.kpi", "lib/vmb/Showplayer",
                           "share/vmb/help/db/book.hhp", "share/vmb/Kavlo.dat/PlayAudioInZedmo.bmp",
                           "share/applications/vmb85-image.desktop", "share/icons/hicolor/48x48/apps/vmb.png",
                           "share/icons/hicolor/scalable/apps/vmb.svg", "share/metainfo/org.example.vmb.metainfo.xml",
                           "share/man/man1/VMB.1.gz", "share/doc/vmb/copyright", "share/vmb/Calendar.dat",
                           "share/lintian/overrides/vmb"})
    EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  EXPECT_FALSE(fs::exists(usr / "lib" / "vmb" / "help")) << "the books belong under share/vmb";
  EXPECT_FALSE(fs::exists(usr / "lib" / "vmb" / "plugin" / "Calendar.dat")) << "data belongs under share/vmb";
  const std::string entry = vmbtest::ReadFile(usr / "share/applications/vmb85-image.desktop");
  EXPECT_NE(entry.find("\nExec=VMB %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=vmb\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nKeywords="), std::string::npos) << entry;
  // The package's copyright and what software centres show name one licence.
  const std::string copyright = vmbtest::ReadFile(usr / "share/doc/vmb/copyright");
  const std::string metainfo = vmbtest::ReadFile(usr / "share/metainfo/org.example.vmb.metainfo.xml");
  const size_t licence = metainfo.find("<project_license>");
  ASSERT_NE(licence, std::string::npos) << metainfo;
  const std::string name = metainfo.substr(licence + 17, metainfo.find('<', licence + 17) - licence - 17);
  EXPECT_NE(copyright.find("\nLicense: " + name + "\n"), std::string::npos) << name << "\n" << copyright;
  // Every installed program and library finds its libraries beside it, not
  // in the build tree.
  for (const auto& e : fs::recursive_directory_iterator(usr / "lib" / "vmb", ec)) {
    if (!e.is_regular_file() || e.path().extension() == ".dat") continue;
    Child readelf = Start({"-c", "readelf -d \"$0\" >&2", e.path().string()}, "/bin/sh");
    ASSERT_EQ(Wait(readelf), 0) << e.path();
    const std::string dynamic = vmbtest::ReadFile(readelf.errFile);
    EXPECT_EQ(dynamic.find(VMB_BUILD_DIR), std::string::npos) << e.path() << "\n" << dynamic;
  }

  const fs::path photos = vmbtest::MakeScratchDir("Installed Photos");
  const fs::path picture = photos / "DSC 0100.jpg";
  fs::copy_file(fs::path(VMB_CAMERA_PHOTOS) / "CanonEOS450D.jpg", picture);
  fs::copy_file(fs::path(VMB_CAMERA_PHOTOS) / "CasioEXZ3.jpg", photos / "DSC 0101.jpg");
  Child installed = Start({picture.string()}, usr / "bin" / "VMB");
  ASSERT_GT(installed.pid, 0);
  ASSERT_TRUE(WaitForMainWindow()) << vmbtest::ReadFile(installed.errFile);
  // It runs from the staging folder, with none of the build tree's files.
  const std::string proc = "/proc/" + std::to_string(installed.pid);
  const fs::path folder = fs::canonical(usr / "lib" / "vmb");
  EXPECT_EQ(fs::read_symlink(proc + "/exe", ec), folder / "VMB");
  const std::string maps = vmbtest::ReadFile(proc + "/maps");
  EXPECT_EQ(maps.find(VMB_BUILD_DIR "/bin/"), std::string::npos) << maps;
  EXPECT_NE(maps.find((folder / "libplatform_base.so").string()), std::string::npos) << maps;
  EXPECT_FALSE(ScreenShot("vmb_installed_on_a_picture").empty());
  ::kill(installed.pid, SIGTERM);
  ASSERT_EQ(Wait(installed), 0) << vmbtest::ReadFile(installed.errFile);
  appcore::CRecentList recent;
  recent.SetShownCount(appcore::CRecentList::kSize);
  recent.Load("Recent Path");
  EXPECT_EQ(recent[0], photos.string() + "/");
}
