// The effect dialogs on the display, run through k32FeDoAction as a host
// does: the pending-change refresh, the range message, Cancel, the stored
// window size, and screenshots of a few dialogs.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kpibase/KpViewServer.h"
#include "PreviewServer.h"
#include "EffectDialogs.h"
#include "Kl3dui/Knob.h"
#include "ResizeKey.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32FeUI_s/k32FeUI.h"
#include "platform/Com.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

HBUF32 Picture(int w, int h) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  // One row of three bytes per pixel, overwritten for each line and written to the buffer before
  // the next is drawn.
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool line = x % 32 < 3 || y % 32 < 3;
      // Multiplying before dividing keeps the slope in whole numbers, and the result fits a byte:
      // at width 320 the last column gives 80 + 319 * 150 / 320 = 229.
      row[size_t(x) * 3] = line ? 30 : static_cast<BYTE>(80 + x * 150 / w);
      row[size_t(x) * 3 + 1] = line ? 30 : 160;
      row[size_t(x) * 3 + 2] = line ? 120 : static_cast<BYTE>(80 + y * 150 / h);
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

// Lets the dialog's timer run for `ms` while the test waits.
void Wait(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Pending events are handled between sleeps of 10 ms. One long sleep would block the thread that
  // has to deliver the dialog's timer ticks.
  while (std::chrono::steady_clock::now() < end) {
    vmbuitest::PumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class EffectDialogs : public vmbuitest::UiTest {
 protected:
  // A failed ASSERT skips the test body but not TearDown, hence the null checks there. The error
  // record is cleared so that a cancel code found later belongs to the test's own run.
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(k32feui::testing::RegisterPreviewServer());
    source_ = Picture(320, 240);
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    if (result_) buf32Free(result_);
    if (source_) buf32Free(source_);
    UiTest::TearDown();
  }
  // Runs one effect by name on the test picture. By default it previews and passes no host. An
  // earlier result is not freed here, so a test that applies effects repeatedly frees result_
  // between runs, as the trackbar test does.
  INT_PTR Run(vmbuitest::DialogScript& script, const char* name, void* options, int flags = FE_ACTION_PREVIEW,
              DSAIK32PCB* host = nullptr) {
    return script.Run([&] {
      return static_cast<INT_PTR>(k32FeDoAction(name, nullptr, flags, 0, options, 2, source_, nullptr,
                                                reinterpret_cast<void**>(&result_), host));
    });
  }

  HBUF32 source_ = nullptr;
  HBUF32 result_ = nullptr;
};

TEST_F(EffectDialogs, TypedValueRendersOnceOnTheNextTickAndRangeIsChecked) {
  vmbuitest::MessageBoxRecorder boxes;
  int32_t pinch[2] = {10, 77};
  int before = -1, afterTick = -1, later = -1;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog*) { Wait(1200); })  // settle: the opening renders nothing more
      .Do([&](wxDialog* dialog) {
        // Typed and looked at in one step: a busy machine may let the
        // dialog's timer tick between two steps of the script.
        before = k32feui::OpenDialogRefreshes();
        std::string why;
        EXPECT_TRUE(vmbuitest::DialogScript::SetControl(dialog, 336, "12", &why)) << why;
        EXPECT_EQ(k32feui::OpenDialogRefreshes(), before);  // not on the keystroke
        // Waits for the counter to move instead of for a fixed time, so a slow machine doesn't
        // fail the test.
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return k32feui::OpenDialogRefreshes() != before; },
                                         "the typed value rendered on a tick"));
        afterTick = k32feui::OpenDialogRefreshes();
        // Long enough for further ticks to come. If one of them rendered again, the count read
        // next would be higher than afterTick.
        Wait(1100);  // the following ticks render nothing more
        later = k32feui::OpenDialogRefreshes();
      })
      .Do([](wxDialog* dialog) { vmbuitest::SaveScreenshot(dialog, "effect-pinch"); })
      .Set(336, "0")  // ignored while typing
      .Press(IDOK)    // refused with the range message; the dialog stays
      .Do([&](wxDialog* dialog) {
        // OK was pressed just before with 0 in the edit, so a shown dialog means the press was
        // refused.
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(boxes.Count(), 1u);
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script, "Pinch", pinch), 0);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // Exactly one more render: the opening had settled before the first reading, and the keystroke
  // itself adds none.
  EXPECT_EQ(afterTick, before + 1);
  EXPECT_EQ(later, afterTick);
  // Typing 0 raised no message; the single box comes from pressing OK.
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("The value must be from 1 to 100."), std::string::npos);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), FE_ERR_CANCELLED);
  EXPECT_EQ(pinch[0], 10);  // cancelled: the caller's block stays
  // Previews were rendered while the dialog was open, yet no result buffer is handed out after
  // Cancel.
  EXPECT_EQ(result_, nullptr);
}

