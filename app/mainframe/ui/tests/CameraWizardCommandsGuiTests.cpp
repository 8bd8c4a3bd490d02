// The camera and memory-card commands calling a stand-in transfer library
// that records each call: the shown folder and the extension lists handed
// over, the tree browsing to the destination, the selection copied to a
// card with its total size, and which selections may go to a card. Also the
// commands about the previewed file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "mainframeui/CameraWizardCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PreviewFileCommands.h"
#include "previewui/PreviewPane.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace camera_wizard_gui {

class CameraWizardTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    log_ = vmbtest::TempDir() / "cardwiz.log";
    fs::remove(log_);
    setenv("CARDWIZ_TEST_LOG", log_.c_str(), 1);
    CCameraWizardCommands::UseLibraryPath(FAKE_CARDWIZ);
  }
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
    unsetenv("CARDWIZ_TEST_LOG");
    unsetenv("CARDWIZ_TEST_DEST");
  }
  void RestoreHooks() override { CCameraWizardCommands::UseLibraryPath({}); }
  // The calls recorded since the last look.
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    if (!fs::exists(log_)) return lines;
    const std::string text = vmbtest::ReadFile(log_);
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    fs::remove(log_);
    return lines;
  }
  fs::path log_;
};

TEST_F(CameraWizardTest, DownloadsBrowseToTheirDestinationAndTheSelectionGoesToACard) {
  const fs::path shown = vmbtest::MakeScratchDir("card-shown");
  const fs::path dest = vmbtest::MakeScratchDir("card-dest");
  vmbtest::WritePicture(shown / "a.png", vmbtest::Picture{4, 4, 3, std::vector<uint8_t>(48, 9)},
                        vmbtest::PictureFormat::Png);
  vmbtest::WritePicture(shown / "b.png", vmbtest::Picture{8, 8, 3, std::vector<uint8_t>(192, 7)},
                        vmbtest::PictureFormat::Png);
  fs::create_directories(shown / "sub");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(shown.string()));
  for (UINT id : {cardwiz_cmd::kCameraWizard, cardwiz_cmd::kDownloadFromCard, cardwiz_cmd::kCopyToCard,
                  cardwiz_cmd::kClearCard})
    EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(id)), nullptr) << id;

  // The wizard gets the shown folder and the program's extensions; the tree
  // then shows the destination.
  setenv("CARDWIZ_TEST_DEST", dest.c_str(), 1);
  EXPECT_TRUE(Enabled(f, cardwiz_cmd::kDownloadFromCard));
  f->RouteCommand(cardwiz_cmd::kCameraWizard);
  std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("wizard parent=yes folder=" + shown.string(), 0), 0u) << calls[0];
  EXPECT_NE(calls[0].find("jpg=yes"), std::string::npos) << calls[0];
  std::string now = f->GetCurrentFolder();
  if (!now.empty() && now.back() == '/') now.pop_back();
  EXPECT_EQ(now, dest.string());

  ASSERT_TRUE(f->BrowseFolder(shown.string()));
  f->RouteCommand(cardwiz_cmd::kDownloadFromCard);
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("download parent=yes", 0), 0u) << calls[0];
  f->RouteCommand(cardwiz_cmd::kClearCard);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"clear parent=yes"}));

  // A card takes pictures, videos and sounds, never a folder; the sizes are
  // added up.
  ASSERT_TRUE(f->BrowseFolder(shown.string()));
  Select(f, {});
  EXPECT_FALSE(Enabled(f, cardwiz_cmd::kCopyToCard));
  Select(f, {"a.png", "sub"});
  EXPECT_FALSE(Enabled(f, cardwiz_cmd::kCopyToCard));
  Select(f, {"a.png", "b.png"});
  ASSERT_TRUE(Enabled(f, cardwiz_cmd::kCopyToCard));
  f->RouteCommand(cardwiz_cmd::kCopyToCard);
  const uint64_t total = fs::file_size(shown / "a.png") + fs::file_size(shown / "b.png");
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "transfer low=" + std::to_string(total) + " high=0 companions=1 a.png b.png");

  // A file above 4 GB counts with its high half (a sparse file takes no room).
  const uint64_t huge = (uint64_t{5} << 30) + 7;
  {
    std::ofstream(shown / "huge.mp4").put('\0');
    fs::resize_file(shown / "huge.mp4", huge);
  }
  ASSERT_TRUE(f->BrowseFolder(shown.string()));
  Select(f, {"a.png", "huge.mp4"});
  ASSERT_TRUE(Enabled(f, cardwiz_cmd::kCopyToCard));
  f->RouteCommand(cardwiz_cmd::kCopyToCard);
  const uint64_t both = huge + fs::file_size(shown / "a.png");
  calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "transfer low=" + std::to_string(both & 0xFFFFFFFFu) + " high=" + std::to_string(both >> 32) +
                          " companions=1 a.png huge.mp4");

  // Without the library nothing happens.
  CCameraWizardCommands::UseLibraryPath((vmbtest::TempDir() / "libnone.so").string());
  f->RouteCommand(cardwiz_cmd::kClearCard);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace camera_wizard_gui

namespace preview_file_gui {

class PreviewFileTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
};

// The properties of the previewed file are offered only while the pane
// shows one, and are those of the list's item of its name.
TEST_F(PreviewFileTest, PropertiesOfThePreviewedFileFollowThePane) {
  const fs::path folder = vmbtest::MakeScratchDir("previewed");
  vmbtest::WritePicture(folder / "shown.png", vmbtest::Picture{4, 4, 3, std::vector<uint8_t>(48, 9)},
                        vmbtest::PictureFormat::Png);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);
  pane->Clear();
  EXPECT_FALSE(Enabled(f, previewfile_cmd::kPreviewedProperties));
  EXPECT_TRUE(Enabled(f, previewfile_cmd::kPreviewedToSlideshow));
  pane->ShowItem((folder / "shown.png").string(), 0);
  EXPECT_TRUE(Enabled(f, previewfile_cmd::kPreviewedProperties));
  CPreviewFileCommands commands(*f, *f->GetOrderPane());
  EXPECT_EQ(fs::path(commands.PreviewedItemPath()), folder / "shown.png");
  // A file of no item that is gone gives nothing to show.
  pane->ShowItem((folder / "gone.png").string(), 0);
  if (pane->IsShowing()) {
    EXPECT_EQ(commands.PreviewedItemPath(), "");
  }
}

}  // namespace preview_file_gui
