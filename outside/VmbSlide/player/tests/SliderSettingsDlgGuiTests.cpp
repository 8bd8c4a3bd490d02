// The slideshow settings dialog driven as a user would, through the
// library's call: what OK, Cancel and out-of-range numbers do to the
// caller's record.

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cstring>

#include "VmbSlide/VmbSlide.h"
#include "VmbSlidePlayer/SliderSettingsDlg.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/View.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;
using Dlg = CSliderSettingsDlg;

namespace {

// Drives the settings dialog with scripts of user steps and checks both the controls on the way
// and the record afterwards. Show runs the library call under a script and passes on its answer;
// the helpers below it build the steps that look at a control and the record most tests start
// from. A script is filled first and runs only once the dialog is up, so what its steps capture by
// reference must outlive that run.
class SliderSettings : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
  }
  void TearDown() override {
    ResourceUiTest::TearDown();
  }

  // Runs the call on `settings` with the script; answers what it returned.
  BOOL Show(DialogScript& script, CSliderData& settings, void* owner = nullptr) {
    // Neither TRUE nor FALSE, so a script that never gets to the call fails either expectation.
    BOOL changed = -1;
    script.Run([&] {
      changed = vmbShowSilderDB(owner, &settings);
      // The script wants a modal result; the call's own answer travels in `changed` instead.
      return INT_PTR(0);
    });
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    return changed;
  }

};

auto Expect(int id, const std::string& text) {
  // Captured by value: the step runs after Expect has returned and its arguments are gone.
  return [=](wxDialog* d) { EXPECT_EQ(platform::GetControlText(vmbuitest::FindChildById(d, id)), text) << id; };
}

auto ExpectEnabled(int id, bool enabled) {
  return [=](wxDialog* d) { EXPECT_EQ(vmbuitest::FindChildById(d, id)->IsEnabled(), enabled) << id; };
}

CSliderData Reference() {
  CSliderData s;
  s.m_reserved40[7] = 0x5A;  // bytes the dialog does not own stay as they are
  // Neither this field nor the reserved byte has a control, so both must come through an OK with
  // the same value.
  s.m_dSecondsPerPicture = 0.5;
  s.m_crBackground = 0x00102030;
  return s;
}

}  // namespace

// Builds the dialog itself instead of going through Show, because the colour chooser has to be
// replaced before it runs. The second half feeds the resulting record to the library call.
TEST_F(SliderSettings, OkWithChangesRewritesTheRecordAndAnswersOne) {
  CSliderData settings = Reference();
  COLORREF started = 0;
  int asked = 0;
  Dlg dlg(settings);
  dlg.SetColourChooser([&](HWND, COLORREF& colour) {
    // Overwritten on each call, so after two presses it holds what the second one was offered: the
    // colour accepted by the first, 0x00332211.
    started = colour;
    // The cancelled round writes white as well, which proves that a colour is dropped when the
    // chooser answers false.
    colour = ++asked == 1 ? 0x00332211 : 0x00FFFFFF;
    return asked == 1;  // the second time the user cancels the chooser
  });
  DialogScript script;
  script.Do(Expect(Dlg::kSeconds, "5"))
      .Do(Expect(Dlg::kTransitionText, "1.0"))
      .Do(ExpectEnabled(Dlg::kTransitionLength, true))
      .Do([](wxDialog* d) {
        EXPECT_EQ(vmbuitest::FindChildById(d, Dlg::kBackground)->GetBackgroundColour(), wxColour(0x30, 0x20, 0x10));
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-settings").empty());
      })
      .Set(Dlg::kSeconds, "8")
      .Set(Dlg::kTransitionLength, "25")
      .Do(Expect(Dlg::kTransitionText, "2.5"))
      .Check(Dlg::kLoop, BST_CHECKED)
      .Check(Dlg::kRandom, BST_CHECKED)
      .Check(Dlg::kShowCaption, BST_UNCHECKED)
      .Check(Dlg::kShowFileName, BST_CHECKED)
      .Check(Dlg::kVideoSound, BST_UNCHECKED)
      .Check(Dlg::kNarration, BST_UNCHECKED)
      .Check(Dlg::kFitToScreen, BST_UNCHECKED)
      .Press(Dlg::kBackgroundButton)
      .Press(Dlg::kBackgroundButton)
      .Do([](wxDialog* d) {
        EXPECT_EQ(vmbuitest::FindChildById(d, Dlg::kBackground)->GetBackgroundColour(), wxColour(0x11, 0x22, 0x33));
      })
      .Press(IDOK);
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(started, 0x00332211u) << "the chooser starts on the colour shown";
  settings = dlg.Settings();
  EXPECT_EQ(settings.m_nInterval, 8);
  EXPECT_EQ(settings.m_nTransition, SS_TRANSITION_CROSSFADE);
  EXPECT_EQ(settings.m_nTransitionSpeed, 25);
  EXPECT_EQ(settings.m_bLoop, 1);
  EXPECT_EQ(settings.m_bRandom, 1);
  EXPECT_EQ(settings.m_bShowCaption, 0);
  EXPECT_EQ(settings.m_bShowFileName, 1);
  EXPECT_EQ(settings.m_bPlayVideoSound, 0);
  EXPECT_EQ(settings.m_bPlayNarration, 0);
  EXPECT_EQ(settings.m_bFitToScreen, 0);
  EXPECT_EQ(settings.m_crBackground, 0x00332211u);
  EXPECT_EQ(settings.m_reserved40[7], 0x5A);
  EXPECT_EQ(settings.m_dSecondsPerPicture, 0.5);
  EXPECT_EQ(settings.m_cbSize, sizeof(CSliderData));

  // Choosing no transition switches the length off and stores none.
  DialogScript none;
  // The slider is only disabled, not reset, so the length of 25 survives for the day a transition
  // is chosen again.
  none.Select(Dlg::kTransition, 0).Do(ExpectEnabled(Dlg::kTransitionLength, false)).Press(IDOK);
  EXPECT_EQ(Show(none, settings), TRUE);
  EXPECT_EQ(settings.m_nTransition, SS_TRANSITION_NONE);
  EXPECT_EQ(settings.m_nTransitionSpeed, 25);
}

