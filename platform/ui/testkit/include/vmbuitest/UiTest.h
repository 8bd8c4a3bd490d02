#pragma once
// Helpers for gui tests of windows built on platform_ui.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

class wxImage;
class wxTopLevelWindow;
class wxMenu;
class wxMenuBar;
class wxMenuItem;

#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "testing/BusyMachine.h"

namespace vmbuitest {

using namespace std::chrono_literals;

// How long a gui test waits for something that is bound to happen (a window
// showing, a message arriving, the display server handing over the focus):
// the limit all tests share, far above any real step.
using vmbtest::kBusyMachineLimit;

// Pumps the user-interface thread until `done` holds; a failed assertion
// naming `what` when `limit` passes first:
//   ASSERT_TRUE(vmbuitest::PumpUntil([&] { return seen == 3; }, "three messages"));
// A shorter limit is for waits that are meant to run out (a pause, a check
// that something does not happen).
::testing::AssertionResult PumpUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit = kBusyMachineLimit);

// Posts the message and pumps until `done` holds.
::testing::AssertionResult PostAndPumpUntil(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            const std::function<bool()>& done,
                                            const std::string& what,
                                            std::chrono::milliseconds limit = kBusyMachineLimit);

// Handles everything that waits now.
void PumpPending();

// Brings a top-level window to the front and pumps until it is the active
// window. The request is made again every few seconds: a window manager that
// is still starting, or has not yet taken the window in when the request
// comes, drops it, and nothing would ask again.
::testing::AssertionResult BringToFront(wxTopLevelWindow* window, const std::string& what,
                                        std::chrono::milliseconds limit = kBusyMachineLimit);

// A file or folder dialog answered in a wxModalDialogHook is made and
// destroyed without ever running its loop, while GTK's chooser inside still
// lists its folder and follows its name field on timers of its own; run after
// the chooser is gone, they complain of a tree view that is no more. Call
// this in the hook before answering: it pumps until the chooser has no such
// source left.
::testing::AssertionResult SettleFileChooser(wxWindow& dialog);

// Sends what this program has asked of the display server and waits until
// the server has handled it: a drop target's answer to a drag under Wayland
// reaches the compositor before a simulated button release does.
void SyncWithDisplayServer();

// Runs another program (a second instance, a helper) and pumps this
// process's user-interface thread until it ends, so that it may send to our
// windows meanwhile. A program still running at `limit` is killed.
struct ProgramResult {
  bool finished = false;
  int exitCode = -1;
  std::string output;  // what it wrote to stdout
};
ProgramResult RunProgramPumping(const std::filesystem::path& program,
                                const std::vector<std::string>& args,
                                std::chrono::milliseconds limit = 30000ms);

// Folder for screenshots: $VMB_SCREENSHOT_DIR, else "screenshots" in the
// build folder.
std::filesystem::path ScreenshotDir();

// Saves what the window shows as "<name>.png" in ScreenshotDir() and answers
// the file's path. The window is shown first, and the grab waits for its first
// paint and for its controls to settle (a window still of one colour, up to
// the busy-machine limit). A grab of one colour only (nothing painted) is a
// failure of the test, as is a picture that cannot be written; the answer is
// then empty and no file is left. A window that hides or goes by itself
// meanwhile answers empty without a failure. Gui tests each run on a
// display of their own, so no other test's window covers the grab.
// `unpainted` is how long a window of one colour is waited for: shorter only
// where the grab is meant to fail.
std::filesystem::path SaveScreenshot(wxWindow* window, const std::string& name,
                                     std::chrono::milliseconds unpainted = kBusyMachineLimit);

// The whole screen as the display server shows it, windows of other
// programs and popups (menus, tips) included, saved as a PNG file; false
// when it cannot be read or written.
bool SaveRootWindow(const std::filesystem::path& path);
// The same as "<name>.png" in ScreenshotDir(), this process's windows
// painted first; answers the path, empty (and a failed test) on failure.
std::filesystem::path SaveWholeScreen(const std::string& name);

// What the display server shows in `area` of the screen now, as it is,
// without waiting for any window to paint; an empty image when it cannot be
// read (the area is clipped to the screen).
wxImage ScreenArea(const wxRect& area);

// The places of the popups (menus, tips, drop-down lists) mapped on the
// display now, as the display server knows them; on Wayland, where the
// compositor tells no program of other windows, this process's own (their
// places there are not sure: the toolkit gives no screen to count from).
std::vector<wxRect> MappedPopups();

// Clicks the title of the bar's menu at `index` where the toolkit placed
// it, as a user opens the menu, and waits for the menu on the screen.
::testing::AssertionResult ClickMenuTitle(wxMenuBar* bar, size_t index);
// Presses `key` and holds it until `done` (a menu shown), then lets it go
// (on X11 a plain key press, then the wait).
// On Wayland a menu opened by a key is a popup tied to that key's press;
// when the toolkit has read the release before it asks for the popup (a
// busy machine delivers both at once), it names the release and the
// compositor closes the menu at once. A person's key is held long enough.
::testing::AssertionResult PressKeyUntil(int key, const std::function<bool()>& done, const std::string& what);
// Points at the item of the open menu, as the user's mouse does, and waits
// for its submenu on the screen.
::testing::AssertionResult OpenSubmenu(wxMenu* menu, wxMenuItem* item);