TEST_F(EffectDialogs, OkAppliesAndHandsBackTheBlock) {
  int32_t whirl[2] = {100, 0};
  vmbuitest::DialogScript script;
  // Edit 336 holds the effect's first value. Setting button 312 turns the second word of the block
  // from 0 to 1.
  script.Set(336, "250").Set(312, "1").Press(IDOK);
  EXPECT_EQ(Run(script, "Whirlpool", whirl), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(whirl[0], 250);
  EXPECT_EQ(whirl[1], 1);
  EXPECT_NE(result_, nullptr);  // applied to the document
}

TEST_F(EffectDialogs, ActionFlagsShapeTheButtons) {
  // Flags 0x20 and 0x40 hide the Stylebox and help buttons.
  int32_t pinch[2] = {10, 0};
  // Both start true, so the test passes only if the step ran and found the buttons hidden.
  bool styleboxShown = true, helpShown = true;
  vmbuitest::DialogScript hidden;
  hidden.Do([&](wxDialog* d) {
          styleboxShown = d->FindWindow(302)->IsShown();
          helpShown = d->FindWindow(303)->IsShown();
        })
      .Press(IDCANCEL);
  // The two flags are added to the normal preview action, so only the buttons should differ from
  // the default dialog.
  Run(hidden, "Pinch", pinch, FE_ACTION_PREVIEW | 0x20 | 0x40);
  EXPECT_FALSE(styleboxShown);
  EXPECT_FALSE(helpShown);

  // Flags 1 and 8 (the options of a Stylebox entry): the Stylebox button is off.
  bool styleboxEnabled = true;
  vmbuitest::DialogScript update;
  update.Do([&](wxDialog* d) { styleboxEnabled = d->FindWindow(302)->IsEnabled(); }).Press(IDCANCEL);
  // The button exists but is disabled here, unlike in the first run, where it is hidden.
  EXPECT_EQ(Run(update, "Pinch", pinch, FE_ACTION_OPTIONS_ONLY | FE_ACTION_STYLEBOX), 0);
  EXPECT_FALSE(styleboxEnabled);
  EXPECT_EQ(result_, nullptr);
}

TEST_F(EffectDialogs, ResizableDialogOpensAtItsStoredSize) {
  {
    ResizeKey key;
    // The key name selects the stored size, so it must be the one that the Gaussian Blur dialog
    // itself uses.
    key.SetResizeKeyName("11_BlurGaussianBlur");
    ASSERT_TRUE(key.SaveDialogSize(760, 700, false));
  }
  int32_t gauss[4] = {3999, 25, 0, 0};
  wxSize opened;
  wxPoint at;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* dialog) {
          opened = dialog->GetSize();
          at = dialog->GetPosition();
          vmbuitest::SaveScreenshot(dialog, "effect-gaussian-blur-resized");
          // Done after the opening size and position are recorded. Cancel follows, so the values
          // loaded below show that closing without OK also stores the size.
          dialog->SetSize(800, 720);
        })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script, "Gaussian Blur", gauss), 0);
  // The toolkit may count the frame a little differently from the stored size.
  EXPECT_NEAR(opened.x, 760, 16);
  EXPECT_NEAR(opened.y, 700, 16);
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // The stored size is also used for centring. On a screen 1280 wide, a dialog 760 wide would open
  // at x = 260, give or take 40.
  EXPECT_NEAR(at.x, (screen.width - 760) / 2, 40);
  // A fresh key reads what the dialog stored on closing. The variables start at 0, 0 and true, so
  // leftovers can't pass for 800, 720 and not maximised.
  ResizeKey key;
  key.SetResizeKeyName("11_BlurGaussianBlur");
  int w = 0, h = 0;
  bool max = true;
  ASSERT_TRUE(key.LoadDialogSize(w, h, max));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(max);
}

