// The profile selection dialogs and the profile editor under a display: the
// filtered list, More and Less, OK making the chosen profile current, a new
// profile written and listed, and the program's own profiles kept as they are.

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../src/ProfileCatalog.h"
#include "../ui/ProfileUi.h"
#include "kvwmeprofile/kvWMEProfile.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace kvp::ui;

namespace {

// Each test lets a DialogScript work through a modal dialog: the steps are queued first, then Run
// calls the function that opens the dialog and hands back its result. Values that steps store
// through captured references are therefore checked only after Run. The fixture starts the profile
// library before every test and ends it before the base class tears the display down. Results are
// confirmed from outside the dialog as well, by asking the library for its current profile or by
// reading the files on disk.
class ProfileDialogTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_EQ(kvWMEProfileInit(nullptr), 1);
  }
  void TearDown() override {
    kvWMEProfileUninit();
    UiTest::TearDown();
  }
};

// A missing list box gives an empty result instead of a failure, so callers have to check for a
// size or an entry that they expect.
std::vector<std::string> Entries(wxDialog* d, int id) {
  std::vector<std::string> out;
  if (auto* list = vmbuitest::FindControl<wxListBox>(d, id))
    for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(list->GetString(i).utf8_string());
  return out;
}

TEST_F(ProfileDialogTest, SelectionFiltersShowsDetailsAndMakesTheChoiceCurrent) {
  int collapsed = 0, expanded = 0, step = 0;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        // Variable bit rate is not allowed by the settings: the constant-quality
        // profile is left out; sound-only and silent profiles pass the filter.
        const std::vector<std::string> names = Entries(d, kList);
        // The starting set has seven profiles; without the constant-quality one, six remain.
        EXPECT_EQ(names.size(), 6u);
        for (const std::string& n : names) EXPECT_EQ(n.find("constant quality"), std::string::npos) << n;
        auto* details = vmbuitest::FindControl<wxTextCtrl>(d, kDetails);
        // A fatal assertion inside a step leaves only that lambda. The script goes on, and the
        // checks after Run still execute.
        ASSERT_NE(details, nullptr);
        EXPECT_FALSE(details->IsShown());
        EXPECT_TRUE(d->FindWindow(kMore)->IsShown());
        EXPECT_FALSE(d->FindWindow(kLess)->IsShown());
        collapsed = d->GetSize().y;
        // The hidden details field already has its final height, so the expected growth can be
        // taken while the dialog is collapsed. It is compared with expanded - collapsed after the
        // run.
        step = details->GetSize().y + kDetailsGap;
      })
      .Press(kMore)
      .Do([&](wxDialog* d) {
        auto* details = vmbuitest::FindControl<wxTextCtrl>(d, kDetails);
        EXPECT_TRUE(details->IsShown());
        EXPECT_NE(details->GetValue().Find("640 x 480"), wxNOT_FOUND) << details->GetValue();
        EXPECT_FALSE(d->FindWindow(kMore)->IsShown());
        expanded = d->GetSize().y;
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "profile-selection-details").empty());
      })
      .Press(kLess)
      .Do([&](wxDialog* d) { EXPECT_EQ(d->GetSize().y, collapsed); })
      .Select(kList, 2)
      .Press(1);
  // Before OK the script chose row 2. Rows count within the filtered list, so changing these flags
  // can make the same row mean another profile.
  EXPECT_EQ(script.Run([] { return kvWMESelectProfileDB(nullptr, nullptr, KVP_ACCEPT_AUDIO | KVP_ACCEPT_VIDEO_ONLY); }),
            1);
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(expanded - collapsed, step);
  const char* name = nullptr;
  ASSERT_EQ(kvWMEGetCurProfileName(&name), 1);
  EXPECT_STREQ(name, "MPEG-2 video (720 x 576)");

  // Cancel keeps the current profile.
  vmbuitest::DialogScript cancel;
  // A row is chosen before button 2 is pressed, so a dialog that applied the choice at once,
  // without waiting for OK, would be noticed. Run gives 0 here and 1 for OK.
  cancel.Select(kList, 0).Press(2);
  EXPECT_EQ(cancel.Run([] { return kvWMESelectProfileDB(nullptr, nullptr, KVP_ACCEPT_AUDIO); }), 0);
  ASSERT_EQ(kvWMEGetCurProfileName(&name), 1);
  EXPECT_STREQ(name, "MPEG-2 video (720 x 576)");
}

