// The lens distortion dialog on the display, driven as a user would through
// the plug-in's action: field limits, slider and edit in tenths, the lock,
// OK with and without changes, Cancel. A screenshot of the dialog is kept
// beside the test program.

#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/tglbtn.h>

#include <cstring>
#include <string>
#include <vector>

#include "Barrelfix/LensOption.h"
#include "kpibase/KpViewServer.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32xView/k32xView.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Com.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "platform/uiframe/DialogControls.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

// Dark lines on a background whose second channel grows with x and third with y, so a shift or
// turn of the picture shows in its pixels. The background stays below 220, for example 120 + 639 *
// 100 / 640 = 219, and so fits in a byte.
HBUF32 Grid(int w, int h) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool line = x % 40 < 3 || y % 40 < 3;
      row[size_t(x) * 3] = line ? 20 : 230;
      row[size_t(x) * 3 + 1] = line ? 40 : static_cast<BYTE>(120 + x * 100 / w);
      row[size_t(x) * 3 + 2] = line ? 160 : static_cast<BYTE>(120 + y * 100 / h);
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

// Expects 24-bit pictures, three bytes a pixel. Comparing two of these vectors also compares their
// lengths, so pictures with a different number of pixels count as different.
std::vector<BYTE> Pixels(HBUF32 b) {
  int w = 0, h = 0;
  buf32GetWHU(b, &w, &h, nullptr);
  std::vector<BYTE> out(size_t(w) * size_t(h) * 3);
  buf32GetMem(b, 0, 0, w, h, out.data());
  return out;
}

// The after view of the dialog's preview (the second view in place of
// control 100).
HWND AfterView(wxDialog* dialog) {
  // Null means that the preview is not there or cannot take messages; callers have to check before
  // they send any.
  wxWindow* place = dialog->FindWindow(100);
  if (!place) return nullptr;
  for (wxWindow* child : place->GetChildren())
    if (child->GetId() == 2)
      if (auto* target = dynamic_cast<platform::ui::MessageTarget*>(child)) return target->GetSafeHwnd();
  return nullptr;
}

// Packs a point as mouse messages carry it, x in the low word and y in the high word: (20, 20)
// becomes 0x00140014. The masks keep a negative x from spilling into y.
LPARAM At(POINT p) { return LPARAM((p.x & 0xFFFF) | ((p.y & 0xFFFF) << 16)); }

// Tests name points in preview pixels and convert them here, so they do not depend on where the
// view places the picture.
POINT ViewPoint(HWND view, POINT picture) {
  POINT out{};
  kxvAction(view, XVA_IMAGETOVIEWPOINT, &picture, reinterpret_cast<INT_PTR>(&out));
  return out;
}

// Plays the host: it owns the option block, the source and the result, and opens the dialog
// through the plug-in's action. Every test starts from default options and a 640 x 480 grid, with
// the error record cleared.
class LensDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is loaded just to register itself, and its handle is released before the plug-in
    // is loaded.
    HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(), S_OK);
    FreeLibrary(server);
    module_ = LoadLibrary(BARRELFIX_MODULE);
    ASSERT_NE(module_, nullptr) << platform::LastModuleErrorText();
    action_ = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module_, KPI_EXPORT_ACTION));
    ASSERT_NE(action_, nullptr);
    SetDefaultLensOption(&options_);
    source_ = Grid(640, 480);
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    // This also runs when SetUp stopped at a failed assertion, so each member may still be null.
    // The buffers are freed before the plug-in is unloaded.
    if (result_) buf32Free(result_);
    if (source_) buf32Free(source_);
    if (module_) FreeLibrary(module_);
  }
  // The action does not return until the dialog closes, so the script works the controls
  // meanwhile. What comes back is the action's own answer: 1 after OK, 0 after Cancel. Without a
  // pcb the plug-in has no host to call.
  INT_PTR Run(vmbuitest::DialogScript& script, DSAIK32PCB* pcb = nullptr) {
    return script.Run([&] {
      // The 6 and the 2 are the action parameter and the image type mask that the plug-in's item
      // reports.
      return static_cast<INT_PTR>(action_("Lens Distortion", nullptr, KPIACT_PREVIEW, 6, &options_,
                                          2, source_, nullptr, reinterpret_cast<void**>(&result_),
                                          pcb));
    }, std::chrono::seconds(60));  // the preview of a change may be slow on a busy machine
  }

  HMODULE module_ = nullptr;
  PFN_k32kPiAction action_ = nullptr;
  LENSOPTION options_{};
  HBUF32 source_ = nullptr;
  // Filled in by the action and owned by the test from then on.
  HBUF32 result_ = nullptr;
};

