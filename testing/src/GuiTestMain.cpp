// Main of the gui test programs: starts wxWidgets on this thread (which
// becomes the user-interface thread), runs the tests, then cleans up. A
// warning or critical of the toolkit fails the test it came in, or the
// program when it came while no test ran.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <X11/Xlib.h>

#include "testing/TestEnvironment.h"
#include "testing/ToolkitComplaints.h"

// A named namespace: the toolkit's wxGetApp() returns this type and must
// not be a function local to this file that nothing calls.
namespace vmbtest {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace vmbtest

wxIMPLEMENT_APP_NO_MAIN(vmbtest::TestApp);

namespace {

// Every case starts on a display that repeats no key. The test display's
// X server starts without key repeat, but a library the program loads may
// turn it on for the whole server, and a case that holds a key down while
// it waits for the program (as a person holds Ctrl for Ctrl+V) then got the
// key again and again on a busy machine: a second paste into the same
// folder asked to replace the first one's file, a question no one answered.
// (The Wayland compositor of the tests runs without key repeat too.)
class NoKeyRepeat : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XAutoRepeatOff(display);
    XCloseDisplay(display);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // Listing tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  vmbtest::InstallPrivateWorldListener();
  ::testing::UnitTest::GetInstance()->listeners().Append(new NoKeyRepeat);
  vmbtest::RecordToolkitComplaints();
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot start wxWidgets (no display?)\n");
    return 1;
  }
  if (!wxTheApp->CallOnInit()) return 1;
  vmbtest::RecordWxComplaints();
  vmbtest::FollowPrintServers();
  int rc = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc != 0 ? rc : (vmbtest::ToolkitComplaintsOutsideTests() > 0 ? 1 : 0);
}
