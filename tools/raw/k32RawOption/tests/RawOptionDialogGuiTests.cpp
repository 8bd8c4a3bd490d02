// The "Open Camera RAW File" dialog on a DNG, driven as a user would: the
// as-shot estimate shown, edits that keep or restore their values, a typed
// temperature that makes the scenario "Custom", a scenario chosen, four turns
// each way, a cancel, and the size remembered for the next run. Screenshots
// are kept beside the test program.

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/textctrl.h>

#include <cstring>
#include <string>

#include "RawHistogramWnd.h"
#include "RawOptionDialog.h"
#include "RawOptionObject.h"
#include "testing/RawDng.h"
#include "k32RawAdjust/RawAdjust.h"
#include "k32RawOption/RawOption.h"
#include "platform/Registry.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

// SetRawOption takes the exposure as an int that carries the float's bit pattern, so the bytes are
// copied, not converted: 0.5f becomes 0x3F000000, where a cast would give 0.
int FloatBits(float f) {
  int bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

int Progress(int) { return 1; }

std::string MakeDng() {
  rawtest::DngSpec s;
  s.width = 300;
  s.height = 200;
  s.scene = [](float u, float v, float rgb[3]) {
    rgb[0] = 0.15f + 0.6f * u;
    rgb[1] = 0.2f + 0.5f * v;
    // Blue falls as u grows and is dimmed on alternate cells of an 8 by 6 checkerboard. At u =
    // 0.3, v = 0.2 the cell indices are 2 and 1, their sum is odd, and blue is 0.25 + 0.4 * 0.7 =
    // 0.53.
    rgb[2] = 0.25f + 0.4f * (1 - u) * ((static_cast<int>(u * 8) + static_cast<int>(v * 6)) % 2);
  };
  const auto path = vmbtest::MakeScratchDir() / "shot.dng";
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function returning a string.
  EXPECT_TRUE(rawtest::WriteDng(path, s));
  return path.string();
}

// Every dialog run needs a fresh object, because GetRawOption ends the current one. The defaults
// go in unchanged, so later checks can compare against them.
void NewObject() {
  _RAW_OPTION d{};
  GetDefaultRawOption(&d);
  SetRawOption(d.applyToAll, d.whiteBalance, d.temperature, d.tint, FloatBits(d.exposure), d.brightness,
               d.saturation, d.shadow, d.sharpness, d.luminanceNoise, d.colorNoise, d.rotation, d.colorType,
               nullptr, d.halfSize, d.quickInterpolate, 0, 0, 0);
  SetDemosaicCB(Progress);
}

// Waits for the decode and the view.
void WaitForPreview(wxDialog*) {
  // Running() is null until the dialog is up, hence the test before View(). If this wait fails,
  // ASSERT leaves the function, so the next wait can use Running() unchecked.
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [] { return CRawOptionDlg::Running() && CRawOptionDlg::Running()->View() != nullptr; }, "the preview"));
  ASSERT_TRUE(vmbuitest::PumpUntil([] { return CRawOptionDlg::Running()->Renders() > 0; }, "a developed block"));
}

// A missing control yields "?", so a comparison fails with a readable value instead of
// dereferencing null.
std::string Text(wxDialog* d, int id) {
  auto* t = vmbuitest::FindControl<wxTextCtrl>(d, id);
  return t ? t->GetValue().ToStdString() : std::string("?");
}

int Scenario(wxDialog* d) {
  auto* c = vmbuitest::FindControl<wxComboBox>(d, 3013);
  return c ? c->GetSelection() : -1;
}

// `after` must be a count read before the action under test; read later, it could already include
// the awaited refresh and the wait would time out.
void WaitRefresh(wxDialog*, int after) {
  ASSERT_TRUE(vmbuitest::PumpUntil([after] { return CRawOptionDlg::Running()->Refreshes() > after; }, "a refresh"));
}

}  // namespace