TEST_F(EffectDialogs, MotionBlurAngleOnKnobAndEdit) {
  // The angle of -30 is out of the dialog's range and is shown as 360 - 30 = 330.
  int32_t motion[4] = {20, -30, 0, 1};  // no mask: expanding is off
  std::string angle;
  int knobAngle = -1;
  bool expandEnabled = true;
  vmbuitest::DialogScript script;
  script.Read(337, &angle)
      .Do([&](wxDialog* dialog) {
        // If control 355 is missing or no knob, knobAngle stays -1 and the comparison with 330
        // fails after the run.
        if (auto* knob = dynamic_cast<CKnob*>(dialog->FindWindow(355))) knobAngle = knob->GetValue();
        expandEnabled = dialog->FindWindow(348)->IsEnabled();
      })
      .Set(337, "45")
      .Do([&](wxDialog* dialog) {
        // Typing in the edit has to turn the knob too, without OK or a drag.
        auto* knob = dynamic_cast<CKnob*>(dialog->FindWindow(355));
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->GetValue(), 45);
        vmbuitest::SaveScreenshot(dialog, "effect-motion-blur-knob");
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script, "Motion Blur", motion), 0);
  EXPECT_EQ(angle, "330");
  EXPECT_EQ(knobAngle, 330);
  EXPECT_FALSE(expandEnabled);
  EXPECT_EQ(motion[1], 330);  // written back although cancelled
}

// Average, Emphasize Edges and Emboss carry a ticked trackbar beside the
// slider button: set up from the value's range, moved by typing, and a drag
// on it writes only the edit until it ends.
TEST_F(EffectDialogs, TrackbarFollowsTheValueAndDrivesIt) {
  // `field` is the word of the block that the trackbar drives. `typed` and `dragged` differ from
  // each other and from the opening value 3, so each stage of the test can be told from the one
  // before.
  struct Case {
    const char* effect;
    int field;
    int min, max, tick;
    const char* typed;
    int dragged;
  };
  for (const Case& c : {Case{"Average", 0, 2, 8, 1, "6", 4}, Case{"Emphasize Edge", 0, 1, 5, 1, "5", 2},
                        Case{"Emboss", 1, 1, 5, 1, "4", 3}}) {
    // The driven word is 3 in every case. Where it is word 1, word 0 is set to 1 instead.
    int32_t block[4] = {3, 3, 0, 0};
    if (c.field == 1) block[0] = 1;
    int range[2] = {-1, -1}, typedPos = -1, twin = -1, pending = -1;
    std::string duringDrag, afterDrag;
    vmbuitest::DialogScript script;
    // Three controls show the same value: trackbar 331, slider button 344 and edit 336. The steps
    // below compare them.
    auto trackbar = [](wxDialog* dialog) { return dynamic_cast<wxSlider*>(dialog->FindWindow(331)); };
    // Imitates the user's mouse: the bar is moved first and then the scroll event is sent to its
    // handlers, so the position on the bar and the one in the event agree.
    auto drag = [&](wxDialog* dialog, wxEventType type, int position) {
      wxSlider* bar = trackbar(dialog);
      bar->SetValue(position);
      wxScrollEvent e(type, 331, position, wxHORIZONTAL);
      e.SetEventObject(bar);
      bar->GetEventHandler()->ProcessEvent(e);
    };
    script
        .Do([&](wxDialog* dialog) {
          wxSlider* bar = trackbar(dialog);
          ASSERT_NE(bar, nullptr);
          range[0] = bar->GetMin();
          range[1] = bar->GetMax();
          EXPECT_EQ(bar->GetValue(), 3);
          EXPECT_TRUE(bar->HasFlag(wxSL_AUTOTICKS));
        })
        .Set(336, c.typed)
        .Do([&](wxDialog* dialog) {
          typedPos = trackbar(dialog)->GetValue();
          twin = dynamic_cast<wxSlider*>(dialog->FindWindow(344))->GetValue();
          // A thumb track event is the middle of a drag. For Average, with 6 typed and the thumb
          // at 4, the edit shows "4" while control 344 still holds 6.
          drag(dialog, wxEVT_SCROLL_THUMBTRACK, c.dragged);
          duringDrag = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(336))->GetValue().ToStdString();
          pending = dynamic_cast<wxSlider*>(dialog->FindWindow(344))->GetValue();
          // The change event ends the drag, and the value is now really taken: for Average, OK
          // writes 4 to the block.
          drag(dialog, wxEVT_SCROLL_CHANGED, c.dragged);
          afterDrag = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(336))->GetValue().ToStdString();
          Wait(50);
          vmbuitest::SaveScreenshot(dialog, std::string("effect-trackbar-") + c.effect);
        })
        .Press(IDOK);
    EXPECT_EQ(Run(script, c.effect, block), 1) << c.effect;
    EXPECT_TRUE(script.Errors().empty()) << c.effect;
    EXPECT_EQ(range[0], c.min) << c.effect;
    EXPECT_EQ(range[1], c.max) << c.effect;
    EXPECT_EQ(typedPos, std::atoi(c.typed)) << c.effect;
    EXPECT_EQ(twin, std::atoi(c.typed)) << c.effect;
    EXPECT_EQ(duringDrag, std::to_string(c.dragged)) << c.effect;
    EXPECT_EQ(pending, std::atoi(c.typed)) << c.effect;  // the slider button waits for the drag's end
    EXPECT_EQ(afterDrag, std::to_string(c.dragged)) << c.effect;
    EXPECT_EQ(block[c.field], c.dragged) << c.effect;
    // The next pass of the loop writes a new handle to result_, so this one has to be released
    // first; clearing it keeps TearDown from freeing it twice.
    if (result_) {
      buf32Free(result_);
      result_ = nullptr;
    }
  }
}

