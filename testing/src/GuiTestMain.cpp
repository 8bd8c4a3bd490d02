// Main of the gui test programs: starts wxWidgets on this thread (which
// becomes the user-interface thread), runs the tests, then cleans up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "testing/TestEnvironment.h"

// A named namespace: the toolkit's wxGetApp() returns this type and must
// not be a function local to this file that nothing calls.
namespace vmbtest {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace vmbtest

wxIMPLEMENT_APP_NO_MAIN(vmbtest::TestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // Listing tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  vmbtest::InstallPrivateWorldListener();
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot start wxWidgets (no display?)\n");
    return 1;
  }
  if (!wxTheApp->CallOnInit()) return 1;
  int rc = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
