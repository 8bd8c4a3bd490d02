// The Duotone dialog on a camera photo: percent edits clamped, the level
// markers pushing each other, the colour field tried live and restored on
// Esc, presets chosen and left for "Custom", the range check on OK, and a
// switched-off tint ignoring its colour buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/choice.h>
#include <wx/dialog.h>

#include "kpibase/KpViewServer.h"
#include "PreviewServer.h"
#include "EffectDialogs.h"
#include "RealPhoto.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/DuotoneModel.h"
#include "k32FeUI_s/TwoColorPresets.h"
#include "k32FeUI_s/k32FeUI.h"
#include "platform/Com.h"
#include "platform/Modules.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

using namespace k32feui;
namespace hooks = k32feui::testing_hooks;

// Builds the block a caller hands in: two colours and two levels well apart, so a swapped or moved
// value shows. Red sits in the low byte, so 0x203040 is red 0x40, green 0x30 and blue 0x20. The
// preset index -1 stands for no preset, which the list shows as "Custom".
DuotoneOptions Tint(int enable) {
  DuotoneOptions b{};
  b.nSize = 40;
  b.nColor1 = 0x203040;
  b.level1 = 64;
  b.nColor2 = 0xC0E0F0;
  b.level2 = 192;
  b.bEnableTwoColor = enable;
  b.nOriginalColorValue = 20;
  b.bEnableYellowFilter = 0;
  b.nYellowFilterValue = 10;
  b.nPresetIndex = -1;
  return b;
}

class DuotoneDialog : public vmbuitest::UiTest {
 protected:
  // A failed ASSERT here skips the test body but still runs TearDown, which therefore checks both
  // handles before freeing them. The error record is cleared last, so that a cancel code read by a
  // test comes from its own dialog.
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(k32feui::testing::RegisterPreviewServer());
    source_ = k32feui::testing::RealPhoto("OlympusC720UZ.jpg");
    ASSERT_NE(source_, nullptr);
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    if (result_) buf32Free(result_);
    if (source_) buf32Free(source_);
    UiTest::TearDown();
  }
  // Returns what the action returns, which the tests expect to be 1 after OK and 0 after Cancel.
  // The previous result is freed first because some tests run the dialog twice. The accepted
  // values come back through the options pointer, so a second run with the same block starts from
  // them.
  INT_PTR Run(vmbuitest::DialogScript& script, DuotoneOptions* options) {
    if (result_) buf32Free(result_);
    // Cleared as well as freed, since a cancelled run need not write the handle and TearDown would
    // then free the old one again.
    result_ = nullptr;
    return script.Run([&] {
      return static_cast<INT_PTR>(k32FeDoAction("TwoColor", nullptr, FE_ACTION_PREVIEW, 0, options, 2, source_,
                                                nullptr, reinterpret_cast<void**>(&result_), nullptr));
    });
  }
  HBUF32 source_ = nullptr;
  HBUF32 result_ = nullptr;
};

