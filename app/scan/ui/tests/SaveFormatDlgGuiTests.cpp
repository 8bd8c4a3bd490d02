// The save-format dialog over the real file library, driven by control
// number through the acquisition manager: what it shows first, a prefix
// that names a path kept back, and what OK and Cancel leave behind.
#include <gtest/gtest.h>

#include <string>

#include "k32File/k32File.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DialogControls.h"
#include "scan/AcquireManager.h"
#include "scanui/SaveFormatDlg.h"
#include "scanui/ScanSourceChooser.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

// Gives each test a manager whose count and web choice differ from what OK leaves: 5 and 2 become
// 0 and 0 after OK, and stay 5 and 2 after Cancel.
class SaveFormatDlgTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    scanui::InstallScanSourceChooser();
    // No format chosen yet, which is what makes the first test see JPEG offered.
    manager_.FileFormat = -1;
    manager_.Prefix = "Scan";
    manager_.FileCount = 5;
    manager_.ToWeb = 2;
  }
  void TearDown() override {
    scan::SetSaveFormatDialog(nullptr);
    ResourceUiTest::TearDown();
  }
  // The entry of the format with that short name.
  static int EntryOf(const char* name) {
    // Fills a list of its own and returns the position, not the format id, because Select takes a
    // list index. This works only while the dialog lists its entries in the same order. -1 means
    // the list could not be filled or lacks the format.
    scan::CSaveFormatChoice probe;
    if (!probe.FillFormatList()) return -1;
    for (size_t i = 0; i < probe.Entries().size(); ++i)
      if (probe.Entries()[i].id == k32FileGetFormatID(name, 0)) return static_cast<int>(i);
    return -1;
  }
  scan::CAcquireManager manager_;
};

TEST_F(SaveFormatDlgTest, FirstUseOffersJpegAndOkTakesTheChosenFormatAndPrefix) {
  const int png = EntryOf("PNG");
  // Stops the test here rather than letting -1 reach Select below.
  ASSERT_GE(png, 0);
  std::string format, extension, prefix, pngExtension, afterPath;
  // Each flag starts opposite to its expected value, so a step that never ran fails its check.
  bool options = false, pngOptions = true, webBoth = false, stayedOpen = false;
  vmbuitest::DialogScript script;
  script.Read(671, &format).Read(601, &extension).Read(541, &prefix);
  script.Do([&](wxDialog* d) {
    options = d->FindWindow(582)->IsEnabled();
    webBoth = d->FindWindow(503) && d->FindWindow(501);
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "save-format").empty());
  });
  script.Select(671, png).Read(601, &pngExtension);
  script.Do([&](wxDialog* d) { pngOptions = d->FindWindow(582)->IsEnabled(); });
  // A prefix that names a path is not taken: the dialog stays.
  script.Set(541, "../up").Press(IDOK).Do([&](wxDialog* d) { stayedOpen = d->IsShown(); });
  // The blanks around the prefix are dropped, giving "Holiday", and setting 501 turns the web
  // choice from 2 to 0.
  script.Set(541, "  Holiday ").Set(501, "1").Press(IDOK);
  // The steps above are only queued; Run plays them on the dialog the manager opens, so the
  // captured locals hold results only from here on.
  EXPECT_EQ(script.Run([&] { return manager_.EnsureSaveFormat(nullptr) ? IDOK : IDCANCEL; }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
  EXPECT_EQ(format, "JPEG picture (JPG)");
  EXPECT_EQ(extension, ".JPG");
  EXPECT_EQ(prefix, "Scan");
  EXPECT_TRUE(options);  // the JPEG writer has options, PNG's none
  EXPECT_FALSE(pngOptions);
  EXPECT_TRUE(webBoth);
  EXPECT_EQ(pngExtension, ".PNG");
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(manager_.FileFormat, k32FileGetFormatID("PNG", 0));
  EXPECT_EQ(manager_.FileExt, "PNG");
  EXPECT_EQ(manager_.Prefix, "Holiday");
  EXPECT_EQ(manager_.FileCount, 0);
  EXPECT_EQ(manager_.ToWeb, 0);
  EXPECT_EQ(manager_.ImageType, IMGTYPE_RGB24);
}

TEST_F(SaveFormatDlgTest, TheChosenFormatIsShownAndCancelChangesNothing) {
  manager_.FileFormat = k32FileGetFormatID("TIF", 0);
  manager_.FileExt = "TIF";
  std::string format, extension;
  UINT webOn = 0;
  vmbuitest::DialogScript script;
  script.Read(671, &format).Read(601, &extension);
  // 503 is the control for web choice 2, the fixture's start value.
  script.Do([&](wxDialog* d) { webOn = platform::GetCheckState(d->FindWindow(503)); });
  // Format, prefix and web choice are all altered before Cancel, so the unchanged values below
  // show that the edits were dropped.
  script.Select(671, 0).Set(541, "Other").Set(502, "1").Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return manager_.ChooseSaveFormat(nullptr) ? IDOK : IDCANCEL; }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
  EXPECT_EQ(format, "TIFF picture (TIF)");
  EXPECT_EQ(extension, ".TIF");
  EXPECT_EQ(webOn, 1u);
  EXPECT_EQ(manager_.FileFormat, k32FileGetFormatID("TIF", 0));
  EXPECT_EQ(manager_.Prefix, "Scan");
  EXPECT_EQ(manager_.FileCount, 5);
  EXPECT_EQ(manager_.ToWeb, 2);
}

}  // namespace