// Follows values from the controls to the host's block. Sliders count in tenths, so 25 reads as
// 2.5 in the edit field. With the lock on, moving the second slider to -30 sets both amounts to
// -3.
TEST_F(LensDialog, FieldsSlidersLockAndOk) {
  std::string rotation, amount1, amount2, amount1AfterLock, side;
  vmbuitest::DialogScript script;
  // The first amount is read before the lock goes on, because the second slider overwrites it
  // afterwards.
  script.Set(143, "12").Read(143, &rotation)   // pulled to the limit
      .Set(149, "25").Read(150, &amount1)       // slider in tenths -> edit
      .Set(158, "-7.5").Read(158, &side)
      .Check(155, BST_CHECKED)
      .Set(152, "-30").Read(153, &amount2).Read(150, &amount1AfterLock)
      .Do([](wxDialog* dialog) {
        // The preview follows one second after the last change.
        for (int i = 0; i < 30; ++i) {
          // Thirty rounds of 50 ms make 1.5 seconds, longer than the preview's delay; wxYield lets
          // its timer fire in the meantime.
          wxMilliSleep(50);
          wxYield();
        }
        vmbuitest::SaveScreenshot(dialog, "lens-dialog");
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script), 1);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(rotation, "10");
  EXPECT_EQ(amount1, "2.5");
  EXPECT_EQ(side, "-7.5");
  EXPECT_EQ(amount2, "-3");
  EXPECT_EQ(amount1AfterLock, "-3");
  // The host's block holds what the dialog showed.
  EXPECT_EQ(options_.nSize, 280);
  EXPECT_EQ(options_.dRotation, 10);
  EXPECT_EQ(options_.correction.spherical.dAmountX, -3);
  EXPECT_EQ(options_.correction.spherical.dAmountY, -3);
  EXPECT_EQ(options_.correction.trapezoid.dSide, -7.5);
  EXPECT_EQ(options_.bLock, 1);
  // Slots must come back as zero, so that nothing from the dialog's run stays in a block the host
  // may store.
  EXPECT_EQ(options_.nWarpSlot, 0u);
  EXPECT_EQ(options_.correction.trapezoid.nHorzListsSlot, 0u);
  ASSERT_NE(result_, nullptr);
  EXPECT_NE(Pixels(result_), Pixels(source_));
}