// The point of the screen where the pointer goes (wxUIActionSimulator,
// xdotool) to be at `client` in the window. On X11 the window knows its
// place on the screen. On Wayland a program knows where its windows lie
// only relative to themselves and the compositor places them where it
// likes: the first call for a window moves the pointer to the middle of the
// screen and reads where the toolkit saw it arrive in the window's
// top-level window, which must therefore cover the middle (a window larger
// than half the screen each way covers it wherever it is put). The place is
// kept while the top-level window keeps its size and state.
wxPoint ScreenPoint(wxWindow* window, const wxPoint& client);

// The top-level window of this process that the toolkit last heard the
// pointer over, or null: where a window really is on Wayland, which tells
// no program its windows' places.
wxWindow* TopLevelUnderPointer();

// Whether the menu, open on the screen, shows all its items: its window is
// as tall as they need, so that no scroll arrow hides some of them.
::testing::AssertionResult ShownMenuFitsWhole(wxMenu* menu);

// The menu and its submenus (at any depth) whose items, as the toolkit lays
// them out, need more than `room` pixels of height: a menu taller than the
// screen scrolls, and its items past the edge stay out of sight until the
// user finds its arrow. Each as `where` and the submenus' titles.
std::vector<std::string> TallMenus(wxMenu* menu, const std::string& where, int room);

// What a window shows badly, each fault as `where` and the path of the
// controls' numbers and classes that leads to it:
// the shown controls under `window` (at any depth) that lie outside the
// window holding them, and
std::vector<std::string> ControlsOutside(wxWindow* window, const std::string& where);
// those given less room than their label needs (a cut text, a check box's
// text under the next control).
std::vector<std::string> CutLabels(wxWindow* window, const std::string& where);

// Puts bytes on the root window as the 8-bit property `name` (as a desktop's
// colour manager puts the monitor's profile in `_ICC_PROFILE`); empty bytes
// delete it. False when the display cannot be reached.
bool SetRootProperty(const std::string& name, const std::string& bytes);

// A window manager (openbox) on the test's display while this lives, for
// what only shows under one: full screen, placement, the focus handed on.
// The constructor waits until it manages the screen; a failed start is a
// failure of the test, and Running() is then false. On Wayland the
// compositor is the window manager, and nothing is started. Its
// configuration is the system's with an empty menu of its own.
//
// OnWayland() (platform/ui/WindowSystem.h) tells a test which it runs on.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool Running() const { return running_; }

 private:
  int pid_ = -1;
  bool running_ = false;
  std::filesystem::path folder_;  // its configuration
};

// The child window (at any depth) with this control number, or null.
wxWindow* FindChildById(wxWindow* parent, int id);
// Like FindChildById, cast to the expected control type (null when the
// number is missing or the control has another type).
template <class T>
T* FindControl(wxWindow* parent, int id) {
  return dynamic_cast<T*>(FindChildById(parent, id));
}

// Answers message boxes in place of the user while it lives: records each
// box and answers from the queued answers (IDOK when none is queued).
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  void QueueAnswer(int answer);
  std::vector<platform::ui::MessageBoxRequest> Boxes() const;
  // The boxes' texts, in the order shown.
  std::vector<std::string> Texts() const;
  size_t Count() const;
  // Forgets the boxes shown so far (queued answers stay).
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<platform::ui::MessageBoxRequest> boxes_;
  std::vector<int> answers_;
  platform::ui::MessageBoxSink previous_;
};

// Base of gui test fixtures: starts the message layer and, after the test,
// destroys the top-level windows the test left and pumps once.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The program's resource library, loaded and made the process's default (what
// dialogs, menus and texts are read from) while this lives; the default before
// it comes back after. Release() lets it go early, in a fixture's TearDown.
class ProgramResources {
 public:
  explicit ProgramResources(const char* name = "Vmb_Res");
  ~ProgramResources();
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;

  bool Loaded() const { return lib_ != nullptr; }
  HINSTANCE Handle() const { return lib_; }
  void Release();

 private:
  HINSTANCE lib_ = nullptr;
  HINSTANCE previous_ = nullptr;
};

// Gui test fixture with the program's resource library (or the one named) in
// place from SetUp until the windows are gone in TearDown.
class ResourceUiTest : public UiTest {
 protected:
  explicit ResourceUiTest(const char* library = "Vmb_Res") : library_(library) {}
  void SetUp() override;
  void TearDown() override;
  HINSTANCE ResourceHandle() const { return resources_ ? resources_->Handle() : nullptr; }

 private:
  const char* library_;
  std::unique_ptr<ProgramResources> resources_;
};

}  // namespace vmbuitest
