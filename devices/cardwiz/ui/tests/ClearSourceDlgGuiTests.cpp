// The clear confirmation's source button: the clear source dialog offers
// the generic card and the profiles, lets a profile's flags lock what it
// does not allow, refuses a blank folder, and hands the source back on OK
// only.

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/choice.h>
#include <wx/stattext.h>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwizui/ClearConfirmDlg.h"
#include "platform/ui/Messages.h"
#include "testing/TestEnvironment.h"
#include "WhenDialogOpens.h"
#include "vmbuitest/UiTest.h"

namespace {

class ClearSourceGui : public vmbuitest::UiTest {};

void PressButton(CDialog& dialog, int id) { SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

TEST_F(ClearSourceGui, ChangesTheSourceOnOkOnlyAndLocksWhatTheProfileForbids) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  const std::filesystem::path profiles = cardwiz::CameraProfileFolder();
  vmbtest::WriteFile(profiles / "folder.ini",
                     "[Camera Setting]\nCamera Show Name=Folder Camera\nCamera Type=foldercam\nSetting Flags=1\n");
  vmbtest::WriteFile(profiles / "serial.ini",
                     "[Camera Setting]\nCamera Show Name=Serial Camera\nCamera Type=serialcam\nSetting Flags=3\n");
  for (UINT answer : {IDOK, IDCANCEL}) {
    vmbuitest::MessageBoxRecorder boxes;
    CClearConfirmDlg confirm(nullptr, [](int) { return std::string("/media/card/"); });
    confirm.settings.cameraType = cardwiz::LoadText(cardwiz::kTextGenericCamera);
    bool seen = false;
    std::string line;
    confirm.CallAfter([&] {
      WhenOpen(1001, [&](CDialog& shown) {
        CDialog* dialog = &shown;
        seen = true;
        auto* list = vmbuitest::FindControl<wxChoice>(dialog, 1041);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 3u);  // the generic card, then the profiles
        EXPECT_EQ(list->GetSelection(), 0);
        EXPECT_TRUE(dialog->GetDlgItem(1051)->IsEnabled());
        EXPECT_FALSE(dialog->GetDlgItem(1021)->IsEnabled());
        // Flags 3: neither a drive nor a folder.
        list->SetSelection(2);
        platform::NotifyControlChanged(list);
        for (int id : {1061, 1062, 1082, 1083, 1051, 1003, 1021, 1001})
          EXPECT_FALSE(dialog->GetDlgItem(id)->IsEnabled()) << id;
        // Flags 1: a folder only.
        list->SetSelection(1);
        platform::NotifyControlChanged(list);
        EXPECT_TRUE(dialog->IsDlgButtonChecked(1083));
        EXPECT_FALSE(dialog->GetDlgItem(1082)->IsEnabled());
        EXPECT_TRUE(dialog->GetDlgItem(1021)->IsEnabled());
        dialog->SetDlgItemText(1021, "  ");
        PressButton(*dialog, IDOK);
        EXPECT_TRUE(dialog->IsShown());
        dialog->SetDlgItemText(1021, "/pictures/old card");
        if (answer == IDOK) {
          EXPECT_FALSE(vmbuitest::SaveScreenshot(dialog, "cardwiz-clear-source").empty());
        }
        PressButton(*dialog, static_cast<int>(answer));
      });
      PressButton(confirm, 1001);
      if (auto* text = vmbuitest::FindControl<wxStaticText>(&confirm, 1061)) line = text->GetLabel().utf8_string();
      if (answer == IDOK) {
EXPECT_FALSE(vmbuitest::SaveScreenshot(&confirm, "cardwiz-clear-confirm-changed").empty());
}
      PressButton(confirm, IDCANCEL);
    });
    confirm.DoModal();
    EXPECT_TRUE(seen);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], cardwiz::LoadText(cardwiz::kTextNoClearFolder));
    if (answer == IDOK) {
      EXPECT_EQ(confirm.settings.cameraType, "foldercam");
      EXPECT_EQ(confirm.settings.sourceFolderSelection, 1);
      EXPECT_EQ(confirm.settings.sourceFolder, "/pictures/old card");
      EXPECT_NE(line.find("old card"), std::string::npos) << line;
    } else {
      EXPECT_EQ(confirm.settings.cameraType, cardwiz::LoadText(cardwiz::kTextGenericCamera));
      EXPECT_EQ(confirm.settings.sourceFolderSelection, 0);
      EXPECT_NE(line.find("/media/card"), std::string::npos) << line;
    }
  }
}

}  // namespace
