/*
 * Runs the scan options dialog against SANE's test device: a configuration of its own is written,
 * the device is selected and set to gray, then a script picks colour and presses OK, and the mode
 * is read back through the scan library.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <wx/choice.h>

#include <filesystem>
#include <fstream>

#include "scanui/ScanOptionsDlg.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

// LeakSanitizer finds this function by its unmangled name and ignores leaks whose stack passes
// through the test backend.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

using ScanOptionsDlg = vmbuitest::UiTest;

TEST_F(ScanOptionsDlg, ShowsTheDevicesOptionsAndAppliesTheChangedOnes) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sane";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dll.conf") << "test\n";
  // Must be set before k32ScanInit, so that SANE reads the dll.conf just written, which names only
  // the test backend.
  setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
  K32SCANINIT init{};
  ASSERT_TRUE(k32ScanInit(&init));
  ASSERT_TRUE(k32ScanSetSource("test:0", K32SCAN_TYPE_SCANNER, 0));
  ASSERT_TRUE(k32ScanSetOption("mode", "Gray"));

  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "scan-options").empty());
    // The first list is the mode: choose colour.
    for (wxWindow* w : d->GetChildren().front()->GetChildren())
      if (auto* choice = dynamic_cast<wxChoice*>(w)) {
        choice->SetStringSelection("Color");
        break;
      }
  });
  script.Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(scanui::ShowScanOptions(nullptr)); }), TRUE);
  std::vector<K32SCANOPTION> after;
  ASSERT_TRUE(k32ScanGetOptions(&after));
  for (const auto& o : after) {
    if (o.name == "mode") {
      EXPECT_EQ(o.value, "Color");
    }
  }
}

}  // namespace