// Drags the spherical marker to a far but allowed place, then beyond the range. The last allowed
// position has to stay, even though the button is released at the refused one.
TEST_F(LensDialog, CentreMarkersAreDraggedWithinTheirRange) {
  // The preview is 500 x 375; the spherical centre starts in its middle.
  bool found = true;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* dialog) {
          HWND view = AfterView(dialog);
          found = view != nullptr;
          if (!view) return;
          // The preview scales 640 x 480 to 500 x 375, so 50 % lies at x = 250 and at y = 187.5,
          // cut to 187.
          const POINT centre = ViewPoint(view, POINT{250, 187});
          // The hand shows over a marker, and only there.
          wxWindow* viewWindow = kxvWindow(view);
          // A failed assertion in here leaves just this step, not the test; the script goes on to
          // press OK.
          ASSERT_NE(viewWindow, nullptr);
          ::SendMessage(view, WM_MOUSEMOVE, 0, At(centre));
          EXPECT_TRUE(viewWindow->GetCursor().IsOk());
          ::SendMessage(view, WM_MOUSEMOVE, 0, At(ViewPoint(view, POINT{100, 100})));
          // Away from the markers the view has no cursor of its own set, which reads as an invalid
          // one.
          EXPECT_FALSE(viewWindow->GetCursor().IsOk());
          ::SendMessage(view, WM_LBUTTONDOWN, 1, At(centre));
          EXPECT_TRUE(viewWindow->GetCursor().IsOk());
          ::SendMessage(view, WM_MOUSEMOVE, 1, At(ViewPoint(view, POINT{600, 75})));   // 120 %, 20 %
          ::SendMessage(view, WM_MOUSEMOVE, 1, At(ViewPoint(view, POINT{800, 187})));  // 160 %: ignored
          ::SendMessage(view, WM_LBUTTONUP, 0, At(ViewPoint(view, POINT{800, 187})));
          // A click beside both markers is the view's own.
          const POINT away = ViewPoint(view, POINT{20, 20});
          EXPECT_EQ(::SendMessage(view, WM_LBUTTONDOWN, 1, At(away)), 0);
          ::SendMessage(view, WM_LBUTTONUP, 0, At(away));
        })
      .Do([](wxDialog* dialog) {
        // Waits 1.5 seconds again, so that the screenshot can show the preview for the moved
        // centre.
        for (int i = 0; i < 30; ++i) {
          wxMilliSleep(50);
          wxYield();
        }
        vmbuitest::SaveScreenshot(dialog, "lens-dialog-markers");
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script), 1);
  ASSERT_TRUE(found);
  // x = 600 of 500 gives 120 %, and y = 75 of 375 gives 20 %.
  EXPECT_EQ(options_.correction.spherical.dCenterX, 120);
  EXPECT_EQ(options_.correction.spherical.dCenterY, 20);
  // Both markers start at 50 %, one on top of the other. An unchanged reference point shows that
  // the drag took the spherical one.
  EXPECT_EQ(options_.correction.trapezoid.dRefX, 50);
  EXPECT_EQ(options_.correction.nActiveGroup, 0);
}

TEST_F(LensDialog, CommandButtonsShowPicturesAndTips) {
  // Findings are gathered while the dialog is open and reported once it has closed, so one missing
  // button does not hide the others.
  std::vector<std::string> problems;
  vmbuitest::DialogScript script;
  // Cancels any modal dialog over `keep`, as a user closing the region picker.
  struct PickCanceller : wxTimer {
    // The lens dialog itself, which is modal too and must stay open.
    wxDialog* keep = nullptr;
    void Watch(wxDialog* over) {
      keep = over;
      // Fires every 100 ms until stopped. A press that opens another modal dialog holds up the
      // script, so the closing has to come from a timer.
      wxTimer::Start(100);
    }
    void Notify() override {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d != keep && d->IsModal()) d->EndModal(wxID_CANCEL);
    }
  } canceller;
  script.Do([&](wxDialog* dialog) {
          const std::pair<int, const char*> tips[] = {{102, "Preview the result"},
                                                      {103, "Select a region on the image"},
                                                      {104, "Add this effect to the Stylebox"}};
          for (auto [id, tip] : tips) {
            auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(id));
            if (!button) {
              problems.push_back("no button " + std::to_string(id));
              continue;
            }
            // These buttons show a picture in place of text, so a label left on one counts as a
            // problem too.
            if (!button->GetBitmap().IsOk() || !button->GetLabel().empty())
              problems.push_back("no picture on " + std::to_string(id));
            if (button->GetToolTipText() != tip) problems.push_back("tip of " + std::to_string(id));
          }
          // One picture: nothing to pick from.
          wxWindow* pick = dialog->FindWindow(101);
          // The button has to exist but be neither visible nor usable.
          if (!pick || pick->IsShown() || pick->IsEnabled()) problems.push_back("pick button offered");
          // The centre marker switches are pictures that stay pressed.
          for (int id : {148, 156}) {
            auto* toggle = dynamic_cast<wxToggleButton*>(dialog->FindWindow(id));
            // Both switches start pressed because the default block shows both centres.
            if (!toggle || !toggle->GetBitmap().IsOk() || !toggle->GetValue())
              problems.push_back("marker switch " + std::to_string(id));
          }
        })
      .Check(148, BST_UNCHECKED)
      .Do([&](wxDialog* dialog) {
        // Its label follows it.
        if (wxWindow* label = dialog->FindWindow(165); !label || label->IsEnabled())
          problems.push_back("label 165 still enabled");
      })
      // A cancelled region pick (or none, without the picker's library
      // beside the program) leaves the dialog as it was.
      .Do([&](wxDialog* dialog) { canceller.Watch(dialog); })
      .Press(103)
      .Do([&](wxDialog*) { canceller.Stop(); })
      .Set(150, "3")
      .Press(IDOK);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  for (const std::string& p : problems) ADD_FAILURE() << p;
  // The amount typed after the cancelled pick arrives, so the dialog was still working.
  EXPECT_EQ(options_.correction.spherical.dAmountX, 3);
  // Switching off one marker must leave the flag of the other alone.
  EXPECT_EQ(options_.bShowSphericalCentre, 0);
  EXPECT_EQ(options_.bShowTrapezoidCentre, 1);
  ASSERT_NE(result_, nullptr);
  EXPECT_NE(Pixels(result_), Pixels(source_));
}

