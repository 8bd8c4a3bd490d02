// Auto-enhance from the main window, and the small dialogs around it: the
// auto-fix action (293), photo editor object files (469) and the frames'
// destination (291).

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>

#include <filesystem>

#include "FrameGuiFixture.h"
#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "browser/FolderModel.h"
#include "mainframe/AutoEnhanceRules.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/AutoFixActionDlg.h"
#include "mainframeui/KfoEditorDlg.h"
#include "mainframeui/SaveFramesDlg.h"
#include "platform/ui/ToolkitIds.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace autoenhance_gui {

// Each test drives a real main frame or dialog through a DialogScript, whose queued steps run
// while the modal dialog is up; the checks on results follow once Run has returned.
class AutoEnhanceCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // here before samples are made on a half-built fixture.
    if (!HasFatalFailure()) MakeSamples();
  }
  // Returns a script step rather than taking the picture at once. The name is captured by value
  // because the step runs after this call has returned.
  static std::function<void(wxDialog*)> Shot(const std::string& name) {
    return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
  }
  // Builds the expected message from the application's own string resource, so the checks follow
  // the resource text instead of repeating its wording.
  static std::string Text(UINT id, const std::string& arg = {}) {
    return appcommon::FormatText(appcore::LoadAppString(id), {arg});
  }
};

TEST_F(AutoEnhanceCommandsTest, TheMenuRunsTheEnhancementAfterAskingHowToSave) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  // The placeholder became a submenu of the four entries, with their keys.
  wxMenuItem* item = f->GetMenuBar()->FindItem(platform::ui::ToolkitId(autoenhcmd::kAutoEnhanceMenu));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetSubMenu(), nullptr);
  EXPECT_EQ(item->GetSubMenu()->GetMenuItemCount(), 4u);
  // The entries' ids are consecutive, running from kFirstEntry to kFirstEntry + 3.
  for (UINT id = autoenhcmd::kFirstEntry; id < autoenhcmd::kFirstEntry + 4; ++id)
    EXPECT_NE(item->GetSubMenu()->FindItem(platform::ui::ToolkitId(id)), nullptr) << id;
  const std::vector<ACCEL>& keys = f->GetAccelerators();
  // The flags are compared as a whole, so a key with one modifier more or less does not count as a
  // match.
  EXPECT_NE(std::find_if(keys.begin(), keys.end(), [](const ACCEL& a) {
              return a.cmd == autoenhcmd::kFirstEntry && a.key == 'L' && a.fVirt == 0x0F;
            }),
            keys.end());

  std::string status;
  f->GetMessageString(autoenhcmd::kFirstEntry + 3, status);
  EXPECT_EQ(status, "Balances red, green and blue so that the picture has no cast.");
  // The toolbar's button drops the same entries down.
  CCustomToolBar* bar = f->GetBrowserToolBar();
  ASSERT_NE(bar, nullptr);
  const int index = bar->CommandToIndex(autoenhcmd::kAutoEnhanceMenu);
  ASSERT_GE(index, 0);
  EXPECT_TRUE(bar->FindToolByIndex(index)->HasDropDown());

  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  // The sound file goes first: the entry must be disabled for it and become enabled again once a
  // picture is selected.
  Select(f, {"tone.wav"});
  EXPECT_FALSE(Enabled(f, autoenhcmd::kFirstEntry));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_TRUE(Enabled(f, autoenhcmd::kFirstEntry));
  EXPECT_TRUE(Enabled(f, autoenhcmd::kAutoEnhanceMenu));
  EXPECT_FALSE(Enabled(f, autoenhcmd::kFirstEntry + 5));  // no such entry

  // Saving beside the picture without asking first.
  const std::string before = vmbtest::ReadFile(samples_ / "IMG_0001.JPG");
  // With the warning off no save question comes up, so the first dialog the script meets is the
  // enhancement's own. With it on, the steps below would land on the question instead.
  f->Preferences().ShowAutoFixWarning = 0;
  f->Preferences().AutoFixAction = 2;
  DialogScript script;
  script
      .Do([](wxDialog* d) {
        // The cancel button is relabelled "Close" when the work ends. Pressing IDCANCEL before
        // that would interrupt the enhancement, and the new file checked below might not exist.
        ASSERT_TRUE(vmbuitest::PumpUntil(
            [&] { return vmbuitest::FindControl<wxButton>(d, IDCANCEL)->GetLabelText().utf8_string() == "Close"; },
            "the enhancement's end"));
      })
      .Do(Shot("auto_enhance_from_menu"))
      .Press(IDCANCEL);
  script.Run(
      [&] {
        f->RouteCommand(autoenhcmd::kFirstEntry);
        return INT_PTR{IDOK};
      },
      std::chrono::seconds(90));
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_TRUE(fs::exists(samples_ / "IMG_0001_n.JPG"));
  // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both pictures.
  EXPECT_TRUE(vmbtest::ReadFile(samples_ / "IMG_0001.JPG") == before);
  CloseFrame(f);
}