TEST_F(ProfileDialogTest, ShortSelectionAndMissingTemplates) {
  HINSTANCE resources = LoadResourceLibrary("kvCaptureRC");
  ASSERT_NE(resources, nullptr);
  vmbuitest::DialogScript script;
  std::string details;
  // The description is read after the combo box has moved to row 1 and before OK closes the
  // dialog, so it shows that the text follows the selection.
  script.Select(kCombo, 1).Read(kDescription, &details).Do([](wxDialog* d) {
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "profile-selection-short").empty());
  }).Press(1);
  // The final 0 opens the short form with the combo box. The resources are passed in by the caller
  // here, so they must stay loaded until Run returns.
  EXPECT_EQ(script.Run([&] { return kvpUiSelectProfile(nullptr, resources, nullptr, KVP_ACCEPT_AUDIO, 0); }), 1);
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_NE(details.find("1280 x 720"), std::string::npos) << details;
  const char* name = nullptr;
  ASSERT_EQ(kvWMEGetCurProfileName(&name), 1);
  EXPECT_STREQ(name, "MPEG-4 video in AVI (1280 x 720)");
  FreeResourceLibrary(resources);

  // Without the templates the dialogs do not open.
  EXPECT_EQ(kvpUiSelectProfile(nullptr, nullptr, nullptr, KVP_ACCEPT_AUDIO, 1), -1);
  // A folder is given because the editor also answers -1 for a null one; this way the failure
  // comes from the templates.
  EXPECT_EQ(kvpUiEditProfiles(nullptr, nullptr, "/tmp"), -1);
}

