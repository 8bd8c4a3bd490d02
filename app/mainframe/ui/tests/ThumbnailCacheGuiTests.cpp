// The main window keeps its thumbnails in the disk cache that the
// preferences name: a folder shown in one frame has its thumbnails read back
// in the next one without making them again, and making the thumbnails of
// a folder tree leaves a cache entry for every folder of it. The cache
// folder lies in the test's own world.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FrameGuiFixture.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailCache.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/DirTree.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/FolderThumbnailCommands.h"
#include "mainframeui/MainFrame.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace thumbnail_cache_gui {

class FrameThumbnailCacheTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // The preferences as the program reads them at start-up.
    prefs_.Load(nullptr);
    CMainFrame::UsePreferences(&prefs_);
    cacheFolder_ = prefs_.GetCacheFolder();
  }
  void TearDown() override {
    if (g_pMainFrame) CloseFrame(g_pMainFrame);
    FrameGuiTest::TearDown();
  }
  void RestoreHooks() override { CMainFrame::UsePreferences(nullptr); }

  // Whether the cache folder holds thumbnails of `folder` (1), only of a
  // folder below it (2) or nothing (0), read from its files.
  int CachedOnDisk(const std::string& folder) const {
    CThumbnailCache cache;
    if (!cache.Open(cacheFolder_, -1, FALSE)) return -1;
    const int cached = cache.HasCachedData(folder, FALSE);
    cache.Close();
    return cached;
  }

  // The thumbnails of the shown folder's pictures and videos once the
  // loader has been at each (empty ones left out); empty on time-out.
  static std::map<std::string, std::vector<uint8_t>> WaitForThumbnails(CMainFrame* f) {
    CFolderModel* model = f->GetFileView()->GetModel();
    std::map<std::string, std::vector<uint8_t>> thumbs;
    const bool done = vmbuitest::PumpUntil(
        [&] {
          thumbs.clear();
          bool all = true;
          model->WithItems([&] {
            for (int32_t i = 0; i < model->GetSize(); ++i) {
              const BROWSERITEM* item = model->GetItemAt(i);
              if (item->nKind != 1 && item->nKind != 2) continue;
              if (item->thumb.ByteCount() == 0) all = false;
              if (item->thumb.Held()) thumbs[item->szName].assign(item->thumb.Bytes().begin(), item->thumb.Bytes().end());
            }
          });
          return all;
        },
        "thumbnails made");
    if (!done) thumbs.clear();
    return thumbs;
  }

  // The item alone chosen and focused in the focused list, as a click leaves it.
  static void ChooseOnly(CMainFrame* f, const std::string& name) {
    f->GetFileView()->GetList()->SetFocus();
    vmbuitest::PumpPending();
    ASSERT_TRUE(f->GetFileView()->SelectItem(name)) << name;
    f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  }

  appcore::CPreferences prefs_;
  std::string cacheFolder_;
};

