// The photo data commands through the main window's routing: collapsing a
// tree of sub-folders into the shown folder (nothing lost, the folders in
// the trash), clearing read-only files, and file times from the EXIF date.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "ExifTestSupport.h"
#include "FrameGuiFixture.h"
#include "mainframeui/MainFrame.h"
#include "previewui/PreviewPane.h"
#include "mainframeui/PhotoDataCommands.h"
#include "platform/Files.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace photo_data_gui {
// Builds a small scratch folder, opens a main window on it, chooses items by name, checks that the
// command is enabled and then routes it. Results are read back from the disk, the message texts
// and the preview pane, so a command that merely claims success does not pass. The class adds
// nothing of its own to the frame fixture. Both tests close their window at the end, after the
// checks that still need it.
class PhotoDataCommandsTest : public mainframetest::FrameGuiTest {};
}  // namespace photo_data_gui

using photo_data_gui::PhotoDataCommandsTest;

TEST_F(PhotoDataCommandsTest, CollapseCopiesEveryFileAndTrashesTheFolders) {
  const fs::path dir = vmbtest::MakeScratchDir("collapse");
  // Two files named a.txt are set up on purpose, so that collapsing has a name clash to solve.
  vmbtest::WriteFile(dir / "a.txt", "shown");
  vmbtest::WriteFile(dir / "trip" / "a.txt", "first");
  vmbtest::WriteFile(dir / "trip" / "day2" / "b.txt", "deep");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string() + "/"));
  Select(f, {"a.txt"});
  EXPECT_FALSE(Enabled(f, photocmd::kCollapse));
  Select(f, {"trip"});
  ASSERT_TRUE(Enabled(f, photocmd::kCollapse));
  // A file of the folder shown in the preview pane is let go before the move.
  CPreviewPane* pane = f->GetPreviewPane();
  ASSERT_NE(pane, nullptr);
  const std::string inside = (dir / "trip" / "a.txt").string();
  pane->ShowItem(inside, 0);
  ASSERT_EQ(pane->ShownPath(), inside);
  vmbuitest::DialogScript confirm;
  // The command asks before it moves anything, so the answer is scripted first and the command is
  // routed inside Run.
  confirm.Press(IDOK);
  EXPECT_EQ(confirm.Run([&] {
    f->RouteCommand(photocmd::kCollapse);
    return IDOK;
  }),
            IDOK);
  EXPECT_TRUE(confirm.Errors().empty()) << ::testing::PrintToString(confirm.Errors());
  EXPECT_EQ(vmbtest::ReadFile(dir / "a.txt"), "shown");
  // The shown folder's a.txt keeps its name and the one from trip becomes a~1.txt; b.txt has no
  // rival and keeps its name from two levels down.
  EXPECT_EQ(vmbtest::ReadFile(dir / "a~1.txt"), "first");
  EXPECT_EQ(vmbtest::ReadFile(dir / "b.txt"), "deep");
  EXPECT_FALSE(fs::exists(dir / "trip"));
  EXPECT_NE(pane->ShownPath(), inside);
  EXPECT_EQ(f->Busy().Count(), 0);
  CloseFrame(f);
}

TEST_F(PhotoDataCommandsTest, ClearReadOnlyAndTimesFromExif) {
  const fs::path dir = vmbtest::MakeScratchDir("times");
  exiftest::CopyCameraFile("NikonD70.jpg", dir);
  vmbtest::WriteFile(dir / "locked.txt", "x");
  ::chmod((dir / "locked.txt").c_str(), 0444);
  ::chmod((dir / "NikonD70.jpg").c_str(), 0644);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string() + "/"));
  Select(f, {"locked.txt"});
  ASSERT_TRUE(Enabled(f, photocmd::kClearReadOnly));
  std::vector<std::string> told;
  // The sink writes into the local list told, so the former sink is put back before the test ends.
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    told.push_back(r.text);
    return IDOK;
  });
  f->RouteCommand(photocmd::kClearReadOnly);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "1 file(s) changed.");
  EXPECT_FALSE(GetFileAttributesA((dir / "locked.txt").c_str()) & FILE_ATTRIBUTE_READONLY);

  Select(f, {"NikonD70.jpg"});
  ASSERT_TRUE(Enabled(f, photocmd::kTimesFromExif));
  const auto before = fs::last_write_time(dir / "NikonD70.jpg");
  f->RouteCommand(photocmd::kTimesFromExif);
  // The list still holds the first command's message, so the second one makes two.
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "1 file(s) changed.");
  platform::ui::SetMessageBoxSink(previous);
  const auto after = fs::last_write_time(dir / "NikonD70.jpg");
  EXPECT_NE(after, before);
  // The picture was taken years before the copy was made.
  EXPECT_LT(after, before - std::chrono::hours(24 * 365));
  CloseFrame(f);
}
