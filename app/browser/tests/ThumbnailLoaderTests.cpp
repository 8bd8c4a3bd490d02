#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "browser/ThumbnailLoader.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"

using namespace std::chrono_literals;

namespace {

// A packed DIB header of the given size, enough for the loader's checks.
std::vector<uint8_t> Dib(int width, int height) {
  std::vector<uint8_t> dib(40 + 16, 0);
  platform::StoreLE32(&dib[0], 40);
  platform::StoreLE32(&dib[4], static_cast<uint32_t>(width));
  platform::StoreLE32(&dib[8], static_cast<uint32_t>(height));
  return dib;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(model_.Cache().Open(vmbtest::MakeScratchDir("cache").string(), -1, FALSE));
    ASSERT_TRUE(model_.Cache().OpenFolder("/virtual/", FALSE));
    model_.SetFolderPath("/virtual/");
    for (int i = 0; i < 10; ++i) {
      BROWSERITEM item;
      InitBrowserItem(&item);
      std::snprintf(item.szName, sizeof(item.szName), "p%d.jpg", i);
      item.nKind = BI_KIND_IMAGE;
      model_.AddItem(item);
    }
  }
  void TearDown() override { model_.Cache().CloseFolder(); }

  // Waits until the done count reaches `n` (or a generous time passes).
  bool WaitDone(int32_t n) {
    for (int i = 0; i < 500 && model_.GetDoneCount() < n; ++i) std::this_thread::sleep_for(10ms);
    return model_.GetDoneCount() >= n;
  }

  CFolderModel model_;
  std::mutex mutex_;
  std::vector<std::string> made_;
};

}  // namespace

TEST_F(LoaderTest, PassStartsAtTheTopWrapsAndStoresInTheCache) {
  model_.SetVisibleRange(6, 4);
  CThumbnailLoader loader(
      model_,
      [&](const BROWSERITEM& item, const std::string& path, int w, int h, const std::function<bool()>&,
          CThumbnailLoader::Made* out) {
        std::lock_guard lock(mutex_);
        made_.push_back(item.szName);
        EXPECT_EQ(path, std::string("/virtual/") + item.szName);
        out->dib = Dib(w, h * 3 / 4);
        out->width = 4000;
        out->height = 3000;
        out->bitCount = 24;
        return true;
      },
      nullptr);
  loader.SetCellSize(96, 96);
  ASSERT_TRUE(loader.Start());
  loader.Wake();
  ASSERT_TRUE(WaitDone(10));
  loader.Pause();
  EXPECT_EQ(made_, (std::vector<std::string>{"p6.jpg", "p7.jpg", "p8.jpg", "p9.jpg", "p0.jpg", "p1.jpg", "p2.jpg",
                                             "p3.jpg", "p4.jpg", "p5.jpg"}));
  EXPECT_EQ(model_.GetItem(0)->nWidth, 4000);
  EXPECT_NE(model_.GetItem(0)->nBlobOffset, -1);

  // Thumbnails dropped from memory come back from the cache near the top,
  // not from the maker; far ones wait until the view comes near.
  made_.clear();
  for (int32_t i = 0; i < 10; ++i) {
    FreeBrowserItemThumb(model_.GetItem(i));
    model_.GetItem(i)->bCounted = 0;
  }
  model_.AddDone(-10);
  model_.SetPageEstimate(4);
  model_.SetVisibleRange(0, 4);
  loader.Wake();
  ASSERT_TRUE(WaitDone(3));
  loader.Pause();
  EXPECT_TRUE(made_.empty());
  EXPECT_NE(model_.GetItem(2)->pThumb, nullptr);
  EXPECT_EQ(model_.GetItem(5)->pThumb, nullptr);
  loader.Stop();
}

TEST_F(LoaderTest, PauseStopsAMakerThatChecksAndAScrollRestartsAtTheNewTop) {
  std::atomic<bool> inside{false};
  std::atomic<bool> blockFirst{true};
  CThumbnailLoader loader(
      model_,
      [&](const BROWSERITEM& item, const std::string&, int w, int h, const std::function<bool()>& aborted,
          CThumbnailLoader::Made* out) {
        {
          std::lock_guard lock(mutex_);
          made_.push_back(item.szName);
        }
        if (blockFirst.exchange(false)) {
          inside = true;
          while (!aborted()) std::this_thread::sleep_for(1ms);  // a long decode
          return false;
        }
        if (std::string(item.szName) == "p1.jpg") model_.SetVisibleRange(7, 3);  // the list scrolls
        out->dib = Dib(w, h);
        return true;
      },
      nullptr);
  loader.SetCellSize(64, 64);
  model_.SetVisibleRange(0, 3);
  ASSERT_TRUE(loader.Start());
  loader.Wake();
  for (int i = 0; i < 500 && !inside; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(inside);
  const auto before = std::chrono::steady_clock::now();
  loader.Pause();  // returns once the maker saw the abort
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_EQ(model_.GetItem(0)->pThumb, nullptr);
  // The item mutex is free after a pause.
  model_.LockItems();
  model_.UnlockItems();

  made_.clear();
  loader.Wake();
  ASSERT_TRUE(WaitDone(10));
  loader.Stop();
  ASSERT_GE(made_.size(), 3u);
  EXPECT_EQ(made_[0], "p0.jpg");
  EXPECT_EQ(made_[1], "p1.jpg");
  EXPECT_EQ(made_[2], "p7.jpg");  // the pass went on at the new top
}