// A host that hands over three objects, each the test's source.
struct ThreeObjects {
  // The callback is a plain function without an object, so it finds the test's data here. A test
  // sets this before the dialog opens and clears it before the object goes out of scope.
  static ThreeObjects*& Current() {
    static ThreeObjects* objects = nullptr;
    return objects;
  }
  static int Callback(int code, INT_PTR count, INT_PTR, void* data) {
    ThreeObjects* self = Current();
    if (!self) return 1;
    if (code == KPICB_OBJECT_COUNT) *static_cast<int*>(data) = 3;
    // The plug-in states how many entries it has room for; the loop stops at that number or at
    // three, whichever is smaller, so neither array is overrun.
    if (code == KPICB_OBJECTS2)
      for (INT_PTR i = 0; i < count && i < 3; ++i)
        static_cast<tagMultObj2*>(data)[i] = tagMultObj2{self->source, nullptr, reinterpret_cast<void**>(&self->results[i]), nullptr};
    return 1;
  }
  // Borrowed from the fixture, which frees it; the three entries share this one picture.
  HBUF32 source = nullptr;
  HBUF32 results[3] = {};
};

// With three objects the pick button is shown and enabled, unlike with a single picture. Pressing
// it must leave the dialog able to take Cancel.
TEST_F(LensDialog, SeveralObjectsOfferThePickButton) {
  ThreeObjects objects;
  objects.source = source_;
  ThreeObjects::Current() = &objects;
  DSAIK32PCB pcb{0, &ThreeObjects::Callback, nullptr, 0, 0};
  bool shown = false;
  wxString tip;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* dialog) {
          wxWindow* pick = dialog->FindWindow(101);
          shown = pick && pick->IsShown() && pick->IsEnabled();
          if (pick) tip = pick->GetToolTipText();
        })
      .Press(101)
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script, &pcb), 0);
  ThreeObjects::Current() = nullptr;
  // The plug-in was given the addresses of these handles, so a picture it left there has to be
  // freed here.
  for (HBUF32 b : objects.results)
    if (b) buf32Free(b);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(shown);
  EXPECT_EQ(tip, "Pick an object from the selected objects");
}

TEST_F(LensDialog, AStoppedLargePreviewKeepsTheDialogOpen) {
  // An interruptible host; Esc is down while the large preview is made.
  DSAIK32PCB pcb{1, [](int, INT_PTR, INT_PTR, void*) { return 1; }, nullptr, 0, 100};
  bool escape = false;
  // Replaces the real key with a variable that the script can switch, so the test does not depend
  // on the keyboard.
  SetEscapeKeyProbe([&] { return escape; });
  vmbuitest::DialogScript script;
  // Esc goes down after the amount is set and comes up before OK. It therefore stops the large
  // preview but not the final run, which has to deliver a picture.
  script.Set(150, "4")
      .Do([&](wxDialog*) { escape = true; })
      .Press(102)
      .Do([&](wxDialog*) { escape = false; })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &pcb), 1);
  // The probe refers to a local variable and must be gone before the test returns.
  SetEscapeKeyProbe(nullptr);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // Stopping a preview must not leave an error behind for the host to find.
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(options_.correction.spherical.dAmountX, 4);
  ASSERT_NE(result_, nullptr);
  EXPECT_NE(Pixels(result_), Pixels(source_));
}