TEST_F(EffectDialogs, DecimalRadiusIsFilteredAndItsRangeWrittenAsDecimals) {
  vmbuitest::MessageBoxRecorder boxes;
  // The radius in word 1 is stored in tenths, so 30 opens as "3" without a decimal part.
  int32_t unsharp[4] = {2999, 30, 100, 4};
  std::string opened, filtered;
  vmbuitest::DialogScript script;
  // The second decimal is dropped as soon as it is typed, so 2.55 reads back as 2.5, cut and not
  // rounded. A plain 0 stays in the edit because it may be the start of 0.5, and only OK refuses
  // it.
  script.Read(336, &opened)
      .Set(336, "2.55")
      .Read(336, &filtered)
      .Set(336, "0")  // left while typing, refused on OK
      .Press(IDOK)
      .Set(336, "12.5")
      .Press(IDOK);
  EXPECT_EQ(Run(script, "Unsharp", unsharp), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(opened, "3");
  EXPECT_EQ(filtered, "2.5");
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("The value must be from 0.1 to 250."), std::string::npos) << boxes.Texts()[0];
  // 12.5 goes back in tenths.
  EXPECT_EQ(unsharp[1], 125);
  EXPECT_EQ(unsharp[0], 2999);  // the tag is carried
}

// A resizable dialog draws the size grip in its corner and a drag on it
// sizes the window; a fixed-size dialog has none.
TEST_F(EffectDialogs, ResizableDialogHasAWorkingSizeGrip) {
  struct Case {
    const char* effect;
    bool grip;
  };
  for (const Case& c : {Case{"Average", true}, Case{"Cool", false}}) {
    wxImage shot;
    wxSize before, after;
    vmbuitest::DialogScript script;
    script
        .Do([&](wxDialog* dialog) {
          // The screenshot is loaded back from its file so that its pixels can be counted after
          // the dialog has closed.
          shot.LoadFile(vmbuitest::SaveScreenshot(dialog, std::string("effect-grip-") + c.effect).string(),
                        wxBITMAP_TYPE_PNG);
          before = dialog->GetSize();
          const wxSize client = dialog->GetClientSize();
          // Four pixels in from the lower right corner of the client area, which lies on the grip
          // if there is one.
          const wxPoint at(client.x - 4, client.y - 4);
          auto send = [&](wxEventType type, wxPoint p) {
            wxMouseEvent e(type);
            e.SetPosition(p);
            // The button counts as held for the press and the move and as released for the last
            // event, which makes the three events one drag.
            e.m_leftDown = type != wxEVT_LEFT_UP;
            e.SetEventObject(dialog);
            dialog->ProcessWindowEvent(e);
          };
          send(wxEVT_LEFT_DOWN, at);
          send(wxEVT_MOTION, at + wxPoint(40, 30));
          send(wxEVT_LEFT_UP, at + wxPoint(40, 30));
          // The display server sizes the window when it will.
          if (c.grip)
            EXPECT_TRUE(vmbuitest::PumpUntil([&] { return dialog->GetSize() != before; }, "the dragged size"));
          else
            Wait(100);
          // Read only after the wait. For the dialog without a grip, the pause gives an unwanted
          // resize time to show.
          after = dialog->GetSize();
        })
        .Press(IDCANCEL);
    EXPECT_EQ(Run(script, c.effect, nullptr), 0) << c.effect;
    ASSERT_TRUE(shot.IsOk()) << c.effect;
    // Grip lines: pixels in the corner square darker than the dialog's face.
    const wxColour back(shot.GetRed(shot.GetWidth() - 30, shot.GetHeight() - 4),
                        shot.GetGreen(shot.GetWidth() - 30, shot.GetHeight() - 4),
                        shot.GetBlue(shot.GetWidth() - 30, shot.GetHeight() - 4));
    // Counts over the 14 x 14 corner square, 196 pixels, comparing red only. The face colour was
    // sampled 30 pixels from the right edge, outside that square.
    int marked = 0;
    for (int y = shot.GetHeight() - 14; y < shot.GetHeight(); ++y)
      for (int x = shot.GetWidth() - 14; x < shot.GetWidth(); ++x)
        if (std::abs(shot.GetRed(x, y) - back.Red()) > 30) ++marked;
    if (c.grip) {
      EXPECT_GT(marked, 10) << c.effect;
      // The size grows by exactly the distance dragged, 40 by 30.
      EXPECT_EQ(after, before + wxSize(40, 30)) << c.effect;
    } else {
      EXPECT_EQ(marked, 0) << c.effect;
      EXPECT_EQ(after, before) << c.effect;
    }
  }
}

