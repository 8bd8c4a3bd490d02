#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "browser/FolderModel.h"
#include "browser/FolderWatcher.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Counts the watcher's reports and lets the test wait for the next one.
class Reports {
 public:
  void Add() {
    std::lock_guard lock(mutex_);
    ++count_;
    cv_.notify_all();
  }
  // True when a report beyond `seen` arrived within the time.
  bool WaitBeyond(int seen, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return count_ > seen; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // The count once the reports of the last change stopped coming: one write
  // is several events, which may come in more than one read.
  int Settled() {
    while (WaitBeyond(Count(), 300ms)) {
    }
    return Count();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_ = 0;
};

std::vector<std::string> WatchedNames(CFolderModel& model) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < model.GetSize(); ++i) names.push_back(model.GetItem(i)->szName);
  return names;
}

}  // namespace

TEST(FolderWatcher, AddRenameAndDeleteRefreshTheModel) {
  const fs::path dir = vmbtest::MakeScratchDir("watched");
  const fs::path cache = vmbtest::MakeScratchDir("cache");
  auto picture = [&](const char* name) {
    vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(16, 16), vmbtest::PictureFormat::Jpeg);
  };
  picture("first.jpg");
  CFolderModel model;
  model.SetClassifier([](const char*, DWORD*) { return static_cast<int>(BI_KIND_IMAGE); });
  ASSERT_TRUE(model.Cache().Open(cache.string(), -1, FALSE));
  model.Open(dir.string(), FALSE);
  ASSERT_EQ(WatchedNames(model), std::vector<std::string>{"first.jpg"});

  Reports reports;
  CFolderWatcher watcher([&] { reports.Add(); });
  ASSERT_TRUE(watcher.Start());
  ASSERT_TRUE(watcher.Arm(dir.string()));

  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> names;
  };
  const std::vector<Step> steps = {
      {"add", [&] { picture("second.jpg"); }, {"first.jpg", "second.jpg"}},
      {"rename", [&] { fs::rename(dir / "first.jpg", dir / "third.jpg"); }, {"second.jpg", "third.jpg"}},
      {"delete", [&] { fs::remove(dir / "second.jpg"); }, {"third.jpg"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const int seen = reports.Count();
    step.change();
    ASSERT_TRUE(reports.WaitBeyond(seen, 5s));
    ASSERT_TRUE(model.Refresh(FALSE));
    EXPECT_EQ(WatchedNames(model), step.names);
  }

  // Switched off, and armed elsewhere: no reports for this folder.
  watcher.Enable(false);
  int seen = reports.Settled();
  picture("quiet.jpg");
  EXPECT_FALSE(reports.WaitBeyond(seen, 300ms));
  watcher.Enable(true);
  const fs::path other = vmbtest::MakeScratchDir("other");
  ASSERT_TRUE(watcher.Arm(other.string()));
  seen = reports.Settled();
  picture("unwatched.jpg");
  EXPECT_FALSE(reports.WaitBeyond(seen, 300ms));
  vmbtest::WriteFile(other / "x.txt", "x");
  EXPECT_TRUE(reports.WaitBeyond(seen, 5s));

  // The program's own folder is never watched.
  watcher.SetIgnoredFolder(other.string());
  ASSERT_TRUE(watcher.Arm(other.string()));
  seen = reports.Settled();
  vmbtest::WriteFile(other / "y.txt", "y");
  EXPECT_FALSE(reports.WaitBeyond(seen, 300ms));
  watcher.Stop();
  model.SaveFolderState();
}

TEST(FolderWatcher, TheModelWatchesTheFolderItShows) {
  const fs::path first = vmbtest::MakeScratchDir("first");
  const fs::path second = vmbtest::MakeScratchDir("second");
  const fs::path cache = vmbtest::MakeScratchDir("cache");
  CFolderModel model;
  ASSERT_TRUE(model.Cache().Open(cache.string(), -1, FALSE));
  Reports reports;
  ASSERT_TRUE(model.StartWatcher([&] { reports.Add(); }, cache.string()));
  model.Open(first.string(), FALSE);
  model.Open(second.string(), FALSE);  // the watch follows the shown folder
  int seen = reports.Settled();
  vmbtest::WriteFile(first / "a.txt", "a");
  EXPECT_FALSE(reports.WaitBeyond(seen, 300ms));
  vmbtest::WriteFile(second / "b.txt", "b");
  EXPECT_TRUE(reports.WaitBeyond(seen, 5s));
  // The cache kept inside a folder stores thumbnails in its own two files
  // there (any letter case): that is no change, or every store would bring
  // a refresh that stores again.
  seen = reports.Settled();
  vmbtest::WriteFile(second / "vm.inf", "i");
  vmbtest::WriteFile(second / "VM.CAH", "c");
  EXPECT_FALSE(reports.WaitBeyond(seen, 300ms));
  vmbtest::WriteFile(second / "vm.inf.txt", "t");
  EXPECT_TRUE(reports.WaitBeyond(seen, 5s));
  model.EnableWatch(FALSE);
  seen = reports.Settled();
  vmbtest::WriteFile(second / "c.txt", "c");
  EXPECT_FALSE(reports.WaitBeyond(seen, 300ms));
  model.StopWatcher();
  model.SaveFolderState();
}