// What the host heard through its callback.
struct HostCalls {
  // Reached through a static pointer because the callback carries no object; while it is null the
  // requests are answered with 1 and not stored.
  static HostCalls*& Current() {
    static HostCalls* calls = nullptr;
    return calls;
  }
  static int Callback(int code, INT_PTR, INT_PTR p2, void* data) {
    if (code == KPICB_CHOOSE_COLOR && Current()) {
      ++Current()->colourQuestions;
      *static_cast<COLORREF*>(data) = 0x0000FF;  // red
      return 1;
    }
    if (code == KPICB_ADD_PRESET_DIRECT && Current()) {
      const auto* request = static_cast<const KPVIEWADDREQUEST*>(data);
      // A std::string cannot be made from a null pointer, so a missing title becomes an empty one.
      Current()->presetName = request->title ? request->title : "";
      Current()->presetSize = request->optionSize;
      // The block is copied at once, because the request is the plug-in's and need not outlive the
      // call.
      if (request->options) std::memcpy(&Current()->preset, request->options, sizeof(LENSOPTION));
      return 1;
    }
    // The second value carries the block's size and data the block itself. It is read as a full
    // LENSOPTION, so a current 280-byte block is expected.
    if (code == KPICB_OPTIONS_CHANGED && Current()) {
      Current()->size = static_cast<int>(p2);
      std::memcpy(&Current()->block, data, sizeof(LENSOPTION));
    }
    return 1;
  }
  int size = 0;
  int colourQuestions = 0;
  LENSOPTION block{};
  std::string presetName;
  int presetSize = 0;
  LENSOPTION preset{};
};

// The palette gets the settings while the dialog is open, so a later Cancel does not take them
// back, although the action still returns 0.
TEST_F(LensDialog, SettingsGoToThePresetPalette) {
  HostCalls calls;
  HostCalls::Current() = &calls;
  DSAIK32PCB pcb{0, &HostCalls::Callback, nullptr, 0, 0};
  vmbuitest::DialogScript script;
  script.Set(158, "12.5").Press(104).Press(IDCANCEL);
  EXPECT_EQ(Run(script, &pcb), 0);
  HostCalls::Current() = nullptr;
  EXPECT_EQ(calls.presetName, "KPI Lens Distortion-2");
  EXPECT_EQ(calls.presetSize, 280);
  EXPECT_EQ(calls.preset.nSize, 280);
  // The preset carries the value typed just before, not the block that the host passed in.
  EXPECT_EQ(calls.preset.correction.trapezoid.dSide, 12.5);
  EXPECT_EQ(calls.preset.correction.nActiveGroup, 0);
  EXPECT_EQ(calls.preset.correction.trapezoid.nHorzListsSlot, 0u);
}

TEST_F(LensDialog, TheHostChoosesTheBackgroundColour) {
  HostCalls calls;
  HostCalls::Current() = &calls;
  DSAIK32PCB pcb{0, &HostCalls::Callback, nullptr, 0, 0};
  vmbuitest::DialogScript script;
  // A turn is needed to uncover corners; without one the background colour would not show in the
  // result.
  script.Set(143, "5")
      .Do([](wxDialog* dialog) {
        wxWindow* swatch = dialog->FindWindow(111);
        ASSERT_NE(swatch, nullptr);
        // The click is handed straight to the swatch's handler, so the real pointer and the
        // window's position do not matter.
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(swatch);
        swatch->GetEventHandler()->ProcessEvent(click);
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &pcb), 1);
  HostCalls::Current() = nullptr;
  // One click must ask the host exactly once.
  EXPECT_EQ(calls.colourQuestions, 1);
  EXPECT_EQ(options_.correction.crBackground, 0x0000FFu);
  // The corners the rotation uncovered are red.
  ASSERT_NE(result_, nullptr);
  BYTE corner[3] = {};
  buf32GetMem(result_, 0, 0, 1, 1, corner);
  // A COLORREF holds red in its low byte, and the buffer stores red first, so 0x0000FF arrives as
  // 255, 0, 0.
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 0);
  EXPECT_EQ(corner[2], 0);
}

