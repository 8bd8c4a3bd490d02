// The Warp with Grid dialog on a camera photo: a dragged point bends its
// lines and stays within a cell of home, Test renders the preview, a new
// grid size drops the moved points, OK applies the warp, Cancel leaves
// nothing behind.

#include <gtest/gtest.h>

#include <vector>

#include <wx/checkbox.h>
#include <wx/dialog.h>

#include "EffectDialogs.h"
#include "RealPhoto.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/WarpGrid.h"
#include "k32FeUI_s/k32FeUI.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

using namespace k32feui;
namespace hooks = k32feui::testing_hooks;

// Fixture that owns both pictures: source_, the photo each test warps, and result_, which
// k32FeDoAction fills through its address. Scripts queue their steps first; nothing happens in the
// dialog until the script is run.
class WarpDialog : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    source_ = k32feui::testing::RealPhoto("CanonEOS450D.jpg", 10);  // 640 x 480
    ASSERT_NE(source_, nullptr);
    // Clears the error record, so that the code read after Cancel comes from this test's own run.
    c32ResetDLLErrInfo();
  }
  // Runs even when an ASSERT in SetUp failed, so either picture may still be null here.
  void TearDown() override {
    if (result_) buf32Free(result_);
    if (source_) buf32Free(source_);
    UiTest::TearDown();
  }
  // Frees and clears the previous result first; a null result_ afterwards therefore means that
  // this run produced none.
  INT_PTR Run(vmbuitest::DialogScript& script, WarpingOptions* options) {
    if (result_) buf32Free(result_);
    result_ = nullptr;
    return script.Run([&] {
      return static_cast<INT_PTR>(k32FeDoAction("Warping", nullptr, FE_ACTION_PREVIEW, 0, options, 2, source_,
                                                nullptr, reinterpret_cast<void**>(&result_), nullptr));
    });
  }
  // Copies the whole picture at 3 bytes a pixel without row gaps, so pixel (x, y) starts at (y *
  // 640 + x) * 3. The size is fixed to that of the photo loaded in SetUp.
  std::vector<BYTE> Pixels(HBUF32 b) {
    std::vector<BYTE> out(640 * 480 * 3);
    EXPECT_TRUE(buf32GetMem(b, 0, 0, 640, 480, out.data()));
    return out;
  }
  HBUF32 source_ = nullptr;
  HBUF32 result_ = nullptr;
};

TEST_F(WarpDialog, DraggedPointBendsThePictureAndANewGridDropsIt) {
  WarpingOptions options{kWarpFine, 1};
  // Filled by the steps while the dialog is open and checked after it has closed, so they must
  // outlive Run.
  double farX = 0, farY = 0, movedX = 0, movedY = 0, afterGridX = 0, afterGridY = 0;
  int columns = 0, columnsLarge = 0, renders = 0;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* dialog) {
        columns = hooks::WarpColumns();
        // Point (3, 3) stands at (192, 192); a far drag stops one cell (64) away.
        ASSERT_TRUE(hooks::WarpDragPoint(3, 3, 400, 100));
        hooks::WarpPointAt(3, 3, farX, farY);
        // 38 right and 22 up from home, inside the cell on both axes, so the point lands where it
        // was dropped.
        ASSERT_TRUE(hooks::WarpDragPoint(3, 3, 230, 170));
        hooks::WarpPointAt(3, 3, movedX, movedY);
        ASSERT_TRUE(hooks::WarpDragPoint(5, 4, 300, 290));
      })
      .Press(IDC_WARP_TEST)
      .Do([&](wxDialog* dialog) {
        renders = hooks::WarpRenders();
        vmbuitest::SaveScreenshot(dialog, "effect-warp-grid");
      })
      .Check(IDC_WARP_LARGE, 1)
      .Do([&](wxDialog*) {
        columnsLarge = hooks::WarpColumns();
        hooks::WarpPointAt(2, 1, afterGridX, afterGridY);
      })
      .Check(IDC_WARP_FINE, 1)
      .Do([&](wxDialog*) { ASSERT_TRUE(hooks::WarpDragPoint(3, 3, 220, 210)); })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &options), 1);
  // The message is only evaluated when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(columns, 11);
  EXPECT_EQ(columnsLarge, 5);
  EXPECT_NEAR(farX, 192 + 63, 1.5);  // one cell at most, strictly before the next line
  // The tolerance admits 129 as well as 128, as the line above stands at 128 and a point may have
  // to stop one short of it.
  EXPECT_NEAR(farY, 192 - 64, 1.5);
  EXPECT_NEAR(movedX, 230, 1.5);
  EXPECT_NEAR(movedY, 170, 1.5);
  // Read after three drags and one press of Test: dragging alone must not count as a render.
  EXPECT_EQ(renders, 1);
  // On the large grid the points stand at home: cell 160, point (2, 1) at (320, 160).
  EXPECT_EQ(afterGridX, 320);
  EXPECT_EQ(afterGridY, 160);
  EXPECT_EQ(options.nGridSize, kWarpFine);
  EXPECT_EQ(options.bShowPoints, 1);
  ASSERT_NE(result_, nullptr);
  const std::vector<BYTE> before = Pixels(source_), after = Pixels(result_);
  // The large grid dropped the earlier drags, so the difference has to come from point (3, 3),
  // moved to (220, 210) after the return to the fine grid.
  EXPECT_NE(before, after);
  // Far from the moved point the picture is untouched.
  EXPECT_EQ(before[(470 * 640 + 630) * 3], after[(470 * 640 + 630) * 3]);
}

