// The auto-slicing options dialog driven by control number: what it shows
// on first use, the field rules, and what it keeps after OK and Cancel.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ResourceLibrary.h"
#include "scanui/AutoSlicingDlg.h"
#include "settings/SettingsStore.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

// Adds nothing to the base fixture; both overrides pass straight on to ResourceUiTest.
class AutoSlicingDlgTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
  }
  void TearDown() override {
    ResourceUiTest::TearDown();
  }
};

TEST_F(AutoSlicingDlgTest, FirstUseShowsTheDefaultsAndOkKeepsTheChoice) {
  std::string number, tolerance;
  bool numberEnabled = true;
  scan::AutoSlicingSettings taken;
  {
    // The inner block ends the dialog's life before the store is read, because the settings are
    // written by the destructor.
    CAutoSlicingDlg dlg;
    vmbuitest::DialogScript script;
    // The steps are only queued here and run in this order inside DoModal, so these reads see the
    // fields before any entry is made.
    script.Read(541, &number).Read(542, &tolerance);
    script.Do([&](wxDialog* d) {
      numberEnabled = d->FindWindow(541)->IsEnabled();
      EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "auto-slicing-options").empty());
    });
    // Radio 502 comes first, as it enables number field 541. Radio 505 is the third lid colour,
    // hence the BackColor of 2 below.
    script.Set(502, "1").Set(541, "07").Set(542, "5").Set(505, "1").Check(522, 1).Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
    // Values reads members, not controls, so it still works after the window has closed.
    taken = dlg.Values();
  }
  EXPECT_EQ(number, "1");
  EXPECT_EQ(tolerance, "0");
  EXPECT_FALSE(numberEnabled);
  EXPECT_EQ(taken.Auto, 0);
  EXPECT_EQ(taken.ImgNumber, 7);
  EXPECT_EQ(taken.Tolerance, 5);
  EXPECT_EQ(taken.BackColor, 2);
  EXPECT_EQ(taken.Include, 1);
  CSettingsStore store;
  EXPECT_EQ(store.GetInt(scan::kAutoSlicingSection, "ImgNumber", -1), 7);
  EXPECT_EQ(store.GetInt(scan::kAutoSlicingSection, "BackColor", -1), 2);
}

TEST_F(AutoSlicingDlgTest, BadEntriesBringBackTheLastValidValueAndCancelStillSaves) {
  // The stored 15 appears in the field as 3 (checked below): the dialog shows what Load makes of
  // the setting, not the raw number.
  CSettingsStore().WriteInt(scan::kAutoSlicingSection, "Tolerance", 15);
  std::string shownTolerance, afterLetter, afterEmpty, afterSpaceSign;
  {
    CAutoSlicingDlg dlg;
    vmbuitest::DialogScript script;
    script.Read(542, &shownTolerance);
    // "12" is accepted and becomes the last valid number, so the refused "5x" and "-5" both bring
    // 12 back.
    script.Set(502, "1").Set(541, "12").Set(541, "5x").Read(541, &afterLetter);
    script.Set(541, "-5").Read(541, &afterSpaceSign);  // the field holds two characters
    // Empty text counts as the minimum, 0 for the tolerance, and is a valid entry. It therefore
    // replaces the earlier setting in the store.
    script.Set(542, "").Read(542, &afterEmpty);
    script.Do([&](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "auto-slicing-fixed").empty()); });
    script.Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
  }
  EXPECT_EQ(shownTolerance, "3");
  EXPECT_EQ(afterLetter, "12");
  EXPECT_EQ(afterSpaceSign, "12");
  EXPECT_EQ(afterEmpty, "0");
  CSettingsStore store;
  // Cancel ends the dialog without undoing anything, so the fixed mode, the 12 and the 0 are all
  // stored.
  EXPECT_EQ(store.GetInt(scan::kAutoSlicingSection, "Auto", -1), 0);
  EXPECT_EQ(store.GetInt(scan::kAutoSlicingSection, "ImgNumber", -1), 12);
  EXPECT_EQ(store.GetInt(scan::kAutoSlicingSection, "Tolerance", -1), 0);
}

}  // namespace
