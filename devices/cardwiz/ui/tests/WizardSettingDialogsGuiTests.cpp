// The wizard's setting dialogs, each opened from the wizard: the camera
// type, the source (a drive, found by the search, or a folder) and the
// destination. OK hands the change to the wizard, Cancel leaves it as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/listbox.h>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/SourceChoice.h"
#include "cardwizui/CameraTypeDlg.h"
#include "cardwizui/TransferWizardDlg.h"
#include "platform/IconListBox.h"
#include "platform/ui/Messages.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsSource.h"
#include "vfs/VfsTypes.h"
#include "ProfileFolderUse.h"
#include "WhenDialogOpens.h"
#include "vmbuitest/UiTest.h"

namespace {

class WizardSettingDialogsGui : public vmbuitest::UiTest {};

// SendMessage returns only when the command's handler is done. A click that opens a modal dialog
// therefore comes back after that dialog has closed, which is why the callers arm WhenOpen before
// they click.
void Click(CDialog& dialog, int id) { SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

// Runs the wizard, clicks `opener` and lets `inside` work the dialog it
// opens; the wizard is then cancelled and its settings answered.
cardwiz::CCameraSettings RunFromWizard(const cardwiz::CCameraSettings& start, int opener, UINT templateId,
                                       std::function<void(CDialog&)> inside, std::function<void(CTransferWizardDlg&)> after = {}) {
  CTransferWizardDlg wizard(nullptr);
  wizard.settings = start;
  bool opened = false;
  // Queued before DoModal, so the steps run inside the wizard's own modal loop, when its window
  // and controls exist.
  wizard.CallAfter([&] {
    // Armed ahead of the click: the click blocks in the opened dialog's loop, and only the timer
    // ticking in that loop can reach the dialog. `inside` has to close the dialog, or the click
    // never returns.
    WhenOpen(templateId, [&](CDialog& dialog) {
      opened = true;
      inside(dialog);
    });
    Click(wizard, opener);
    // Runs between the dialog's end and the wizard's, the one moment when the wizard's controls
    // already show the outcome and can still be read.
    if (after) after(wizard);
    Click(wizard, IDCANCEL);
  });
  wizard.DoModal();
  // Without this check a dialog that never showed would pass for a cancelled one, since both leave
  // the settings equal to `start`.
  EXPECT_TRUE(opened) << templateId;
  // The wizard itself was cancelled, so a change found here was put into its settings as soon as
  // the inner dialog closed with OK.
  return wizard.settings;
}

// The folder of the new folders is typed in the wizard itself; starting
// with none is refused with a hint.
TEST_F(WizardSettingDialogsGui, TheNewFoldersPlaceIsTypedAndAnEmptyOneIsRefused) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  CTransferWizardDlg wizard(nullptr);
  wizard.settings.destinationRule = 1;
  vmbuitest::MessageBoxRecorder boxes;
  wizard.CallAfter([&] {
    Click(wizard, 1003);
    // Comparing the whole list checks the number as well as the text: the refused start showed one
    // box and nothing else.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{cardwiz::LoadText(cardwiz::kTextNoFolder)});
    auto* master = vmbuitest::FindControl<wxTextCtrl>(&wizard, 1081);
    EXPECT_TRUE(master && master->IsEditable());
    if (master) master->SetValue("/typed/Photos");
    Click(wizard, 1003);
    // An accepted second start leaves the count at 1 and has closed the wizard. A second refusal
    // makes it 2, and a first click that showed no box makes it 0; cancelling then ends DoModal,
    // so the test fails instead of hanging.
    if (boxes.Count() != 1) Click(wizard, IDCANCEL);
  });
  EXPECT_EQ(wizard.DoModal(), IDOK);
  EXPECT_EQ(wizard.settings.destinationRule, 1);
  EXPECT_EQ(wizard.settings.masterDestinationFolder, "/typed/Photos");
}

TEST_F(WizardSettingDialogsGui, CameraTypeTakesTheChosenProfileOnOkOnly) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  const auto folder = vmbtest::MakeScratchDir("profiles");
  vmbtest::WriteFile(folder / "bee.ini",
                     "[Camera Setting]\nCamera Show Name=Bee\nCamera Type=bee\nBitmap Filename=bee.bmp\n");
  // One profile gives a list of two entries: the generic camera at 0, which is the current type,
  // and Bee at 1.
  ASSERT_TRUE(cardwiz::BuildCameraProfileList(folder.string(), {}));
  cardwiz::CCameraSettings start;
  start.cameraType = cardwiz::LoadText(cardwiz::kTextGenericCamera);
  // Both passes do the same work in the dialog and differ only in the closing button, so a
  // difference in the settings comes from that button alone.
  for (UINT answer : {IDOK, IDCANCEL}) {
    std::string link;
    const auto got = RunFromWizard(
        start, 1076, 1009,
        [&](CDialog& dialog) {
          auto* list = vmbuitest::FindControl<wxChoice>(&dialog, 1086);
          ASSERT_NE(list, nullptr);
          EXPECT_EQ(list->GetCount(), 2u);
          EXPECT_EQ(list->GetSelection(), 0);  // the current type
          list->SetSelection(1);
          // wxChoice sends no event when its selection is set from code; the dialog has to be
          // told, as it would be after a user's pick.
          platform::NotifyControlChanged(list);
          if (answer == IDOK) {
EXPECT_FALSE(vmbuitest::SaveScreenshot(&dialog, "cardwiz-camera-type").empty());
}
          Click(dialog, static_cast<int>(answer));
        },
        [&](CTransferWizardDlg& wizard) { link = wizard.GetDlgItemText(1076); });
    if (answer == IDOK) {
      // The settings take the profile's type "bee" and its bitmap, while the wizard's link shows
      // the display name "Bee".
      EXPECT_EQ(got.cameraType, "bee");
      EXPECT_EQ(got.bitmapFile, "bee.bmp");
      EXPECT_EQ(link, "Bee");
    } else {
      EXPECT_EQ(got.cameraType, start.cameraType);
      EXPECT_EQ(got.bitmapFile, "");
    }
  }
}

