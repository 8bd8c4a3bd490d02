// What the main window hands the browser when it is made: the kept
// thumbnail size, the preferences' model settings and list flags, and the
// loader's progress reports that the status bar shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "mainframeui/MainFrame.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace startup_wiring_gui {

class StartupWiringTest : public mainframetest::FrameGuiTest {
 protected:
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override { CMainFrame::UsePreferences(nullptr); }

  static CBrowserList* List(CMainFrame* f) { return f->GetFileView()->GetList(); }
  static CFolderModel* Model(CMainFrame* f) { return f->GetFileView()->GetModel(); }
  static std::vector<std::string> Listed(CMainFrame* f) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < List(f)->GetItemCount(); ++i) names.push_back(List(f)->NameAt(i));
    return names;
  }
  // True once every picture of the shown folder has its thumbnail.
  static bool ThumbnailsMade(CMainFrame* f) {
    CFolderModel* model = Model(f);
    bool all = false;
    model->WithItems([&] {
      all = model->GetSize() > 0;
      for (int32_t i = 0; i < model->GetSize(); ++i) {
        const BROWSERITEM* item = model->GetItemAt(i);
        if (item->nKind == 1 && item->thumb.ByteCount() == 0) all = false;
      }
    });
    return all;
  }
  static std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  appcore::CPreferences prefs_;
};

}  // namespace startup_wiring_gui

using startup_wiring_gui::StartupWiringTest;

// A first start shows the layout's default cell (80 by 80, not the list's
// own 96); a size chosen is stored at close and the next window starts with it.
TEST_F(StartupWiringTest, ThumbnailSizeIsKeptFromOneWindowToTheNext) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(List(f)->GetThumbSize().width, 80);
  EXPECT_EQ(List(f)->GetThumbSize().height, 80);
  f->RouteCommand(10217);  // 160 by 160
  ASSERT_EQ(List(f)->GetThumbSize().width, 160);
  CloseFrame(f);

  f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->LayoutSettings().ThumbSize.cx, 160);
  EXPECT_EQ(f->LayoutSettings().ThumbSize.cy, 160);
  EXPECT_EQ(List(f)->GetThumbSize().width, 160);
  EXPECT_EQ(List(f)->GetThumbSize().height, 160);
}

// The preferences read at start reach the model before its cache opens
// (each folder keeps its own cache files) and the list's flags; the loader's
// progress reaches the status bar.
TEST_F(StartupWiringTest, PreferencesReachTheModelAndLoaderProgressTheStatusBar) {
  prefs_.Load(nullptr);
  prefs_.SameFolder = 1;
  prefs_.BrowseHidden = 1;
  prefs_.DispInfo = 0;
  prefs_.Dispname = 0;
  CMainFrame::UsePreferences(&prefs_);
  const fs::path dir = vmbtest::MakeScratchDir("own_cache");
  const fs::path next = vmbtest::MakeScratchDir("next");
  for (const char* name : {"a.jpg", "b.jpg", ".hidden.jpg"})
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(120, 90), vmbtest::PictureFormat::Jpeg);
  vmbtest::WritePicture(next / "c.jpg", vmbtest::MakeGradient(120, 90), vmbtest::PictureFormat::Jpeg);
  const std::set<std::string> before = FilesIn(dir);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(Model(f)->GetSettings().sameFolder);
  EXPECT_FALSE(List(f)->Geometry().ShowInfo());
  EXPECT_FALSE(List(f)->Geometry().ShowLabels());
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  const std::vector<std::string> listed = Listed(f);
  EXPECT_NE(std::find(listed.begin(), listed.end(), ".hidden.jpg"), listed.end()) << "hidden files are browsed";
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return ThumbnailsMade(f); }, "thumbnails made"));

  CMainStatusBar* bar = f->GetStatusBar();
  ASSERT_GT(bar->GetFieldsCount(), 3);
  f->SendMessage(WM_VMB_LOADERPROGRESS, 0, 42);
  ASSERT_EQ(bar->GetPaneText(3), "42 %");
  ASSERT_TRUE(f->BrowseFolder(next.string()));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return bar->GetPaneText(3) == "100 %"; }, "the loader's pass reported"));
  CloseFrame(f);

  const std::set<std::string> after = FilesIn(dir);
  EXPECT_GT(after.size(), before.size()) << "the folder keeps its own cache files";
}

// Work a start leaves for later (the album's first fill, which holds the
// loader while it reads whole folder trees) runs once the shown folder's
// thumbnails are made, and once: a finished-pass report that finds work
// left (one posted before the folder was read) does not start it.
TEST_F(StartupWiringTest, StartupWorkWaitsForTheShownFolderThumbnails) {
  prefs_.Load(nullptr);
  CMainFrame::UsePreferences(&prefs_);
  const fs::path dir = vmbtest::MakeScratchDir("shown");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(640, 480), vmbtest::PictureFormat::Jpeg);

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(dir.string()));
  // The thumbnails are held back: none is made while the stale report comes.
  Model(f)->PauseLoader();
  Model(f)->DiscardThumbnails();
  int runs = 0;
  bool allMadeWhenRun = false;
  f->StartupWork().Add([&] {
    ++runs;
    allMadeWhenRun = ThumbnailsMade(f);
  });
  f->SendMessage(WM_VMB_LOADERPROGRESS, 0, 100);
  EXPECT_EQ(runs, 0) << "started before the shown folder's thumbnails";
  EXPECT_TRUE(f->StartupWork().Pending());

  Model(f)->WakeLoader();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return runs > 0; }, "the kept work ran"));
  EXPECT_TRUE(allMadeWhenRun);
  f->SendMessage(WM_VMB_LOADERPROGRESS, 0, 100);
  EXPECT_EQ(runs, 1);
}