TEST_F(DuotoneDialog, EditsMarkersAndTheColourField) {
  vmbuitest::MessageBoxRecorder boxes;
  DuotoneOptions block = Tint(1);
  std::string original, filter;
  DuotoneOptions hovered{}, restored{}, afterDrag{};
  bool fieldOpened = false;
  int rendersBefore = 0, rendersAfter = 0;
  vmbuitest::DialogScript script;
  // The text is read back directly after typing, so the clamping is seen in the edit itself: 150
  // becomes 100 and -5 becomes 0 before OK is pressed.
  script.Set(IDC_DUO_ORIGINAL, "150")
      .Read(IDC_DUO_ORIGINAL, &original)
      .Set(IDC_DUO_FILTER, "-5")
      .Read(IDC_DUO_FILTER, &filter)
      .Do([&](wxDialog*) {
        // The two counter readings enclose only the drag, so renders caused by the earlier typing
        // don't count.
        rendersBefore = hooks::DuotoneRampRenders();
        // The lower marker dragged far right pushes the upper one to the end.
        hooks::DuotoneDragMarker(1, 400);
        rendersAfter = hooks::DuotoneRampRenders();
        hooks::DuotoneBlock(afterDrag);
        // The tint is enabled here, so the arrow of button 1 opens the field. The steps below
        // depend on it being open.
        hooks::DuotoneClickButton(1, /*arrow=*/true, false);
        fieldOpened = hooks::DuotoneFieldOpen();
        hooks::DuotoneFieldMouse(0, 0, false);  // white at the top left, tried live
        hooks::DuotoneBlock(hovered);
        if (wxWindow* field = hooks::DuotoneFieldWindow()) vmbuitest::SaveScreenshot(field, "effect-duotone-colour-field");
      })
      .Do([&](wxDialog* dialog) {
        vmbuitest::SaveScreenshot(dialog, "effect-duotone-hover");
        // Runs in a later step than the hover, so the screenshot above still shows the white being
        // tried.
        hooks::DuotoneFieldDismiss();  // as Esc: back to the start colour
        hooks::DuotoneBlock(restored);
        hooks::DuotoneClickButton(2, true, false);
        // The last argument true takes the colour, where false above only tried it. In the 200 x
        // 100 field of the model tests, column 0 of row 50 is full red, and the block ends with
        // 0x0000FF in nColor2.
        hooks::DuotoneFieldMouse(0, 50, true);  // pure red taken
      })
      .Do([](wxDialog* dialog) {
        vmbuitest::SaveScreenshot(dialog, "effect-duotone");
        wxWindow* preview = dialog->FindWindow(IDC_FE_PREVIEW);
        // ASSERT in a lambda leaves only that step; the script goes on to the next one.
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetToolTipText(), "Preview the result");
      })
      .Set(IDC_DUO_FILTER, "")
      .Press(IDOK)  // refused: the filter is empty
      .Set(IDC_DUO_FILTER, "30")
      .Press(IDOK);
  EXPECT_EQ(Run(script, &block), 1);
  // The streamed front() is evaluated only when the expectation fails, so it is not called on an
  // empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(original, "100");
  EXPECT_EQ(filter, "0");
  EXPECT_GT(rendersAfter, rendersBefore);
  // The lower marker stops a pixel before the ramp's end and the upper one stays above it.
  EXPECT_GE(afterDrag.level1, 250);
  // The upper level began at 192 and was never dragged itself; it moved because the lower marker
  // pushed it, and the two stay one level apart.
  EXPECT_EQ(afterDrag.level2, afterDrag.level1 + 1);
  EXPECT_TRUE(fieldOpened);
  EXPECT_EQ(hovered.nColor1, 0xFFFFFF);
  EXPECT_EQ(restored.nColor1, 0x203040);
  // One box for the whole run: the empty filter is refused with a message, while the out-of-range
  // 150 and -5 were clamped without one.
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("The value must be from 0 to 100."), std::string::npos);
  EXPECT_EQ(block.nOriginalColorValue, 100);
  EXPECT_EQ(block.nYellowFilterValue, 30);
  EXPECT_EQ(block.bEnableYellowFilter, 1);  // forced on for a caller's block
  // The hover over white left nothing behind, as the dismissal restored the colour before OK.
  EXPECT_EQ(block.nColor1, 0x203040);
  EXPECT_EQ(block.nColor2, 0x0000FF);
  EXPECT_EQ(block.nPresetIndex, -1);
  EXPECT_NE(result_, nullptr);
}

TEST_F(DuotoneDialog, PresetIsTakenUntilAChangeSwitchesToCustom) {
  DuotonePresetList presets;
  // Differs from the caller's block in both levels and the first colour, so the values read later
  // tell which of the two is in use: level1 is 10 here and 64 in the block.
  DuotoneOptions sepia = Tint(1);
  sepia.level1 = 10;
  sepia.level2 = 100;
  sepia.nColor1 = 0x102040;
  ASSERT_TRUE(AddTwoColorPreset(presets, "Sepia", sepia));
  // Must be on disk before the dialog opens, as the test hands it over only through the user's
  // preset file.
  ASSERT_TRUE(WriteTwoColorPresets(UserTwoColorPresetPath(), presets, 0));

  DuotoneOptions block = Tint(1);
  DuotoneOptions chosen{};
  // Starts at -1, so a step that did not run can't pass for the expected entry 1.
  int entries = 0, selectedAfterEdit = -1;
  vmbuitest::DialogScript script;
  script.Select(IDC_DUO_PRESET, 0)
      .Do([&](wxDialog* dialog) {
        hooks::DuotoneBlock(chosen);
        vmbuitest::SaveScreenshot(dialog, "effect-duotone-preset");
        entries = int(dynamic_cast<wxChoice*>(dialog->FindWindow(IDC_DUO_PRESET))->GetCount());
      })
      .Set(IDC_DUO_ORIGINAL, "55")
      .Do([&](wxDialog* dialog) {
        selectedAfterEdit = dynamic_cast<wxChoice*>(dialog->FindWindow(IDC_DUO_PRESET))->GetSelection();
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &block), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(entries, 2);  // the preset and "Custom"
  EXPECT_EQ(chosen.nPresetIndex, 0);
  EXPECT_EQ(chosen.level1, 10);
  EXPECT_EQ(chosen.nColor1, 0x102040);
  EXPECT_EQ(selectedAfterEdit, 1);
  EXPECT_EQ(block.nPresetIndex, -1);
  // Leaving the preset changes only the index and the edited percentage. The preset's other values
  // stay: level2 is 100, not the 192 the block came in with.
  EXPECT_EQ(block.level2, 100);
  EXPECT_EQ(block.nOriginalColorValue, 55);
}

TEST_F(DuotoneDialog, SwitchedOffTintIgnoresColourButtonsAndMarkers) {
  DuotoneOptions block = Tint(0);
  // Starts true, so the expectation below holds only if the step ran and found the field closed.
  bool fieldOpened = true;
  DuotoneOptions after{};
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog*) {
        hooks::DuotoneClickButton(1, true, false);
        fieldOpened = hooks::DuotoneFieldOpen();
        // With the tint on, a drag this far left would lower level 2; switched off, it must stay
        // at 192.
        hooks::DuotoneDragMarker(2, -100);
        hooks::DuotoneBlock(after);
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script, &block), 0);
  EXPECT_FALSE(fieldOpened);
  EXPECT_EQ(after.level2, 192);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), FE_ERR_CANCELLED);
}