// A camera source whose events the test sends, each from a thread of its
// own as the real source's come.
class ScriptedCameraSource : public CVfsSource {
 public:
  // The dialog sets and clears the callback on its own thread while Deliver reads it on another,
  // hence the lock.
  void SetNotifyCallback(VFSNOTIFYPROC proc) override {
    std::lock_guard lock(m_lock);
    m_notify = proc;
  }
  bool Listened() {
    std::lock_guard lock(m_lock);
    return m_notify != nullptr;
  }
  // The join keeps the captured references valid and means the callback has returned when Deliver
  // does. The calling thread is blocked meanwhile, so a callback that waited for it would
  // deadlock. So would one that calls SetNotifyCallback or Listened, because the lock is held
  // during the call and is not recursive.
  void Deliver(int code, const std::string& device) {
    std::thread([&] {
      std::lock_guard lock(m_lock);
      // Set before the callback, so that the dialog's lastCameraEvent already answers with this
      // device whenever it is asked.
      last = device;
      if (m_notify) m_notify(VFS_SOURCE_CAMERA, code, 0, this);
    }).join();
  }
  std::string last;

 private:
  std::mutex m_lock;
  VFSNOTIFYPROC m_notify = nullptr;
};

TEST_F(WizardSettingDialogsGui, CamerasPluggedInOrOutChangeTheTypeList) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  ProfileFolderUse profiles;
  const std::filesystem::path folder = profiles.Folder();
  profiles.Write("bee.ini", "[Camera Setting]\nCamera Show Name=Bee\nCamera Type=bee\nBitmap Filename=bee.bmp\n");
  std::vector<std::string> attached;
  // The lister captures `attached` by reference: changing the vector later in the test is what
  // plugs a camera in or out.
  ASSERT_TRUE(cardwiz::BuildCameraProfileList(folder.string() + "/", [&] { return attached; }));
  ScriptedCameraSource cameras;
  CCameraTypeDlg dialog(nullptr);
  dialog.cameraType = "bee";
  dialog.cameraSource = &cameras;
  dialog.lastCameraEvent = [&] { return cameras.last; };
  dialog.cameraNames = [&] { return attached; };
  std::vector<std::string> before, afterArrival, afterRemoval;
  dialog.CallAfter([&] {
    auto* list = vmbuitest::FindControl<wxChoice>(&dialog, 1086);
    ASSERT_NE(list, nullptr);
    auto texts = [&] {
      std::vector<std::string> out;
      for (unsigned i = 0; i < list->GetCount(); ++i) out.push_back(list->GetString(i).utf8_string());
      return out;
    };
    before = texts();
    EXPECT_TRUE(cameras.Listened());
    // Changed before the event goes out, so that a dialog asking for the names on hearing of it
    // gets the new state.
    attached = {"Cam One"};
    cameras.Deliver(1, "Cam One");
    // The event came on another thread, and the list may change only when this thread's event loop
    // runs again; hence the pumping here and after the removal.
    vmbuitest::PumpUntil([&] { return list->GetCount() == before.size() + 1; }, "the arrived camera");
    afterArrival = texts();
    EXPECT_EQ(list->GetStringSelection().utf8_string(), "Cam One (WIA)");
    EXPECT_FALSE(vmbuitest::SaveScreenshot(&dialog, "cardwiz-camera-type-arrival").empty());
    attached.clear();
    // The removal spells the name in lower case although it arrived as "Cam One": the entry has to
    // be found regardless of case.
    cameras.Deliver(2, "cam one");
    vmbuitest::PumpUntil([&] { return list->GetCount() == before.size(); }, "the removed camera");
    afterRemoval = texts();
    // The profile list still holds the camera that went, so an entry's place
    // is no longer its profile's index: the choice must follow the entry.
    list->SetStringSelection("Bee");
    platform::NotifyControlChanged(list);
    Click(dialog, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The dialog must have taken its callback back on closing, since the source outlives it and
  // could still deliver events.
  EXPECT_FALSE(cameras.Listened());
  std::vector<std::string> expected = before;
  // The new camera goes to the top: a list of A, B becomes "Cam One (WIA)", A, B, and the removal
  // must restore exactly A, B.
  expected.insert(expected.begin(), "Cam One (WIA)");
  EXPECT_EQ(afterArrival, expected);
  EXPECT_EQ(afterRemoval, before);
  EXPECT_EQ(dialog.cameraType, "bee");
  EXPECT_EQ(dialog.bitmapFile, "bee.bmp");
}

TEST_F(WizardSettingDialogsGui, CameraTypesLinkGoesOnToTheSource) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  ASSERT_TRUE(cardwiz::BuildCameraProfileList(vmbtest::MakeScratchDir("profiles").string(), {}));
  bool sourceOpened = false;
  RunFromWizard({}, 1076, 1009, [&](CDialog& dialog) {
    // Armed from within the first dialog's steps, before the click on 1087 that leads to template
    // 1011. Nothing here closes the first dialog; the link has to do that itself, or the wizard's
    // click would not return.
    WhenOpen(1011, [&](CDialog& source) {
      sourceOpened = true;
      EXPECT_TRUE(source.IsDlgButtonChecked(1088));  // on a drive
      Click(source, IDCANCEL);
    });
    Click(dialog, 1087);
  });
  EXPECT_TRUE(sourceOpened);
}

TEST_F(WizardSettingDialogsGui, SourceRefusesABlankFolderAndFindsTheOneCard) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  ASSERT_TRUE(cardwiz::BuildCameraProfileList(vmbtest::MakeScratchDir("profiles").string(), {}));
  const auto empty = vmbtest::MakeScratchDir("reader"), card = vmbtest::MakeScratchDir("card");
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "IMG_0001.JPG", "jpeg");
  // Has to be set before CardRoots is called, as the two folders count as mounted cards only
  // through this variable.
  setenv("VMB_CARD_MOUNTS", (empty.string() + ";" + card.string()).c_str(), 1);
  const std::vector<std::string> roots = cardwiz::CardRoots();
  // The named folders come after the real volumes, in the order given. With two real volumes there
  // are four roots: the card is 3 and the empty reader, where the settings start, is 2.
  const int cardDrive = static_cast<int>(roots.size()) - 1;
  cardwiz::CCameraSettings start;
  start.cameraType = "bee";
  start.drive = cardDrive - 1;

  {  // A folder: blank is refused with text 11, a folder is taken.
    vmbuitest::MessageBoxRecorder boxes;
    const auto got = RunFromWizard(start, 1082, 1011, [&](CDialog& dialog) {
      // Opened through 1082, the dialog begins on the folder choice with the drive list disabled,
      // although the settings passed in select a drive.
      EXPECT_TRUE(dialog.IsDlgButtonChecked(1089));
      EXPECT_FALSE(dialog.GetDlgItem(1090)->IsEnabled());
      dialog.SetDlgItemText(1091, "   ");
      Click(dialog, IDOK);
      EXPECT_TRUE(dialog.IsShown());
      dialog.SetDlgItemText(1091, " /pictures/trip ");
      Click(dialog, IDOK);
    });
    // One box for the two OK clicks: the blank text was refused, and the padded path was accepted
    // and stored without its outer blanks.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], cardwiz::LoadText(cardwiz::kTextNoFolder));
    EXPECT_EQ(got.sourceFolderSelection, 1);
    EXPECT_EQ(got.sourceFolder, "/pictures/trip");
  }
  for (UINT answer : {IDOK, IDCANCEL}) {  // A drive: the search takes the one card.
    vmbuitest::MessageBoxRecorder boxes;
    const auto got = RunFromWizard(start, 1077, 1011, [&](CDialog& dialog) {
      auto* list = vmbuitest::FindControl<CIconListBox>(&dialog, 1090);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(static_cast<size_t>(list->GetCount()), roots.size());
      EXPECT_EQ(list->GetSelection(), cardDrive - 1);
      // A folder standing in for a card has no desktop volume: its path
      // shows, with the folder icon.
      EXPECT_EQ(list->GetText(cardDrive), roots[static_cast<size_t>(cardDrive)]);
      ASSERT_NE(list->GetImageList(), nullptr);
      EXPECT_GE(list->GetItemData(cardDrive), 0);
      // Button 3 starts the search. It has to move the selection from the empty reader to the
      // folder with DCIM, and with a single card found it takes that one without a message box.
      Click(dialog, 3);
      EXPECT_EQ(list->GetSelection(), cardDrive);
      if (answer == IDOK) {
EXPECT_FALSE(vmbuitest::SaveScreenshot(&dialog, "cardwiz-source").empty());
}
      Click(dialog, static_cast<int>(answer));
    });
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(got.drive, answer == IDOK ? cardDrive : cardDrive - 1);
    // Accepting the found card also resets the camera type from "bee" to the generic one; Cancel
    // keeps both the old drive and the old type.
    EXPECT_EQ(got.cameraType, answer == IDOK ? cardwiz::LoadText(cardwiz::kTextGenericCamera) : "bee");
    EXPECT_EQ(got.sourceFolderSelection, 0);
  }
  // The environment belongs to the whole process, so the variable is removed before other tests
  // look for cards.
  unsetenv("VMB_CARD_MOUNTS");
}