TEST_F(WarpDialog, CancelLeavesNoResultAndALaterOpeningKeepsTheCallersChoice) {
  WarpingOptions options{kWarpLarge, 0};
  vmbuitest::DialogScript first;
  first.Press(IDCANCEL);
  EXPECT_EQ(Run(first, &options), 0);
  EXPECT_EQ(result_, nullptr);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), FE_ERR_CANCELLED);
  // Set again so that the second opening starts from known values, whatever the cancelled run did
  // to the record.
  options = WarpingOptions{kWarpLarge, 0};
  // Starts as the opposite of the expected value, so a step that never ran fails the test.
  bool shown = true;
  int columns = 0;
  vmbuitest::DialogScript second;
  second
      .Do([&](wxDialog* dialog) {
        columns = hooks::WarpColumns();
        auto* check = dynamic_cast<wxCheckBox*>(dialog->FindWindow(IDC_WARP_SHOW));
        // Leaves only this step, not the test; shown then stays true and the check after the run
        // fails too.
        ASSERT_NE(check, nullptr);
        shown = check->GetValue();
      })
      .Press(IDOK);
  EXPECT_EQ(Run(second, &options), 1);
  EXPECT_EQ(columns, 5);
  EXPECT_FALSE(shown);
  EXPECT_EQ(options.nGridSize, kWarpLarge);
  EXPECT_EQ(options.bShowPoints, 0);
}

// The host callback is a plain function without captures, so it reaches the running test's list
// through this pointer; null means nothing is recorded.
std::vector<int>* g_hostCodes = nullptr;
int RecordingHost(int code, INT_PTR, INT_PTR, void*) {
  if (g_hostCodes && code != 1 && code != 2 && code != 4) g_hostCodes->push_back(code);
  return 1;
}

TEST_F(WarpDialog, PreviewShowsTheResultWindowWhoseUndoAsksTheHostAndOkFinishes) {
  std::vector<int> codes;
  g_hostCodes = &codes;
  DSAIK32PCB host{FALSE, &RecordingHost, nullptr, 0, 100};
  WarpingOptions options{kWarpMedium, 1};
  std::string redoLabel;
  bool dialogHidden = false;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog*) { ASSERT_TRUE(hooks::WarpDragPoint(2, 2, 170, 150)); })
      .Do([&](wxDialog* dialog) {
        // A second script for the result window, nested in a step of the first. Its first press
        // undoes, which turns the button's label into Redo, and its second press redoes.
        vmbuitest::DialogScript window;
        window.Press(IDC_WARP_UNDO)
            .Read(IDC_WARP_UNDO, &redoLabel)
            .Do([&](wxDialog* w) {
              dialogHidden = !dialog->IsShown();
              vmbuitest::SaveScreenshot(w, "effect-warp-result-window");
            })
            .Press(IDC_WARP_UNDO)
            .Press(IDOK);
        window.Run([dialog] {
          wxWindow* button = dialog->FindWindow(IDC_FE_PREVIEW);
          if (!button) return INT_PTR{0};
          wxCommandEvent click(wxEVT_BUTTON, IDC_FE_PREVIEW);
          click.SetEventObject(button);
          // ProcessEvent handles the click before it returns, so the result window's script has to
          // be running already when the click is sent.
          button->GetEventHandler()->ProcessEvent(click);
          return INT_PTR{1};
        });
        for (const std::string& e : window.Errors()) ADD_FAILURE() << e;
      });
  // Calls the action directly because Run passes no host; the other arguments are the same.
  const INT_PTR answer = script.Run([&] {
    return static_cast<INT_PTR>(k32FeDoAction("Warping", nullptr, FE_ACTION_PREVIEW, 0, &options, 2, source_, nullptr,
                                              reinterpret_cast<void**>(&result_), &host));
  });
  // The list is a local of this test, so the pointer must not outlive it.
  g_hostCodes = nullptr;
  // The outer script never presses OK itself: the answer 1 comes from OK in the result window.
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(dialogHidden);
  EXPECT_EQ(redoLabel, "&Redo");
  const std::vector<int> wanted{8, 1002, 1003};
  std::vector<int> seen;
  // Keeps order and repeats, so a code sent twice or out of turn fails the comparison, while other
  // codes are ignored.
  for (int c : codes)
    if (c == 8 || c == 1002 || c == 1003) seen.push_back(c);
  EXPECT_EQ(seen, wanted);
  ASSERT_NE(result_, nullptr);
  EXPECT_NE(Pixels(result_), Pixels(source_));
}

}  // namespace