TEST_F(DuotoneDialog, DebugModeAddsAPresetToTheFileAndDeletesIt) {
  // Bit 0 of [Internal] Debug in the maker's common ini shows the list editing.
  char ini[260] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, int(sizeof ini)));
  // An ofstream creates the file but not its folders.
  std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
  {
    // The inner scope closes the stream, so the setting is written out before the dialog starts.
    std::ofstream out(ini);
    out << "[Internal]\nDebug=1\n";
  }
  DuotoneOptions block = Tint(1);
  std::string chosen;
  vmbuitest::DialogScript add;
  add.Set(IDC_DUO_NAME, "Night")
      .Press(IDC_DUO_ADD)
      .Read(IDC_DUO_PRESET, &chosen)
      .Do([](wxDialog* dialog) { vmbuitest::SaveScreenshot(dialog, "effect-duotone-debug-presets"); })
      .Press(IDOK);
  EXPECT_EQ(Run(add, &block), 1);
  EXPECT_TRUE(add.Errors().empty()) << add.Errors().front();
  EXPECT_EQ(chosen, "Night");
  EXPECT_EQ(block.nPresetIndex, 0);
  // Read back from disk rather than from the dialog, which proves that the added preset was saved.
  const DuotonePresetList saved = ReadTwoColorPresets(UserTwoColorPresetPath());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_STREQ(saved[0].name, "Night");
  EXPECT_EQ(saved[0].block.nColor1, 0x203040);

  // Reopened on that preset; deleting the only one deletes the file.
  int entries = 0;
  vmbuitest::DialogScript remove;
  remove.Read(IDC_DUO_PRESET, &chosen)
      .Press(IDC_DUO_DELETE)
      .Do([&](wxDialog* dialog) { entries = int(dynamic_cast<wxChoice*>(dialog->FindWindow(IDC_DUO_PRESET))->GetCount()); })
      .Press(IDOK);
  // The block still carries index 0 from the first run, which is why the dialog reopens with
  // "Night" chosen.
  EXPECT_EQ(Run(remove, &block), 1);
  EXPECT_EQ(chosen, "Night");
  EXPECT_EQ(entries, 1);  // "Custom" only
  EXPECT_FALSE(std::filesystem::exists(UserTwoColorPresetPath()));
}

TEST_F(DuotoneDialog, ResizedDialogOpensAtItsSizeAgain) {
  DuotoneOptions block = Tint(1);
  wxSize made, reopened;
  vmbuitest::DialogScript first;
  // Resizing and measuring are separate steps, so the window can take its new size before it is
  // read.
  first
      .Do([&](wxDialog* dialog) { dialog->SetSize(dialog->GetSize() + wxSize(120, 80)); })
      .Do([&](wxDialog* dialog) {
        vmbuitest::SaveScreenshot(dialog, "effect-duotone-resized");
        made = dialog->GetSize();
      })
      .Press(IDCANCEL);
  // The size is kept even when the dialog is cancelled.
  EXPECT_EQ(Run(first, &block), 0);
  vmbuitest::DialogScript second;
  second.Do([&](wxDialog* dialog) { reopened = dialog->GetSize(); }).Press(IDCANCEL);
  EXPECT_EQ(Run(second, &block), 0);
  // The toolkit may count the frame a little differently from the stored size.
  EXPECT_NEAR(reopened.x, made.x, 16);
  EXPECT_NEAR(reopened.y, made.y, 16);
  EXPECT_GT(reopened.x, made.x - 100);  // not the opening size
}

}  // namespace