// Runs the dialog twice on the same preferences, so the choice stored by the first round is the
// default expected in the second. Round one leaves the box clear and clicks button 1: the warning
// stays 1 and no message appears. Round two ticks the box and clicks button 2: the warning drops
// to 0 and one message is shown.
TEST_F(AutoEnhanceCommandsTest, TheSaveModeQuestionStoresTheChoice) {
  appcore::CPreferences prefs;
  prefs.ShowAutoFixWarning = 1;
  prefs.AutoFixAction = 5;  // none of the three: the first button is the default
  struct Case {
    int dontAsk;
    int button;
    int warning;
    size_t boxes;
  } cases[] = {{0, 1, 1, 0}, {1, 2, 0, 1}};
  for (const Case& c : cases) {
    // A fresh recorder in each round makes the count start from zero.
    vmbuitest::MessageBoxRecorder boxes;
    CAutoFixActionDlg dlg(prefs);
    DialogScript script;
    int preselected = 0;
    // The default button is read in the first step, before the click below ends the dialog.
    script.Do([&](wxDialog* d) {
      wxWindow* def = d->GetDefaultItem();
      preselected = def ? def->GetId() : 0;
    });
    if (c.dontAsk) script.Do(Shot("auto_fix_action"));
    script.Check(CAutoFixActionDlg::kDontAskAgainBox, c.dontAsk ? BST_CHECKED : BST_UNCHECKED).Do([&](wxDialog* d) {
      // A click on the picture button, as the button reports it.
      wxWindow* button = d->FindWindow(CAutoFixActionDlg::kFirstButton + c.button);
      ASSERT_NE(button, nullptr);
      wxCommandEvent click(wxEVT_BUTTON, CAutoFixActionDlg::kFirstButton + c.button);
      click.SetEventObject(button);
      button->GetEventHandler()->ProcessEvent(click);
    });
    // Worked out before Run, because the dialog overwrites AutoFixAction with the clicked button.
    // The stored 5 is out of range and gives kFirstButton + 0; in the second round the stored 1
    // gives kFirstButton + 1.
    const int expectedDefault = CAutoFixActionDlg::kFirstButton + (prefs.AutoFixAction >= 0 && prefs.AutoFixAction < 3 ? prefs.AutoFixAction : 0);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    EXPECT_EQ(preselected, expectedDefault);
    EXPECT_EQ(prefs.AutoFixAction, c.button);
    EXPECT_EQ(prefs.ShowAutoFixWarning, c.warning);
    ASSERT_EQ(boxes.Count(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes.Texts()[0], appcore::LoadAppString(CAutoFixActionDlg::kIdsDontAskAgain));
    }
  }
}