// Sends the button's command event directly. ProcessEvent returns only when the handler is done,
// so a click that opens a modal form does not come back until that form has closed. The event
// travels from the button up to the dialog, where the editor has bound its handlers by id.
void Click(wxDialog* d, int id) {
  wxWindow* button = d->FindWindow(id);
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

TEST_F(ProfileDialogTest, EditorWritesNewProfilesAndKeepsTheProgramsOwn) {
  char folder[MAX_PATH] = {};
  ASSERT_TRUE(kvWMEGetProfileFolder(folder, sizeof folder));
  const std::string shipped = fs::path(folder) / "01-mpeg4-avi-640.prx";
  // Taken before the editor opens, so that a rewrite of the shipped file would show even if its
  // contents came out the same.
  const fs::file_time_type before = fs::last_write_time(shipped);
  // Has to exist before the script runs, because the refusals raise their message boxes while the
  // editor is open.
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        // The profile form opens over the editor.
        vmbuitest::DialogScript form;
        // Only the name and the size are filled in. Container and encoders come from the defaults
        // of a new profile, which is enough for the form to accept OK.
        form.Set(kFieldName, "Holiday clips").Set(kFieldWidth, "800").Set(kFieldHeight, "600").Press(1);
        // The click must happen inside the inner Run: it blocks in the form's modal loop, and the
        // inner script is what fills in and closes that form.
        form.Run([&] {
          Click(d, kEditorNew);
          return 0;
        });
        EXPECT_TRUE(form.Errors().empty()) << (form.Errors().empty() ? "" : form.Errors()[0]);
      })
      .Do([&](wxDialog* d) {
        const std::vector<std::string> names = Entries(d, kEditorList);
        // The editor reloads its list after a successful save, so finding the name here covers
        // both the writing and the reading back.
        EXPECT_NE(std::find(names.begin(), names.end(), "Holiday clips"), names.end());
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "profile-editor").empty());
      })
      .Select(kEditorList, 0)
      .Press(kEditorEdit)
      .Press(kEditorDelete)
      .Press(2);
  EXPECT_EQ(script.Run([] { return kvWMEProfileManager(nullptr); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
  // Both changes of a shipped profile were refused with a message.
  EXPECT_EQ(boxes.Count(), 2u);
  // The number of boxes alone would not prove a refusal, since the question before a deletion is a
  // message box too. The file must also still exist with its old write time.
  EXPECT_TRUE(fs::exists(shipped));
  EXPECT_EQ(fs::last_write_time(shipped), before);

  KVPROFILE p{};
  // The file name is derived from the profile name: "Holiday clips" becomes
  // "user-holiday-clips.prx".
  ASSERT_TRUE(kvp::ReadProfile(fs::path(folder) / "user-holiday-clips.prx", p));
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
  // The library's table was rebuilt: the new profile can be made current.
  EXPECT_EQ(kvWMEGetProfileCount(), 8);
  // Part of a name is enough to select a profile; "Holiday" finds "Holiday clips".
  ASSERT_EQ(kvWMESetCurWMFProfile("Holiday"), 1);
}

// The capture dialogs of the resource library open by number with their
// controls under the numbers the capture code addresses.
TEST_F(ProfileDialogTest, CaptureDialogsOpenByNumberWithTheirControls) {
  HINSTANCE resources = LoadResourceLibrary("kvCaptureRC");
  ASSERT_NE(resources, nullptr);
  // FindControl takes the control class as a template argument, fixed at compile time. The table
  // stores this tag instead, and the switch below turns it into the matching call.
  enum class Kind { Text, Slider, Button, Combo, Gauge };
  struct Control {
    int id;
    Kind kind;
  };
  struct Case {
    UINT dialog;
    const char* title;
    std::vector<Control> controls;
  };
  const Case cases[] = {
      {12501, "来源音量", {{12507, Kind::Text}, {12506, Kind::Slider}, {12505, Kind::Button}, {12508, Kind::Button}}},
      {12502, "来源音量", {{12507, Kind::Text}, {12509, Kind::Text}, {12505, Kind::Button}, {12508, Kind::Button}}},
      {12521,
       "改变场顺序",
       {{1, Kind::Button},
        {2, Kind::Button},
        {12525, Kind::Combo},
        {12529, Kind::Text},
        {12526, Kind::Text},
        {12527, Kind::Gauge},
        {12528, Kind::Button}}},
  };
  for (const Case& c : cases) {
    // Adds the dialog number to every failure in this pass, since the same checks run for all
    // cases.
    SCOPED_TRACE(c.dialog);
    // Created on the heap because Destroy, not delete, is how wxWidgets disposes of a dialog.
    auto* dlg = new wxDialog;
    ASSERT_TRUE(platform::LoadDialogTemplate(resources, c.dialog, dlg, nullptr));
    EXPECT_EQ(dlg->GetTitle().utf8_string(), c.title);
    for (const Control& control : c.controls) {
      bool found = false;
      switch (control.kind) {
        case Kind::Text: found = vmbuitest::FindControl<wxStaticText>(dlg, control.id) != nullptr; break;
        case Kind::Slider: found = vmbuitest::FindControl<wxSlider>(dlg, control.id) != nullptr; break;
        case Kind::Button: found = vmbuitest::FindControl<wxButton>(dlg, control.id) != nullptr; break;
        case Kind::Combo: found = vmbuitest::FindControl<wxComboBox>(dlg, control.id) != nullptr; break;
        case Kind::Gauge: found = vmbuitest::FindControl<wxGauge>(dlg, control.id) != nullptr; break;
      }
      // Not a fatal check, so one run reports every missing control of a dialog by its id.
      EXPECT_TRUE(found) << control.id;
    }
    dlg->Destroy();
  }
  // The detection starts at nothing done.
  auto* order = new wxDialog;
  ASSERT_TRUE(platform::LoadDialogTemplate(resources, 12521, order, nullptr));
  EXPECT_EQ(vmbuitest::FindControl<wxStaticText>(order, 12526)->GetLabel(), "0");
  EXPECT_EQ(vmbuitest::FindControl<wxGauge>(order, 12527)->GetValue(), 0);
  order->Destroy();
  FreeResourceLibrary(resources);
}

}  // namespace
