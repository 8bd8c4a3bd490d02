// The camera commands with the real transfer library: the wizard downloads
// a card into a dated folder and the tree shows it; the selection goes onto
// a card under camera names.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "cardwiz/CameraSettings.h"
#include "mainframeui/CameraWizardCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace cardwiz_library_gui {

// Each test gets its own scratch folder as the mounted card, passed to the library through
// VMB_CARD_MOUNTS. Message boxes are answered by a sink that keeps their texts, so a failed check
// can print what the library said.
class CardwizLibraryTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    card_ = vmbtest::MakeScratchDir("mounted-card");
    setenv("VMB_CARD_MOUNTS", card_.c_str(), 1);
    CCameraWizardCommands::UseLibraryPath(REAL_CARDWIZ);
    // The low four bits of the type hold the button set and the higher bits the icon: 0x24 (yes/no
    // with a question mark) & 0xF gives 4, MB_YESNO, and is answered IDYES. The earlier sink is
    // kept for TearDown to put back.
    previous_ = platform::ui::SetMessageBoxSink([this](const platform::ui::MessageBoxRequest& r) {
      messages_.push_back(r.text);
      // The fake card lies on a large disk: go on when asked.
      return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    });
  }
  // The sink goes first because its lambda holds this fixture's pointer and must not outlive it.
  // The card variable stays set until the frame is closed.
  void TearDown() override {
    platform::ui::SetMessageBoxSink(previous_);
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
    unsetenv("VMB_CARD_MOUNTS");
  }
  void RestoreHooks() override { CCameraWizardCommands::UseLibraryPath({}); }
  fs::path card_;
  std::vector<std::string> messages_;
  platform::ui::MessageBoxSink previous_;
};

TEST_F(CardwizLibraryTest, WizardDownloadsTheCardIntoADatedFolderAndTheTreeShowsIt) {
  const fs::path shown = vmbtest::MakeScratchDir("shown");
  const fs::path master = vmbtest::MakeScratchDir("master");
  const vmbtest::Picture pic{4, 4, 3, std::vector<uint8_t>(48, 9)};
  vmbtest::WritePicture(card_ / "DCIM/100TEST/IMG_0001.JPG", pic, vmbtest::PictureFormat::Jpeg);
  vmbtest::WritePicture(card_ / "DCIM/100TEST/IMG_0002.JPG", pic, vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(shown.string()));

  // The steps are laid down before Run, since RouteCommand brings up the dialog they act on. The
  // folder given to 1081 and the text given to 1022 come back below as the parent and the name
  // ending of the dated folder.
  vmbuitest::DialogScript script;
  script.Check(1012, BST_CHECKED)
      .Check(1015, BST_CHECKED)
      .Set(1081, master.string())
      .Set(1022, "Trip")
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "transfer_wizard").empty()); })
      .Press(1003);
  script.Run([&] {
    f->RouteCommand(cardwiz_cmd::kCameraWizard);
    return IDOK;
  });
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();

  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  char name[32];
  // tm_year counts from 1900 and tm_mon from 0, so 5 March 2026 (126, 2, 5) becomes "26-03-05
  // Trip".
  std::snprintf(name, sizeof name, "%02d-%02d-%02d Trip", now.tm_year % 100, now.tm_mon + 1, now.tm_mday);
  const fs::path dated = master / name;
  EXPECT_TRUE(fs::exists(dated / "IMG_0001.JPG")) << dated;
  EXPECT_TRUE(fs::exists(dated / "IMG_0002.JPG"));
  std::string current = f->GetCurrentFolder();
  // The frame may report the folder with a closing slash, which the path built here lacks.
  if (!current.empty() && current.back() == '/') current.pop_back();
  EXPECT_EQ(current, dated.string());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "transfer_wizard_destination_shown").empty());
}

TEST_F(CardwizLibraryTest, SelectionGoesOntoTheCardUnderCameraNames) {
  const fs::path shown = vmbtest::MakeScratchDir("to-card");
  vmbtest::WritePicture(shown / "a.jpg", vmbtest::Picture{4, 4, 3, std::vector<uint8_t>(48, 9)},
                        vmbtest::PictureFormat::Jpeg);
  // DCIM is there before the copy, so the last check can tell that clearing removes the folder
  // made by the copy but leaves this one.
  fs::create_directories(card_ / "DCIM");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(shown.string()));
  Select(f, {"a.jpg"});
  ASSERT_TRUE(Enabled(f, cardwiz_cmd::kCopyToCard));
  f->RouteCommand(cardwiz_cmd::kCopyToCard);
  EXPECT_TRUE(fs::exists(card_ / "DCIM/100KAVLO/DSC00001.jpg")) << (messages_.empty() ? "" : messages_.front());

  // Clearing the card after the question (which names the card) takes the
  // picture and its folder.
  messages_.clear();
  std::string question;
  vmbuitest::DialogScript confirm;
  confirm.Read(1061, &question).Press(IDOK);
  confirm.Run([&] {
    f->RouteCommand(cardwiz_cmd::kClearCard);
    return IDOK;
  });
  EXPECT_TRUE(confirm.Errors().empty()) << confirm.Errors().front();
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // Only the card folder's last path component is looked for, so the question may word the rest
  // freely.
  EXPECT_NE(question.find(card_.filename().string()), std::string::npos) << question;
  EXPECT_FALSE(fs::exists(card_ / "DCIM/100KAVLO"));
  EXPECT_TRUE(fs::exists(card_ / "DCIM"));
}

TEST_F(CardwizLibraryTest, DownloadFromCardTakesTheOneCameraFound) {
  const fs::path camera = vmbtest::MakeScratchDir("directory-camera");
  const fs::path target = vmbtest::MakeScratchDir("from-camera");
  const vmbtest::Picture pic{4, 4, 3, std::vector<uint8_t>(48, 9)};
  vmbtest::WritePicture(camera / "DCIM/100TEST/IMG_0007.JPG", pic, vmbtest::PictureFormat::Jpeg);
  setenv("VMB_CAMERA_PORTS", ("disk:" + camera.string()).c_str(), 1);
  // The command takes no settings argument; they reach it through the ini file, so they are saved
  // before it runs. With rule 3 the picture is expected directly in the specified folder, without
  // a dated one.
  cardwiz::CCameraSettings settings;
  settings.destinationRule = 3;
  settings.specifiedFolder = target.string();
  settings.downloadToAlbum = 0;
  settings.Save(cardwiz::CameraIniPath());
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(vmbtest::MakeScratchDir("shown-cam").string()));
  // The card folder has no pictures: the camera is the only source and is
  // taken without asking.
  f->RouteCommand(cardwiz_cmd::kDownloadFromCard);
  // TearDown clears only the card variable, so this one is removed here to keep the camera out of
  // later tests.
  unsetenv("VMB_CAMERA_PORTS");
  EXPECT_TRUE(fs::exists(target / "IMG_0007.JPG")) << (messages_.empty() ? "" : messages_.front());
  std::string current = f->GetCurrentFolder();
  if (!current.empty() && current.back() == '/') current.pop_back();
  EXPECT_EQ(current, target.string());
}

}  // namespace cardwiz_library_gui