// The steps are only queued here and run inside script.Run, so the locals they capture by
// reference are filled in then and can be checked only after Run returns.
TEST(RawOptionDialog, EditsScenarioAndTurns) {
  const std::string path = MakeDng();
  ResetRawAdjustSettings();
  NewObject();
  std::string asShotTemp, asShotTint, customScenario, daylightTemp;
  int refreshes = 0;
  vmbuitest::DialogScript script;
  script.Do(WaitForPreview)
      .Do([&](wxDialog* d) {
        // As shot: the edits show the engine's estimate.
        asShotTemp = Text(d, 3015);
        asShotTint = Text(d, 3022);
        EXPECT_EQ(Scenario(d), 0);
        ASSERT_NE(CRawOptionDlg::Running()->Histogram()->LargestCount(), -1);
      })
      .Set(3022, "-")  // tint: a lone sign keeps the value
      .Do([&](wxDialog* d) { EXPECT_EQ(Text(d, 3022), "-"); })
      .Set(3022, asShotTint)
      .Set(3017, "-")  // brightness: restored at once
      .Do([&](wxDialog* d) { EXPECT_EQ(Text(d, 3017), "0"); })
      .Set(3015, "6000")
      .Do([&](wxDialog* d) {
        EXPECT_EQ(Scenario(d), 0);  // not before half a second
        // Pumping messages lets the dialog's timer fire; the scenario changes from there, not in
        // the edit itself.
        ASSERT_TRUE(vmbuitest::PumpUntil([d] { return Scenario(d) == 8; }, "Custom"));
        customScenario = std::to_string(Scenario(d));
        // Counted once the scenario reads Custom, so the wait below needs a further refresh after
        // that change.
        refreshes = CRawOptionDlg::Running()->Refreshes();
        WaitRefresh(d, refreshes);
      })
      .Do([&](wxDialog* d) {
        refreshes = CRawOptionDlg::Running()->Refreshes();
        auto* combo = vmbuitest::FindControl<wxComboBox>(d, 3013);
        combo->SetSelection(2);
        // SetSelection sends no event in wxWidgets, so the choice is announced by hand with the
        // same index, 2, or the dialog would not react to it.
        wxCommandEvent e(wxEVT_COMBOBOX, 3013);
        e.SetInt(2);
        e.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(e);
        WaitRefresh(d, refreshes);
        daylightTemp = Text(d, 3015);
      });
  for (int i = 0; i < 4; ++i) script.Press(3008);
  script.Do([&](wxDialog* d) {
          // Turns add up without wrapping at a full circle: 4 * 90 gives 360, not 0.
          EXPECT_EQ(CRawOptionDlg::Running()->Options().rotation, 360);
          vmbuitest::PumpPending();
          EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "raw_option_dialog").empty());
        })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(InvokeRawOptionDB(path.c_str(), 300, 200)); },
                       vmbuitest::kBusyMachineLimit),
            1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // 4750 is the default temperature; any other text shows that the estimate replaced it in the
  // edit.
  EXPECT_NE(asShotTemp, "4750");
  EXPECT_EQ(customScenario, "8");
  EXPECT_EQ(daylightTemp, "5500");
  _RAW_OPTION o{};
  GetRawOption(&o);
  EXPECT_EQ(o.rotation, 360);
  EXPECT_EQ(o.whiteBalance, kWbDaylight);
  EXPECT_EQ(o.temperature, 5500);

  // Counterclockwise four times: back to 0. On the way, the pan cursor
  // shows over the picture only while it is larger than the view.
  NewObject();
  vmbuitest::DialogScript back;
  std::vector<int> panCursor;  // after fit, zoomed in, back to fit
  auto cursorAtCentre = [&](wxDialog*) {
    wxWindow* view = platform::ui::GetHandleWindow(CRawOptionDlg::Running()->View());
    ASSERT_NE(view, nullptr);
    const wxSize c = view->GetClientSize();
    // Clearing the cursor first means that a valid one found after the mouse move was set by that
    // move, not left from an earlier call.
    view->SetCursor(wxNullCursor);
    // SendMessage returns only after the message is handled, so the cursor can be read on the next
    // line without pumping.
    SendMessage(CRawOptionDlg::Running()->View(), WM_MOUSEMOVE, 0,
                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(c.x / 2), static_cast<WORD>(c.y / 2))));
    panCursor.push_back(view->GetCursor().IsOk() ? 1 : 0);
    EXPECT_EQ(CRawOptionDlg::Running()->CanPanAt(c.x / 2, c.y / 2), panCursor.back() == 1);
  };
  back.Do(WaitForPreview).Do(cursorAtCentre);
  // These presses enlarge the picture past the view, and 3005 fits it again, which gives the 0, 1,
  // 0 expected in panCursor.
  for (int i = 0; i < 4; ++i) back.Press(3002);
  back.Do(cursorAtCentre).Press(3005).Do(cursorAtCentre);
  for (int i = 0; i < 4; ++i) back.Press(3007);
  back.Press(IDOK);
  EXPECT_EQ(back.Run([&] { return static_cast<INT_PTR>(InvokeRawOptionDB(path.c_str(), 300, 200)); },
                     vmbuitest::kBusyMachineLimit),
            1);
  GetRawOption(&o);
  EXPECT_EQ(o.rotation, 0);
  EXPECT_EQ(panCursor, (std::vector<int>{0, 1, 0}));
}