// Help and F1 ask for the effect's own topic.
TEST_F(EffectDialogs, HelpAsksForTheEffectsTopic) {
  int byKey = 0, byButton = 0;
  // Help asked for inside a modal dialog shows a modal help window, which the
  // script would have to close: the requests are taken here instead.
  std::vector<platform::HelpRequest> asked;
  // Declared after the list it fills, so it is destroyed first and never holds a reference to a
  // dead list. Returning true reports the request as handled.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& request) {
    asked.push_back(request);
    return true;
  });
  int32_t pinch[2] = {10, 0};
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* dialog) {
        // The key press is built by hand and sent to the dialog itself, so the test does not
        // depend on which control has the focus.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_F1;
        key.SetEventObject(dialog);
        dialog->ProcessWindowEvent(key);
        byKey = k32feui::LastHelpTopic();
      })
      .Do([](wxDialog*) { k32feui::ShowEffectHelp(0); })
      .Press(303)
      .Do([&](wxDialog*) { byButton = k32feui::LastHelpTopic(); })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script, "Pinch", pinch), 0);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(byKey, 2314);
  EXPECT_EQ(byButton, 2314);
  // One request each from F1, the direct call and button 303.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].file.filename(), "Quennet.CHM");
  EXPECT_EQ(asked[0].topic, 2314u);
}

TEST_F(EffectDialogs, ScreenshotsOfDialogsWithTheirOwnControls) {
  struct Shot {
    const char* effect;
    const char* name;
  };
  // No option block is passed, so each dialog opens on its own default values.
  for (const Shot& s : {Shot{"Emboss", "effect-emboss"}, Shot{"Ripple", "effect-ripple"},
                        Shot{"Unsharp", "effect-unsharp-mask"}, Shot{"Motion Blur", "effect-motion-blur"}}) {
    vmbuitest::DialogScript script;
    script.Do([&](wxDialog* dialog) { EXPECT_FALSE(vmbuitest::SaveScreenshot(dialog, s.name).empty()); })
        .Press(IDCANCEL);
    EXPECT_EQ(Run(script, s.effect, nullptr), 0) << s.effect;
    EXPECT_TRUE(script.Errors().empty()) << s.effect;
  }
}

}  // namespace