TEST_F(SliderSettings, CancelOrOkWithoutChangeLeavesTheRecordAndAnswersZero) {
  // Its values lie within the dialog's bounds. Otherwise OK alone would store clamped numbers and
  // the unchanged case below would answer TRUE.
  const CSliderData original = Reference();
  CSliderData settings = original;
  {
    DialogScript script;
    script.Set(Dlg::kSeconds, "30")
        .Check(Dlg::kLoop, BST_CHECKED)
        .Select(Dlg::kTransition, 0)
        .Set(Dlg::kTransitionLength, "40")
        .Press(IDCANCEL);
    EXPECT_EQ(Show(script, settings), FALSE);
    EXPECT_EQ(std::memcmp(&settings, &original, sizeof settings), 0);
  }
  // Changed and changed back: nothing to save.
  DialogScript script;
  script.Check(Dlg::kLoop, BST_CHECKED).Check(Dlg::kLoop, BST_UNCHECKED).Press(IDOK);
  EXPECT_EQ(Show(script, settings), FALSE);
  EXPECT_EQ(std::memcmp(&settings, &original, sizeof settings), 0);

  // A missing record is answered before any dialog is built, so no script is needed.
  EXPECT_EQ(vmbShowSilderDB(nullptr, nullptr), FALSE);
}

TEST_F(SliderSettings, NumbersOutOfRangeAreRefusedOnOkAndClampedWhenShown) {
  vmbuitest::MessageBoxRecorder boxes;
  CSliderData settings = Reference();
  // Both numbers lie outside the bounds: 0 seconds is shown as 1, and 900 tenths as 50, which
  // reads 5.0.
  settings.m_nInterval = 0;
  settings.m_nTransitionSpeed = 900;
  settings.m_nTransition = 7;  // an effect number of an older show: played as the cross-fade
  DialogScript script;
  script.Do(Expect(Dlg::kSeconds, "1"))
      .Do([](wxDialog* d) { EXPECT_EQ(vmbuitest::FindControl<wxSlider>(d, Dlg::kTransitionLength)->GetValue(), 50); })
      .Do(Expect(Dlg::kTransitionText, "5.0"));
  // Each refused number keeps the dialog open with a message.
  for (const char* typed : {"0", "3601", "-4", "ten", ""}) script.Set(Dlg::kSeconds, typed).Press(IDOK);
  script.Do([&](wxDialog* d) {
          EXPECT_TRUE(d->IsShown());
          // One message for each of the five refused entries; the valid 3600 that follows adds
          // none and closes the dialog.
          EXPECT_EQ(boxes.Count(), 5u);
        })
      .Set(Dlg::kSeconds, "3600")
      .Press(IDOK);
  EXPECT_EQ(Show(script, settings), TRUE);
  EXPECT_EQ(settings.m_nInterval, 3600);
  EXPECT_EQ(settings.m_nTransitionSpeed, SS_MAX_TRANSITION_TENTHS);
  EXPECT_EQ(settings.m_nTransition, 7) << "an effect left alone is kept";
}

TEST_F(SliderSettings, OwnerComesAsTheWindowOrItsHandle) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
  auto* view = new CView;
  ASSERT_TRUE(view->Create(frame));
  frame->Show();
  CSliderData settings;
  // Both forms must lead to the same parent window. Cancel leaves the record alone, so the two
  // rounds can share it.
  for (void* owner : {static_cast<void*>(view), static_cast<void*>(view->GetSafeHwnd())}) {
    DialogScript script;
    script.Do([&](wxDialog* d) { EXPECT_EQ(d->GetParent(), view); }).Press(IDCANCEL);
    EXPECT_EQ(Show(script, settings, owner), FALSE);
  }
  // Destroying the frame takes its child view along, so the view is not deleted separately.
  frame->Destroy();
}