TEST(RawOptionDialog, CancelEndsTheObject) {
  const std::string path = MakeDng();
  NewObject();
  vmbuitest::DialogScript script;
  script.Do(WaitForPreview).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(InvokeRawOptionDB(path.c_str(), 300, 200)); },
                       vmbuitest::kBusyMachineLimit),
            0);
  _RAW_OPTION o{};
  GetRawOption(&o);
  const _RAW_OPTION zero{};
  // After a cancel the record must be all zero, the same answer as when no object exists.
  EXPECT_EQ(std::memcmp(&o, &zero, sizeof o), 0);
  // A file that is no RAW file ends the dialog as cancelled.
  const auto junk = vmbtest::MakeScratchDir() / "junk.dng";
  vmbtest::WriteFile(junk, "not a raw file");
  NewObject();
  vmbuitest::DialogScript none;
  // The script has no steps, so no button is pressed: the dialog has to close by itself for Run to
  // return 0.
  EXPECT_EQ(none.Run([&] { return static_cast<INT_PTR>(InvokeRawOptionDB(junk.c_str(), 300, 200)); },
                     vmbuitest::kBusyMachineLimit),
            0);
}

TEST(RawOptionDialog, SizeIsRememberedAndNeverBelowTheFirst) {
  const std::string path = MakeDng();
  wxSize first, grown, again, smallest;
  NewObject();
  vmbuitest::DialogScript script;
  script.Do(WaitForPreview)
      .Do([&](wxDialog* d) {
        first = d->GetSize();
        grown = wxSize(first.x + 120, first.y + 40);
        // Asks for less than the opening size; the size read back after pumping must not be below
        // `first` in either direction.
        d->SetSize(200, 200);
        vmbuitest::PumpPending();
        smallest = d->GetSize();
        d->SetSize(grown);
        ASSERT_TRUE(vmbuitest::PumpUntil([&] { return d->GetSize() == grown; }, "grown"));
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "raw_option_dialog_grown").empty());
      })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(InvokeRawOptionDB(path.c_str(), 300, 200)); },
                       vmbuitest::kBusyMachineLimit),
            1);
  _RAW_OPTION o{};
  GetRawOption(&o);
  EXPECT_GE(smallest.x, first.x);
  EXPECT_GE(smallest.y, first.y);

  // The size has to outlive the options object, since this run starts from a new one with default
  // settings.
  NewObject();
  vmbuitest::DialogScript second;
  second.Do(WaitForPreview).Do([&](wxDialog* d) { again = d->GetSize(); }).Press(IDOK);
  EXPECT_EQ(second.Run([&] { return static_cast<INT_PTR>(InvokeRawOptionDB(path.c_str(), 300, 200)); },
                       vmbuitest::kBusyMachineLimit),
            1);
  GetRawOption(&o);
  const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
  // The remembered size is limited to the screen in each direction separately: a grown size of 920
  // by 640 on a 1024 by 600 screen should reopen as 920 by 600.
  EXPECT_EQ(again.x, std::min(grown.x, screen.width));
  EXPECT_EQ(again.y, std::min(grown.y, screen.height));
}