TEST_F(FrameThumbnailCacheTest, ANewFrameReadsTheThumbnailsBackFromTheCache) {
  // The cache of this test's world, in use and without a limit's surprises.
  ASSERT_FALSE(cacheFolder_.empty());
  const std::string home = vmbtest::TestRoot().string();
  EXPECT_EQ(cacheFolder_.compare(0, home.size(), home), 0) << cacheFolder_ << " lies outside " << home;
  ASSERT_EQ(prefs_.SaveCache, 1);
  MakeSamples();
  if (HasFatalFailure()) return;
  const std::string folder = samples_.string();

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder));
  const auto made = WaitForThumbnails(f);
  ASSERT_GE(made.size(), 5u) << "the sample pictures have thumbnails";
  CloseFrame(f);
  EXPECT_EQ(CachedOnDisk(folder), 1) << "closing keeps the folder's thumbnails in " << cacheFolder_;

  // The pictures now hold bytes no maker can read, of the same size and
  // time: their thumbnails can only come from the cache.
  for (const auto& [name, dib] : made) {
    const fs::path p = samples_ / name;
    const auto when = fs::last_write_time(p);
    vmbtest::WriteFile(p, std::string(fs::file_size(p), '\0'));
    fs::last_write_time(p, when);
  }
  const fs::path uncached = samples_.parent_path() / "uncached";
  fs::create_directories(uncached);
  f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder));
  const auto again = WaitForThumbnails(f);
  EXPECT_EQ(again.size(), made.size());
  for (const auto& [name, dib] : made) {
    const auto it = again.find(name);
    ASSERT_NE(it, again.end()) << name << " has no thumbnail in the new frame";
    EXPECT_EQ(it->second, dib) << name;
  }

  // The folder tree marks the folder whose thumbnails are cached, and the
  // folders above it, with their own pictures.
  CDirTree* tree = f->GetTabContainer()->GetTree();
  const browsertree::TreeItem shown = tree->Model().FindItem(folder, true);
  const browsertree::TreeItem plain = tree->Model().FindItem(uncached.string(), true);
  ASSERT_NE(shown, 0);
  ASSERT_NE(plain, 0);
  EXPECT_EQ(tree->Model().Node(shown)->cacheMark, 1);
  EXPECT_EQ(tree->Model().Node(plain)->cacheMark, 0);
  EXPECT_NE(tree->ImageOf(shown, false), tree->ImageOf(plain, false));
  const browsertree::TreeItem above = tree->Model().Parent(shown);
  if (tree->Model().Node(above)->kind == browsertree::NodeKind::Folder) {
    EXPECT_EQ(tree->Model().Node(above)->cacheMark, 2);
  }
  tree->EnsureVisible(tree->IdOf(plain));
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(tree, "tree_cache_marks").empty());
}

TEST_F(FrameThumbnailCacheTest, MakingTheThumbnailsOfAFolderTreeCachesEveryFolder) {
  const fs::path base = vmbtest::MakeScratchDir("tree");
  const std::string jpeg = vmbtest::EncodeJpeg(vmbtest::MakeGradient(320, 240));
  for (const char* name : {"Trip/a.jpg", "Trip/b.jpg", "Trip/Day 2/c.jpg"}) {
    fs::create_directories((base / name).parent_path());
    vmbtest::WriteFile(base / name, jpeg);
  }
  const std::string top = (base / "Trip").string(), below = (base / "Trip/Day 2").string();

  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(base.string()));
  EXPECT_EQ(CachedOnDisk(top), 0);
  ChooseOnly(f, "Trip");
  vmbuitest::MessageBoxRecorder boxes;  // the end of the walk is told
  f->RouteCommand(thumbcmd::kCmdMakeFolderThumbnails);
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(f->GetFileView()->GetModel()->HasCachedThumbnails(top), 1);
  EXPECT_EQ(f->GetFileView()->GetModel()->HasCachedThumbnails(below), 1);
  CloseFrame(f);
  EXPECT_EQ(CachedOnDisk(top), 1);
  EXPECT_EQ(CachedOnDisk(below), 1);
}

// A cache whose index cannot be read (left behind unreadable, say by a run
// as another user) is told and the program starts all the same, browsing
// without a cache: the preferences that could name another folder are
// reached only from inside it.
TEST_F(FrameThumbnailCacheTest, AnUnusableCacheIsToldAndTheWindowStillComes) {
  constexpr char kCacheIndexName[] = "vmcache.idx";  // the cache's index file
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  const fs::path unusable = vmbtest::MakeScratchDir("unusable cache");
  vmbtest::WriteFile(unusable / kCacheIndexName, "x");
  fs::permissions(unusable / kCacheIndexName, fs::perms::none);
  std::snprintf(prefs_.CacheFolder.get(), MAX_PATH, "%s", unusable.c_str());
  std::vector<std::string> told;
  CMainFrame* f = nullptr;
  {
    vmbuitest::MessageBoxRecorder boxes;
    f = Make();
    told = boxes.Texts();
  }
  fs::permissions(unusable / kCacheIndexName, fs::perms::owner_all);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(unusable.string()), std::string::npos) << told[0];
  const fs::path photos = vmbtest::MakeScratchDir("photos");
  vmbtest::WriteFile(photos / "a.jpg", vmbtest::EncodeJpeg(vmbtest::MakeGradient(320, 240)));
  ASSERT_TRUE(f->BrowseFolder(photos.string()));
  EXPECT_EQ(WaitForThumbnails(f).size(), 1u) << "thumbnails are still made";
}

}  // namespace thumbnail_cache_gui
