// The clear confirmation's source button: the clear source dialog offers
// the generic card and the profiles, lets a profile's flags lock what it
// does not allow, refuses a blank folder, and hands the source back on OK
// only. Its two folder browsers and the Help of it and of the wizard (the
// real library's, so the help file is named after the library).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include <wx/choice.h>
#include <wx/stattext.h>

#include "Cardwiz/CardwizApi.h"
#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwizui/ClearConfirmDlg.h"
#include "cardwizui/DriveSearch.h"
#include "platform/HelpFile.h"
#include "platform/ui/Messages.h"
#include "testing/TestEnvironment.h"
#include "ProfileFolderUse.h"
#include "WhenDialogOpens.h"
#include "vmbuitest/UiTest.h"

namespace {

class ClearSourceGui : public vmbuitest::UiTest {};

void PressButton(CDialog& dialog, int id) { SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

TEST_F(ClearSourceGui, ChangesTheSourceOnOkOnlyAndLocksWhatTheProfileForbids) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  ProfileFolderUse profiles;
  profiles.Write("folder.ini",
                 "[Camera Setting]\nCamera Show Name=Folder Camera\nCamera Type=foldercam\nSetting Flags=1\n");
  profiles.Write("serial.ini",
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
    EXPECT_FALSE(boxes.Boxes()[0].caption.empty());  // titled, as every window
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

// Browse (1001) picks the folder to clear; the second Browse (1002) only
// shows the folder looked at in 1022 and changes neither the source nor the
// mode. Help asks for the library's help at the dialog's topic.
TEST_F(ClearSourceGui, FolderBrowsersAndHelp) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  const std::filesystem::path picked = vmbtest::MakeScratchDir("picked");
  std::vector<std::string> starts;
  std::vector<platform::HelpRequest> helps;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    helps.push_back(r);
    return true;
  });
  vmbuitest::MessageBoxRecorder boxes;
  CClearConfirmDlg confirm(nullptr, [](int) { return std::string("/media/card/"); });
  confirm.browseFolder = [&](const std::string& start, std::string& chosen) {
    starts.push_back(start);
    chosen = picked.string();
    return true;
  };
  confirm.settings.cameraType = cardwiz::LoadText(cardwiz::kTextGenericCamera);
  std::string looked, folder;
  bool folderMode = true, driveMode = false;
  confirm.CallAfter([&] {
    WhenOpen(1001, [&](CDialog& dialog) {
      PressButton(dialog, 1002);
      looked = dialog.GetDlgItemText(1022);
      folder = dialog.GetDlgItemText(1021);
      driveMode = dialog.IsDlgButtonChecked(1082);
      PressButton(dialog, 9);
      PressButton(dialog, 1083);
      PressButton(dialog, 1001);
      folderMode = dialog.IsDlgButtonChecked(1083);
      EXPECT_FALSE(vmbuitest::SaveScreenshot(&dialog, "cardwiz-clear-source-browsed").empty());
      PressButton(dialog, IDOK);
    });
    PressButton(confirm, 1001);
    PressButton(confirm, IDCANCEL);
  });
  confirm.DoModal();
  EXPECT_EQ(looked, picked.string());
  EXPECT_EQ(folder, "");
  EXPECT_TRUE(driveMode);
  EXPECT_TRUE(folderMode);
  EXPECT_EQ(confirm.settings.sourceFolder, picked.string());
  EXPECT_EQ(confirm.settings.sourceFolderSelection, 1);
  EXPECT_EQ(starts, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(boxes.Count(), 0u);

  // The wizard of the library as the program loads it.
  void* library = dlopen(CARDWIZ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto wizard = reinterpret_cast<PFN_DSCWCREATEWIZARD>(dlsym(library, cardwiz::kCreateWizard));
  ASSERT_NE(wizard, nullptr);
  WhenOpen(1000, [&](CDialog& dialog) {
    PressButton(dialog, 9);
    PressButton(dialog, IDCANCEL);
  });
  char shown[260] = "";
  EXPECT_EQ(wizard(nullptr, shown, sizeof shown, nullptr, "", nullptr), 0);
  dlclose(library);

  ASSERT_EQ(helps.size(), 2u);
  EXPECT_EQ(helps[0].topic, 1001u);
  EXPECT_EQ(helps[1].topic, 1000u);
  EXPECT_EQ(helps[1].file, std::filesystem::path(CARDWIZ_LIBRARY).parent_path() / "Cardwiz.hlp");
  EXPECT_EQ(helps[0].file.extension(), ".hlp");
}

}  // namespace