TEST_F(WizardSettingDialogsGui, DestinationTakesTheNamedFolderOnOkOnly) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  cardwiz::CCameraSettings start;
  start.currentFolder = "/pictures/shown";
  start.existingFolder = 1;
  start.destinationRule = 4;
  for (UINT answer : {IDOK, IDCANCEL}) {
    vmbuitest::MessageBoxRecorder boxes;
    // No rule has this number, so the checks below fail if the wizard was never read.
    int ruleShown = -1;
    std::string edit;
    const auto got = RunFromWizard(
        start, 1084, 1012,
        [&](CDialog& dialog) {
          // 1011 and 1012 are buttons inside this dialog here, although the same numbers also
          // serve as template ids in this file.
          EXPECT_TRUE(dialog.IsDlgButtonChecked(1011));
          Click(dialog, 1012);
          EXPECT_TRUE(dialog.IsDlgButtonChecked(1012));
          dialog.SetDlgItemText(1092, "  ");
          Click(dialog, IDOK);  // refused: no folder named
          EXPECT_TRUE(dialog.IsShown());
          dialog.SetDlgItemText(1092, "/pictures/kept");
          if (answer == IDOK) {
EXPECT_FALSE(vmbuitest::SaveScreenshot(&dialog, "cardwiz-destination").empty());
}
          Click(dialog, static_cast<int>(answer));
        },
        [&](CTransferWizardDlg& wizard) {
          ruleShown = wizard.RuleShown();
          edit = wizard.GetDlgItemText(1079);
        });
    // The recorder is new in each pass and the blank name is tried in both, so one box is due
    // after Cancel too.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], cardwiz::LoadText(cardwiz::kTextNoFolder));
    if (answer == IDOK) {
      EXPECT_EQ(got.specifiedFolder, "/pictures/kept");
      // Naming a folder switches off the existing-folder choice (1 to 0) and moves the wizard's
      // rule from 4 to 3. Cancel drops the typed path and leaves 1 and 4.
      EXPECT_EQ(got.existingFolder, 0);
      EXPECT_EQ(ruleShown, 3);
      EXPECT_EQ(edit, "/pictures/kept");
    } else {
      EXPECT_EQ(got.specifiedFolder, "");
      EXPECT_EQ(got.existingFolder, 1);
      EXPECT_EQ(ruleShown, 4);
    }
  }
}