// An old block is converted for the dialog, but the host's memory is shorter than today's layout,
// so the new block must not be written over it.
TEST_F(LensDialog, AnOlderBlockComesBackInTheCurrentLayout) {
  // A 240-byte block of an older version, its amount out of today's range.
  options_.nSize = 240;
  options_.correction.spherical.dAmountX = 25;
  // Set to 0 on purpose: a 240-byte block has no such field, so the converted block must hold 1
  // whatever stands here.
  options_.correction.trapezoid.bRescale = 0;
  // Taken over the full current layout, so the later comparison would also catch a write past the
  // first 240 bytes.
  const LENSOPTION stored = options_;
  HostCalls calls;
  HostCalls::Current() = &calls;
  DSAIK32PCB pcb{0, &HostCalls::Callback, nullptr, 0, 0};
  std::string amount;
  vmbuitest::DialogScript script;
  script.Read(150, &amount).Press(IDOK);
  EXPECT_EQ(Run(script, &pcb), 1);
  HostCalls::Current() = nullptr;
  // 25 is above the limit and is pulled to 10 before the field is filled.
  EXPECT_EQ(amount, "10");
  // The host's short block is left alone; the new one comes through the callback.
  EXPECT_EQ(std::memcmp(&stored, &options_, sizeof stored), 0);
  EXPECT_EQ(calls.size, 280);
  EXPECT_EQ(calls.block.nSize, 280);
  EXPECT_EQ(calls.block.correction.spherical.dAmountX, 10);
  EXPECT_EQ(calls.block.correction.trapezoid.bRescale, 1);
  EXPECT_EQ(calls.block.correction.trapezoid.nHorzListsSlot, 0u);
}

// Changes the rotation, an amount and the lock, so that the reset has something to undo in each.
TEST_F(LensDialog, ResetGoesBackToTheDefaultsOnTheWholePicture) {
  std::string rotation, amount;
  vmbuitest::DialogScript script;
  script.Set(143, "4").Set(150, "-2.5").Check(155, BST_CHECKED)
      .Do([](wxDialog*) {
        // Gives the preview time to run with the changed values, so the reset also has to replace
        // a picture that was already turned.
        for (int i = 0; i < 30; ++i) {
          wxMilliSleep(50);
          wxYield();
        }
      })
      .Press(138)
      .Read(143, &rotation).Read(150, &amount)
      .Press(IDOK);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(rotation, "0");
  EXPECT_EQ(amount, "0");
  EXPECT_EQ(options_.dRotation, 0);
  EXPECT_EQ(options_.correction.spherical.dAmountX, 0);
  EXPECT_EQ(options_.bLock, 0);
  ASSERT_NE(result_, nullptr);
  // Equal pixels show that OK used the reset values and not the turned picture from before.
  EXPECT_EQ(Pixels(result_), Pixels(source_));
}

// OK without a change still counts as success and must deliver a picture. It has to be a buffer of
// its own, because TearDown frees both the result and the source.
TEST_F(LensDialog, OkWithDefaultsHandsBackTheSource) {
  vmbuitest::DialogScript script;
  script.Press(IDOK);
  EXPECT_EQ(Run(script), 1);
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(Pixels(result_), Pixels(source_));
}

TEST_F(LensDialog, CancelKeepsTheOptionsAndRecordsTheCancel) {
  const LENSOPTION before = options_;
  vmbuitest::DialogScript script;
  // The amount is changed first, so that options written back in spite of Cancel would show in the
  // comparison.
  script.Set(150, "4").Press(IDCANCEL);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(std::memcmp(&before, &options_, sizeof before), 0);
  // Cancelling the dialog returns 0 like a failure; the recorded code is what lets a host tell the
  // two apart.
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 5200);
}

// Help opens the plug-ins' help book beside the plug-in at the lens topic.
TEST_F(LensDialog, HelpOpensTheLensTopic) {
  std::vector<platform::HelpRequest> asked;
  // Catches the request in place of a help viewer and answers true for opened. The earlier opener
  // comes back when this object goes out of scope.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& request) {
    asked.push_back(request);
    return true;
  });
  vmbuitest::DialogScript script;
  script.Press(105).Press(IDCANCEL);
  Run(script);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // One press must ask for help once; the assertion also guards the element access below.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].file.filename(), "kpi.hlp");
  // The folder is found from the address of the action function, so the book is expected beside
  // the loaded plug-in and not beside the test program.
  EXPECT_EQ(asked[0].file.parent_path(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(action_)).parent_path());
  EXPECT_EQ(asked[0].topic, 1191u);
}

}  // namespace