TEST_F(AutoEnhanceCommandsTest, AnEditorObjectFileOpensItsDialogWithoutAnEditor) {
  const fs::path folder = vmbtest::MakeScratchDir("kfo");
  vmbtest::WriteFile(folder / "layers.kfo", "objects");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CFolderModel* model = f->GetFileView()->GetModel();
  // The listing may still be filling after BrowseFolder returns, so events are pumped until the
  // file turns up; the lookup below needs a valid index.
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return model->FindItem("layers.kfo") >= 0; }, "the object file listed"));
  const BROWSERITEM* item = model->GetItemAt(model->FindItem("layers.kfo"));
  ASSERT_NE(item, nullptr);
  // Asking not to be asked changes nothing while there is no editor.
  CSettingsStore().WriteInt("MsgDlg", "OpenKFOinKPI", 1);
  DialogScript script;
  // Both start as true, and handled below as 0, so that a dialog that never opens fails the checks
  // instead of passing them by default.
  bool openEnabled = true, boxEnabled = true;
  script.Do([&](wxDialog* d) {
          openEnabled = vmbuitest::FindChildById(d, CKfoEditorDlg::kOpenButton)->IsEnabled();
          boxEnabled = vmbuitest::FindChildById(d, CKfoEditorDlg::kDontAskAgainBox)->IsEnabled();
        })
      .Do(Shot("editor_object_file"))
      .Press(IDCANCEL);
  int handled = 0;
  script.Run([&] {
    handled = f->OpenItemByKind(item);
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(openEnabled);
  EXPECT_FALSE(boxEnabled);
  CloseFrame(f);
}

TEST_F(AutoEnhanceCommandsTest, FramesDestinationIsTidiedAndARefusedFolderReported) {
  const fs::path scratch = vmbtest::MakeScratchDir("frames");
  // A plain file stands where a parent folder would be needed, so creating "file/sub" fails
  // whatever rights the test runs with.
  vmbtest::WriteFile(scratch / "file", "x");
  CSaveFramesDlg dlg;
  dlg.m_fileName = "two_pages.tif";
  dlg.m_baseName = "two_pages";
  std::string tidied, base;
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);  // make the folder
  const std::string blocked = (scratch / "file" / "sub").string();
  DialogScript script;
  // Blanks sit at both ends and after the slash: "/ out  " has to come back as "/out", and "  page
  // " as "page".
  script.Set(CSaveFramesDlg::kFolderEdit, "  " + scratch.string() + "/ out  ")
      .Set(CSaveFramesDlg::kBaseNameEdit, "  page ")
      .Do([](wxDialog* d) {
        // Moving the focus to the name and back lets the fields tidy themselves without OK being
        // pressed. Events are pumped after each move so that the focus changes are handled before
        // the texts are read.
        vmbuitest::FindChildById(d, CSaveFramesDlg::kBaseNameEdit)->SetFocus();
        vmbuitest::PumpPending();
        vmbuitest::FindChildById(d, CSaveFramesDlg::kFolderEdit)->SetFocus();
        vmbuitest::PumpPending();
      })
      .Read(CSaveFramesDlg::kFolderEdit, &tidied)
      .Read(CSaveFramesDlg::kBaseNameEdit, &base)
      .Set(CSaveFramesDlg::kFolderEdit, blocked)
      .Press(IDOK)
      .Press(IDCANCEL);
  // OK on the blocked folder must leave the dialog open; the result is IDCANCEL only because the
  // script's last step can still press Cancel.
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
  EXPECT_EQ(tidied, scratch.string() + "/out");
  EXPECT_EQ(base, "page");
  const std::vector<std::string> texts = boxes.Texts();
  // Two boxes are expected in this order: the offer to create the folder, answered by the queued
  // Yes, then the report that it could not be made.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], Text(browsecmd::kIdsCreateFolder, blocked));
  // Searched for rather than compared, since the report may hold more than the resource text.
  EXPECT_NE(texts[1].find(Text(browsecmd::kIdsCannotCreateFolder, blocked)), std::string::npos) << texts[1];
}

}  // namespace autoenhance_gui