TEST_F(WizardSettingDialogsGui, FolderNamingTakesTheChoicesOnOkOnly) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  cardwiz::CCameraSettings start;
  start.destinationRule = 0;
  for (UINT answer : {IDOK, IDCANCEL}) {
    int ruleShown = -1;
    std::string link;
    bool commentOpen = false;
    const auto got = RunFromWizard(
        start, 1080, 1013,
        [&](CDialog& dialog) {
          EXPECT_TRUE(dialog.IsDlgButtonChecked(1093));
          EXPECT_FALSE(dialog.IsDlgButtonChecked(1095));
          // Checks 1094 and clears the rest of the range 1093 to 1094, so the first naming choice
          // goes off with the same call.
          dialog.CheckRadioButton(1093, 1094, 1094);
          dialog.CheckDlgButton(1095, BST_CHECKED);
          if (answer == IDOK) {
            EXPECT_FALSE(vmbuitest::SaveScreenshot(&dialog, "cardwiz-folder-naming").empty());
          }
          Click(dialog, static_cast<int>(answer));
        },
        [&](CTransferWizardDlg& wizard) {
          ruleShown = wizard.RuleShown();
          link = wizard.GetDlgItemText(1080);
          commentOpen = wizard.GetDlgItem(1022)->IsEnabled();
        });
    if (answer == IDOK) {
      // OK also moves the wizard from rule 0 to the dated folder, rule 1, and opens its comment
      // field 1022; after Cancel the rule is still 0 and the field stays disabled.
      EXPECT_EQ(got.folderNamingRule, 1);
      EXPECT_EQ(got.folderNamingRuleWithComment, 1);
      EXPECT_EQ(ruleShown, 1);  // the dated folder
      EXPECT_EQ(link, cardwiz::LoadText(cardwiz::kTextNamedByDateTime));
      EXPECT_TRUE(commentOpen);
    } else {
      EXPECT_EQ(got.folderNamingRule, 0);
      EXPECT_EQ(got.folderNamingRuleWithComment, 0);
      EXPECT_EQ(ruleShown, 0);
      EXPECT_EQ(link, cardwiz::LoadText(cardwiz::kTextNamedByDate));
      EXPECT_FALSE(commentOpen);
    }
  }
}

}  // namespace
