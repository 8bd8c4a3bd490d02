#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailLoader.h"
#include "kExifLib/kExifLib.h"
#include "vfs/VfsManager.h"
#include "vmbDesc/vmbDesc.h"
#include "platform/ByteOrder.h"
#include "platform/Paths.h"
#include "platform/ui/Dib.h"
#include "testing/BusyMachine.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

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
      model_.AddItem(std::move(item));
    }
  }
  void TearDown() override { model_.Cache().CloseFolder(); }

  // Waits until the done count reaches `n` (or the busy-machine limit passes).
  ::testing::AssertionResult WaitDone(int32_t n) {
    return vmbtest::WaitUntil([&] { return model_.GetDoneCount() >= n; }, std::to_string(n) + " done");
  }

  // The position of `index` in `order` (its size when missing).
  static size_t Position(const std::vector<int32_t>& order, int32_t index) {
    return static_cast<size_t>(std::find(order.begin(), order.end(), index) - order.begin());
  }

  CFolderModel model_;
  std::mutex mutex_;
  std::vector<std::string> made_;
  std::vector<int32_t> stored_;
};

}  // namespace

TEST_F(LoaderTest, PassStartsAtTheTopWrapsAndStoresInTheCache) {
  model_.SetVisibleRange(6, 4);
  CThumbnailLoader loader(
      model_,
      [&](const BROWSERITEM& item, const std::string& path, ThumbSize cell, const std::function<bool()>&,
          CThumbnailLoader::Made* out) {
        std::lock_guard lock(mutex_);
        made_.push_back(item.szName);
        EXPECT_EQ(path, std::string("/virtual/") + item.szName);
        out->dib = Dib(cell.width, cell.height * 3 / 4);
        out->width = 4000;
        out->height = 3000;
        out->bitCount = 24;
        return true;
      },
      [&](int32_t index) {
        std::lock_guard lock(mutex_);
        stored_.push_back(index);
      });
  loader.SetCellSize({96, 96});
  ASSERT_TRUE(loader.Start());
  loader.Wake();
  ASSERT_TRUE(WaitDone(10));
  loader.Pause();
  // Several makers work at once; what they made is stored in the pass's order.
  EXPECT_EQ(stored_, (std::vector<int32_t>{6, 7, 8, 9, 0, 1, 2, 3, 4, 5}));
  std::sort(made_.begin(), made_.end());
  EXPECT_EQ(made_, (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg",
                                             "p7.jpg", "p8.jpg", "p9.jpg"}));
  EXPECT_EQ(model_.GetItem(0)->nWidth, 4000);
  EXPECT_NE(model_.GetItem(0)->nBlobOffset, -1);

  // Thumbnails dropped from memory come back from the cache near the top,
  // not from the maker; far ones wait until the view comes near.
  made_.clear();
  for (int32_t i = 0; i < 10; ++i) {
    model_.GetItem(i)->thumb.Release();
    model_.GetItem(i)->bCounted = 0;
  }
  model_.AddDone(-10);
  model_.SetPageEstimate(4);
  model_.SetVisibleRange(0, 4);
  loader.Wake();
  ASSERT_TRUE(WaitDone(3));
  loader.Pause();
  EXPECT_TRUE(made_.empty());
  EXPECT_TRUE(model_.GetItem(2)->thumb.Held());
  EXPECT_FALSE(model_.GetItem(5)->thumb.Held());

  // A list that shows more than half a page gets every shown thumbnail
  // back from the cache.
  model_.SetPageEstimate(2);
  model_.SetVisibleRange(0, 7);
  loader.Wake();
  ASSERT_TRUE(WaitDone(7));
  loader.Pause();
  EXPECT_TRUE(made_.empty());
  EXPECT_TRUE(model_.GetItem(6)->thumb.Held());
  EXPECT_FALSE(model_.GetItem(8)->thumb.Held());
  loader.Stop();
}

TEST_F(LoaderTest, ThumbnailsMadeFarFromTheViewAreKeptOnlyInTheCache) {
  CThumbnailLoader loader(
      model_,
      [&](const BROWSERITEM&, const std::string&, ThumbSize cell, const std::function<bool()>&,
          CThumbnailLoader::Made* out) {
        out->dib = Dib(cell.width, cell.height);
        return true;
      },
      nullptr);
  loader.SetCellSize({64, 64});
  model_.SetPageEstimate(1);  // memory is kept from 3 items above the top to 4 below
  model_.SetVisibleRange(0, 1);
  ASSERT_TRUE(loader.Start());
  loader.Wake();
  ASSERT_TRUE(WaitDone(10));
  loader.Pause();
  for (int32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const BROWSERITEM* item = model_.GetItem(i);
    EXPECT_EQ(item->thumb.Held(), i <= 4);
    EXPECT_GT(item->thumb.ByteCount(), 0);
    EXPECT_NE(item->nBlobOffset, -1);
    EXPECT_EQ(item->bCounted, 1);
  }
  loader.Stop();
}

TEST_F(LoaderTest, PauseStopsEveryMakerAndAScrollRestartsAtTheNewTop) {
  // p0 decodes until it is told to stop; the other makers finish theirs
  // meanwhile, which must not reach the items either.
  std::atomic<bool> inside{false};
  std::atomic<bool> blockFirst{true};
  std::atomic<int> making{0};
  std::atomic<bool> scrolled{false};
  size_t begunAtScroll = 0;  // under mutex_
  CThumbnailLoader loader(
      model_,
      [&](const BROWSERITEM& item, const std::string&, ThumbSize cell, const std::function<bool()>& aborted,
          CThumbnailLoader::Made* out) {
        ++making;
        {
          std::lock_guard lock(mutex_);
          made_.push_back(item.szName);
        }
        const std::string name = item.szName;
        if (name == "p0.jpg" && blockFirst.exchange(false)) {
          inside = true;
          while (!aborted()) std::this_thread::sleep_for(1ms);  // a long decode
          --making;
          return false;
        }
        if (name == "p1.jpg" && !scrolled.exchange(true)) {
          {
            std::lock_guard lock(mutex_);
            begunAtScroll = made_.size();
          }
          model_.SetVisibleRange(7, 3);  // the list scrolls
        }
        // The rest of the old top takes a while, so that most of it is still
        // waiting for a maker when the view moves.
        if (name >= "p2.jpg" && name <= "p6.jpg") std::this_thread::sleep_for(20ms);
        out->dib = Dib(cell.width, cell.height);
        --making;
        return true;
      },
      [&](int32_t index) {
        std::lock_guard lock(mutex_);
        stored_.push_back(index);
      });
  loader.SetCellSize({64, 64});
  loader.SetWorkerCount(3);
  model_.SetVisibleRange(0, 3);
  ASSERT_TRUE(loader.Start());
  EXPECT_EQ(loader.GetWorkerCount(), 3);
  scrolled = true;  // no scroll in the first part
  loader.Wake();
  ASSERT_TRUE(vmbtest::WaitUntil([&] { return inside.load(); }, "p0's decode"));
  // The others make what they were given.
  ASSERT_TRUE(vmbtest::WaitUntil(
      [&] {
        std::lock_guard lock(mutex_);
        return made_.size() >= 2;
      },
      "a second maker at work"));
  // Pause returns once every maker saw the abort: p0's decode ends only
  // then, so a pause that waited for the makers' work would never end.
  ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { loader.Pause(); }, {}))
      << "the pause waited for a decode that ends only when aborted";
  EXPECT_EQ(making, 0);
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_FALSE(model_.GetItem(i)->thumb.Held()) << i;
    EXPECT_EQ(model_.GetItem(i)->bCounted, 0) << i;
  }
  EXPECT_TRUE(stored_.empty());
  // The item mutex is free after a pause.
  model_.WithItems([] {});

  // The view moves to 7 while p1 is made: the new top comes next, before
  // the rest of the old one (only what the makers had begun comes between).
  made_.clear();
  scrolled = false;
  loader.Wake();
  ASSERT_TRUE(WaitDone(10));
  loader.Stop();
  std::lock_guard lock(mutex_);
  ASSERT_EQ(stored_.size(), 10u);
  EXPECT_EQ(stored_[0], 0);
  EXPECT_EQ(stored_[1], 1);
  // Normally p0-p2 are begun when the view moves, and at most the three
  // makers' items come before 7. The loader hands out two files a maker
  // ahead (p0-p5 here) and drops the waiting ones when it sees the move;
  // on a busy machine the makers may begin them all before the loader
  // thread runs again. Without the restart 7 would come 8th.
  const size_t seven = Position(stored_, 7);
  EXPECT_LE(seven, 6u) << "begun when the view moved: " << begunAtScroll;
  EXPECT_EQ(Position(stored_, 8), seven + 1);
  EXPECT_EQ(Position(stored_, 9), seven + 2);
}

TEST_F(LoaderTest, AMakerThatDoesNotComeBackIsNotWaitedForAndWhatItMadeIsDropped) {
  // A maker that ignores the abort flag until released, as a read of a file
  // on a hung share would.
  std::mutex gate;
  std::condition_variable opened;
  bool block = true, released = false, inside = false;
  int calls = 0, blockedWidth = 0;
  std::string blockName = "p0.jpg";
  CThumbnailLoader loader(
      model_,
      [&](const BROWSERITEM& item, const std::string&, ThumbSize cell, const std::function<bool()>&,
          CThumbnailLoader::Made* out) {
        std::unique_lock lock(gate);
        ++calls;
        out->dib = Dib(cell.width, cell.height);
        out->kind = BI_KIND_IMAGE;
        out->width = 200 + calls;
        out->height = 100;
        if (block && item.szName == blockName) {
          block = false;
          blockedWidth = out->width;
          inside = true;
          opened.notify_all();
          opened.wait(lock, [&] { return released; });
          inside = false;
        }
        return true;
      },
      nullptr);
  const auto release = [&] {
    std::lock_guard lock(gate);
    released = true;
    opened.notify_all();
  };
  const auto waitInside = [&] {
    std::unique_lock lock(gate);
    return opened.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return inside; });
  };
  loader.SetCellSize({64, 64});
  model_.SetVisibleRange(0, 3);
  ASSERT_TRUE(loader.Start());
  loader.Wake();
  ASSERT_TRUE(waitInside());

  // A timed pause goes on without it, and a second one does not wait again:
  // the maker comes back only when released below, so a second pause that
  // waited for it would run to the guard, its own limit being far longer.
  EXPECT_FALSE(loader.Pause(100ms));
  bool second = true;
  EXPECT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit,
                                  [&] { second = loader.Pause(10 * vmbtest::kBusyMachineLimit); }, {}))
      << "the second pause waited for the maker that did not come back";
  EXPECT_FALSE(second);
  // The caller changes the model and wakes the loader before the maker
  // comes back: what it made then belongs to a state that is gone.
  model_.GetItem(0)->nWidth = 0;
  loader.Wake();
  release();
  ASSERT_TRUE(WaitDone(10));
  loader.Pause();
  EXPECT_GT(model_.GetItem(0)->nWidth, 200);
  EXPECT_NE(model_.GetItem(0)->nWidth, blockedWidth) << "made again after the pause, not kept from before it";

  // A timed stop leaves a worker inside a file to end on its own; it
  // touches nothing when it comes back.
  model_.GetItem(5)->thumb.Clear();
  model_.GetItem(5)->bCounted = 0;
  model_.GetItem(5)->nWidth = 0;
  model_.GetItem(5)->nBlobOffset = -1;  // not read back from the cache
  {
    std::lock_guard lock(gate);
    block = true;
    blockName = "p5.jpg";
    released = false;
  }
  model_.SetVisibleRange(5, 3);
  loader.Wake();
  ASSERT_TRUE(waitInside());
  EXPECT_FALSE(loader.Stop(100ms));
  EXPECT_FALSE(loader.IsRunning());
  EXPECT_FALSE(loader.HasEnded());
  release();
  ASSERT_TRUE(vmbtest::WaitUntil([&] { return loader.HasEnded(); }, "the left maker's end"));
  EXPECT_EQ(model_.GetItem(5)->nWidth, 0);
  EXPECT_FALSE(model_.GetItem(5)->thumb.Held());
}

// --- The loader over a folder of real pictures ---------------------------------

namespace {

// Messages the model's threads posted, in order.
class Posted {
 public:
  void Add(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wParam, lParam});
    cv_.notify_all();
  }
  // Waits for a message with that number and lParam (any when -1). Beside
  // busy loops on every core a pass over a large folder outlasted 20 s: the
  // limit only catches a message that never comes, so it is far above any
  // real pass, and under a case's limit.
  bool WaitFor(UINT message, LPARAM lParam = -1, size_t from = 0, std::chrono::seconds limit = 90s) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] {
      for (size_t i = from; i < messages_.size(); ++i) {
        if (messages_[i].message == message && (lParam == -1 || messages_[i].lParam == lParam)) return true;
      }
      return false;
    });
  }
  std::vector<int32_t> Items(size_t from = 0) {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> items;
    for (size_t i = from; i < messages_.size(); ++i) {
      if (messages_[i].message == WM_BROWSER_ITEMCHANGED) items.push_back(static_cast<int32_t>(messages_[i].wParam));
    }
    return items;
  }
  size_t Count(UINT message) {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(messages_.begin(), messages_.end(),
                                             [&](const Message& m) { return m.message == message; }));
  }
  size_t Size() {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
};

class RealLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(appcore::BuildImageExtensionList());
    dir_ = vmbtest::MakeScratchDir("photos");
    // The cache folder is made, with its missing parents.
    cacheDir_ = vmbtest::MakeScratchDir("cache") / "made" / "deeper";
    model_.SetPostProcs([this](UINT m, WPARAM w, LPARAM l) { OnList(m, w, l); },
                        [this](UINT m, WPARAM w, LPARAM l) { posted_.Add(m, w, l); });
  }
  void TearDown() override { model_.StopThreads(); }

  void Pictures(int count, int width, int height) {
    const std::string bytes = vmbtest::EncodeJpeg(vmbtest::MakeGradient(width, height), 85);
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "p%02d.jpg", i);
      vmbtest::WriteFile(dir_ / name, bytes);
    }
  }
  // Forty pictures of the same names in dir_ (wide) and in a second folder
  // (tall), so that a thumbnail tells which folder it came from; a loader
  // of four makers. Answers the second folder.
  std::filesystem::path WideAndTallFolders(int wide, int tall) {
    const auto other = vmbtest::MakeScratchDir("tall");
    for (int i = 0; i < 40; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "p%02d.jpg", i);
      vmbtest::WriteFile(dir_ / name, vmbtest::EncodeJpeg(vmbtest::MakeGradient(wide, wide * 3 / 4, 3, i), 85));
      vmbtest::WriteFile(other / name, vmbtest::EncodeJpeg(vmbtest::MakeGradient(tall, tall * 3 / 2, 3, i), 85));
    }
    FolderModelSettings settings;
    settings.thumbnailWorkers = 4;
    model_.SetSettings(settings);
    return other;
  }
  void Start() {
    ASSERT_TRUE(model_.StartThreads(cacheDir_.string(), -1, TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(cacheDir_));
    model_.SetCellSize({96, 96});
    model_.Open(dir_.string(), FALSE);
  }
  virtual void OnList(UINT m, WPARAM w, LPARAM l) { posted_.Add(m, w, l); }

  std::filesystem::path dir_;
  std::filesystem::path cacheDir_;
  CFolderModel model_;
  Posted posted_;
};

}  // namespace

TEST_F(RealLoaderTest, MakesStoresAndReportsEveryThumbnail) {
  Pictures(12, 1600, 1200);
  Start();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  EXPECT_EQ(model_.GetDoneCount(), 12);
  EXPECT_TRUE(posted_.WaitFor(WM_BROWSER_LOADERPROGRESS, 100));
  EXPECT_EQ(posted_.Items().size(), 12u);
  std::vector<std::vector<uint8_t>> made;
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    const BROWSERITEM* item = model_.GetItem(i);
    ASSERT_TRUE(item->thumb.Held());
    EXPECT_EQ(item->nWidth, 1600);
    EXPECT_NE(item->nBlobOffset, -1);
    made.emplace_back(item->thumb.Bytes().begin(), item->thumb.Bytes().end());
    EXPECT_TRUE(IsSizeMatch(96, 96, made.back()));
  }

  // A second pass finds everything done: nothing redrawn, no pane refresh.
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_LOADERPROGRESS, 100));
  model_.PauseLoader();
  EXPECT_TRUE(posted_.Items().empty());
  EXPECT_EQ(posted_.Count(WM_BROWSER_PASSFINISHED), 0u);

  // The cached thumbnails of a folder that is not shown are read without
  // disturbing the shown folder's entry.
  const auto other = vmbtest::MakeScratchDir("other");
  model_.Open(other.string(), FALSE);
  EXPECT_EQ(model_.GetCachedThumbnail((dir_ / "p03.jpg").string()), made[3]);
  EXPECT_TRUE(model_.GetCachedThumbnail((dir_ / "missing.jpg").string()).empty());
  model_.Open(dir_.string(), FALSE);
  EXPECT_EQ(model_.GetCachedThumbnail((dir_ / "p05.jpg").string()), made[5]);
}

TEST_F(RealLoaderTest, AWarmOpenMakesChangedFilesAgainAndNeverShowsGoneOnes) {
  Pictures(6, 320, 240);
  Start();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  const auto other = vmbtest::MakeScratchDir("other");
  model_.Open(other.string(), FALSE);

  // Outside the program: one picture replaced by a wider one, one deleted.
  vmbtest::WriteFile(dir_ / "p02.jpg", vmbtest::EncodeJpeg(vmbtest::MakeGradient(480, 200), 85));
  std::filesystem::remove(dir_ / "p04.jpg");
  posted_.Clear();
  model_.Open(dir_.string(), FALSE);
  EXPECT_EQ(model_.GetSize(), 5);
  EXPECT_LT(model_.FindItem("p04.jpg"), 0);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    const BROWSERITEM* item = model_.GetItem(i);
    SCOPED_TRACE(item->szName);
    ASSERT_TRUE(item->thumb.Held());
    EXPECT_EQ(item->nWidth, std::string(item->szName) == "p02.jpg" ? 480 : 320);
  }
  const BROWSERITEM* changed = model_.GetItem(model_.FindItem("p02.jpg"));
  const std::vector<uint8_t> made(changed->thumb.Bytes().begin(), changed->thumb.Bytes().end());
  const BROWSERITEM* kept = model_.GetItem(model_.FindItem("p00.jpg"));
  EXPECT_TRUE(IsSizeMatch(96, 96, made));
  EXPECT_NE(made, std::vector<uint8_t>(kept->thumb.Bytes().begin(), kept->thumb.Bytes().end()));
  // The main window is asked once to list the folder again (its sort may
  // follow sizes or dates).
  EXPECT_EQ(posted_.Count(WM_BROWSER_FOLDERCHANGED), 1u);

  // The new thumbnail is the one cached.
  model_.Open(other.string(), FALSE);
  EXPECT_EQ(model_.GetCachedThumbnail((dir_ / "p02.jpg").string()), made);
}

namespace {
class ScrollingLoaderTest : public RealLoaderTest {
 protected:
  void OnList(UINT m, WPARAM w, LPARAM l) override {
    posted_.Add(m, w, l);
    // The list scrolls once the second thumbnail arrived.
    if (m == WM_BROWSER_ITEMCHANGED && ++seen_ == 2 && scroll_) model_.SetVisibleRange(6, 2);
  }
  std::atomic<int> seen_{0};
  bool scroll_ = false;
};
}  // namespace

TEST_F(ScrollingLoaderTest, PausesQuicklyAndRestartsAtTheNewTopAfterAScroll) {
  Pictures(8, 2400, 1800);
  FolderModelSettings settings = model_.GetSettings();
  settings.thumbnailWorkers = 2;
  model_.SetSettings(settings);
  Start();
  // Paused in the middle of decoding, again and again: nothing is held once
  // paused. (That a pause stops a decode from inside, without waiting for
  // the picture, is checked without a clock: the maker's
  // AbortStopsADecodeFromInside and PauseStopsEveryMakerAndAScrollRestarts-
  // AtTheNewTop above. A limit of 100 ms here failed
  // on a loaded machine, where a pause waits for the workers to be run.)
  for (int i = 0; i < 5; ++i) {
    model_.WakeLoader();
    std::this_thread::sleep_for(5ms);
    model_.PauseLoader();
    model_.WithItems([] {});
  }

  // Start over without thumbnails; the view moves after the second.
  model_.DiscardThumbnails();
  for (int32_t i = 0; i < model_.GetSize(); ++i) model_.DropThumbnails(model_.GetItem(i));
  posted_.Clear();
  seen_ = 0;
  scroll_ = true;
  model_.SetVisibleRange(0, 2);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  const std::vector<int32_t> order = posted_.Items();
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);
  // Only what was handed out for the old top (two ahead per maker) can
  // come before the new one.
  const auto six = std::find(order.begin(), order.end(), 6);
  ASSERT_NE(six, order.end());
  EXPECT_LE(six - order.begin(), 2 + 2 * 2);
  ASSERT_NE(six + 1, order.end());
  EXPECT_EQ(six[1], 7);
  EXPECT_EQ(model_.GetDoneCount(), 8);
}

namespace {

// What the loader left in an item: its thumbnail, the picture facts and its
// cache record.
struct Outcome {
  std::string name;
  std::vector<uint8_t> thumb;
  int32_t width, height, bitCount, kind;
  DWORD flags;
  bool cached;
  bool operator==(const Outcome&) const = default;
};

std::vector<Outcome> Outcomes(CFolderModel& model) {
  std::vector<Outcome> all;
  for (int32_t i = 0; i < model.GetSize(); ++i) {
    const BROWSERITEM* item = model.GetItem(i);
    std::vector<uint8_t> thumb;
    thumb.assign(item->thumb.Bytes().begin(), item->thumb.Bytes().end());
    all.push_back({item->szName, thumb, item->nWidth, item->nHeight, item->nBitCount, item->nKind, item->dwFlags,
                   item->nBlobOffset != -1});
  }
  return all;
}

// The thumbnail's DIB size.
std::pair<int, int> HeldThumbSize(const BROWSERITEM& item) {
  platform::ui::DibInfo info;
  if (!item.thumb.Held() || !platform::ui::ParseDibHeader(item.thumb.Bytes(), info))
    return {0, 0};
  return {info.width, info.height};
}

}  // namespace

TEST_F(RealLoaderTest, SeveralMakersGiveWhatOneGives) {
  // Pictures of several shapes and qualities, one with an EXIF
  // thumbnail, one turned by its orientation tag, a PNG and a damaged file.
  for (int i = 0; i < 14; ++i) {
    const int w = 200 + 37 * i, h = 150 + 23 * (i % 5);
    vmbtest::WriteFile(dir_ / ("p" + std::to_string(10 + i) + ".jpg"),
                       vmbtest::EncodeJpeg(vmbtest::MakeGradient(w, h, 3, i), 70 + i));
  }
  vmbtest::WriteFile(dir_ / "turned.jpg",
                     vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::MakeQuadrants(320, 240)), {6, 0, 0, {}}));
  std::filesystem::copy_file(std::filesystem::path(BROWSER_TEST_DATA) / "CanonEOS450D.jpg", dir_ / "canon.jpg");
  vmbtest::WritePicture(dir_ / "flat.png", vmbtest::MakeGradient(500, 120), vmbtest::PictureFormat::Png);
  vmbtest::WriteFile(dir_ / "damaged.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture"));

  // The same folder through one maker and through four, each with a cache
  // of its own: the same thumbnails, facts and cache records, reported in
  // the same order.
  std::vector<Outcome> results[2];
  std::vector<int32_t> order[2];
  const int workers[2] = {1, 4};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(workers[run]);
    CFolderModel model;
    Posted posted;
    model.SetPostProcs([&](UINT m, WPARAM w, LPARAM l) { posted.Add(m, w, l); },
                       [&](UINT m, WPARAM w, LPARAM l) { posted.Add(m, w, l); });
    FolderModelSettings settings;
    settings.thumbnailWorkers = workers[run];
    model.SetSettings(settings);
    ASSERT_TRUE(model.StartThreads((cacheDir_ / std::to_string(run)).string(), -1, TRUE));
    EXPECT_EQ(model.Loader()->GetWorkerCount(), workers[run]);
    model.SetCellSize({96, 96});
    model.SetVisibleRange(5, 4);
    model.Open(dir_.string(), FALSE);
    model.WakeLoader();
    ASSERT_TRUE(posted.WaitFor(WM_BROWSER_LOADERPROGRESS, 100));
    model.PauseLoader();
    results[run] = Outcomes(model);
    order[run] = posted.Items();
    // The cache gives back what the items show (packed by the makers).
    for (const Outcome& o : results[run]) {
      if (!o.thumb.empty()) {
        EXPECT_EQ(model.GetCachedThumbnail((dir_ / o.name).string()), o.thumb) << o.name;
      }
    }
    model.StopThreads();
  }
  ASSERT_EQ(results[0].size(), 18u);
  EXPECT_TRUE(results[0] == results[1]);
  for (size_t i = 0; i < results[0].size() && i < results[1].size(); ++i) {
    EXPECT_EQ(results[0][i].thumb, results[1][i].thumb) << results[0][i].name;
    EXPECT_EQ(results[0][i].flags, results[1][i].flags) << results[0][i].name;
  }
  EXPECT_EQ(order[0], order[1]);
  ASSERT_GE(order[0].size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(order[0].begin(), order[0].begin() + 4), (std::vector<int32_t>{5, 6, 7, 8}));
  // What can be made was made.
  int made = 0;
  for (const Outcome& o : results[0]) made += o.thumb.empty() ? 0 : 1;
  EXPECT_EQ(made, 17);
}

TEST_F(RealLoaderTest, AFolderChangeInTheMiddleLeavesNoMakerRunningAndNoThumbnailOfTheOldFolder) {
  const auto other = WideAndTallFolders(1200, 300);
  Start();
  model_.SetVisibleRange(0, 8);
  model_.WakeLoader();
  // In the middle of the pass: some stored, the makers busy with more.
  ASSERT_TRUE(vmbtest::WaitUntil([&] { return posted_.Items().size() >= 3; }, "three items stored"));
  model_.PauseLoader();
  const std::vector<Outcome> paused = Outcomes(model_);
  const size_t reported = posted_.Items().size();
  EXPECT_LT(reported, 40u) << "the pass was over before the pause";
  // Nothing works on after the pause: no item changes, nothing is reported.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(Outcomes(model_) == paused);
  EXPECT_EQ(posted_.Items().size(), reported);

  // The other folder opens under the same names.
  posted_.Clear();
  model_.Open(other.string(), FALSE);
  ASSERT_EQ(model_.GetSize(), 40);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    const BROWSERITEM* item = model_.GetItem(i);
    SCOPED_TRACE(item->szName);
    EXPECT_EQ(item->nWidth, 300);
    EXPECT_EQ(item->nHeight, 450);
    if (item->thumb.Held()) {
      EXPECT_EQ(HeldThumbSize(*item), (std::pair<int, int>{64, 96}));
    }
    const std::vector<uint8_t> cached = model_.GetCachedThumbnail((other / item->szName).string());
    ASSERT_FALSE(cached.empty());
    platform::ui::DibInfo info;
    ASSERT_TRUE(platform::ui::ParseDibHeader(cached, info));
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 96);
  }
}

TEST_F(RealLoaderTest, CachedThumbnailsUnpackedByTheMakersLandOnTheirOwnItemsAcrossAFolderChange) {
  // Both in the cache.
  const auto other = WideAndTallFolders(480, 200);
  Start();
  model_.SetPageEstimate(100);  // every item near the view: all read back
  model_.SetVisibleRange(0, 40);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  model_.Open(other.string(), FALSE);
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  const std::vector<Outcome> made = Outcomes(model_);
  ASSERT_EQ(made.size(), 40u);

  // One stored thumbnail of the tall folder damaged inside its packed data.
  const BROWSERITEM* victim = model_.GetItem(model_.FindItem("p07.jpg"));
  ASSERT_NE(victim->nBlobOffset, -1);
  const int32_t at = victim->nBlobOffset;
  std::string blobFile;
  for (const CACHEFOLDERREC& rec : model_.Cache().Records()) {
    char name[32];
    std::snprintf(name, sizeof(name), "vm%06d.cah", rec.entry);
    if (rec.path == platform::AddTrailingSeparator(other.string())) blobFile = (cacheDir_ / name).string();
  }
  ASSERT_TRUE(std::filesystem::exists(blobFile));

  // Warm: the wide folder, paused while its thumbnails are being read back,
  // then the tall one.
  model_.Open(dir_.string(), FALSE);
  {
    std::fstream f(blobFile, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at + 16 + 8 + 4);
    f.write("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
    ASSERT_TRUE(f.good());
  }
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(vmbtest::WaitUntil([&] { return !posted_.Items().empty(); }, "a thumbnail read back"));
  model_.PauseLoader();
  posted_.Clear();
  model_.Open(other.string(), FALSE);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  // Every item shows its own folder's thumbnail, read back or, for the
  // damaged one, made again, and is reported once.
  EXPECT_TRUE(Outcomes(model_) == made);
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    SCOPED_TRACE(model_.GetItem(i)->szName);
    EXPECT_EQ(HeldThumbSize(*model_.GetItem(i)), (std::pair<int, int>{64, 96}));
  }
  std::vector<int32_t> reported = posted_.Items();
  std::sort(reported.begin(), reported.end());
  std::vector<int32_t> every(40);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(reported, every);
  EXPECT_EQ(model_.GetCachedThumbnail((other / "p07.jpg").string()), made[7].thumb);
}

// A warm folder whose list shows more cells after the loader's pass than
// when the pass looked (the window got its size or was maximised after the
// folder was read): the pass read back only the cells it knew of, and the
// list's new view starts another that reads back the rest, with nothing
// else waking the loader.
TEST_F(RealLoaderTest, CellsShownAfterAWarmPassAreReadBackWhenTheViewGrows) {
  Pictures(40, 640, 480);
  Start();
  model_.SetPageEstimate(100);
  model_.SetVisibleRange(0, 40);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();

  // Warm, in a view of four cells: the pass reads back those alone.
  model_.SetPageEstimate(4);
  model_.SetVisibleRange(0, 4);
  model_.Open(dir_.string(), FALSE);
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  auto held = [&](int32_t i) { return model_.WithItem(i, [](const BROWSERITEM* item) { return item->thumb.Held(); }); };
  auto heldCount = [&](int32_t n) {
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) count += held(i) ? 1 : 0;
    return count;
  };
  EXPECT_EQ(heldCount(4), 4);
  EXPECT_LT(heldCount(40), 40);

  // The list paints a view of 24 cells.
  model_.SetPageEstimate(24);
  model_.SetVisibleRange(0, 24);
  EXPECT_TRUE(vmbtest::WaitUntil([&] { return heldCount(24) == 24; }, "the grown view's thumbnails"))
      << heldCount(24) << " of 24 cells";
}

// A large folder opened over its records has the thumbnails of its first
// screen read back while it is listed: they are held when the opening
// returns, as the loader would have made them, but for a file changed since,
// which the loader makes again.
//
// The reading back runs below the opening's priority, and the opening does
// not wait for what has not begun: on a loaded machine two of the screen's
// records were still unread when it ended (the loader reads them back
// later). Here the opening waits for every record, so that what is kept
// does not depend on the machine's load.
//
// A folder is listed beside its records only once its cache entry holds a
// record for more than a thousand files, and a file gets its record when
// its thumbnail is stored: the cold pass has to make them all (a pass
// stopped early, or files that are not pictures, leave too few records and
// the warm open reads nothing back). The files past the first screen are
// as large as their thumbnails, so that the makers only decode them.
TEST_F(RealLoaderTest, AWarmOpenOfALargeFolderHoldsItsFirstScreenFromTheCache) {
  model_.SetOpeningWaitsForScreen(true);
  constexpr int kCount = 1100;  // listed beside its records
  const std::string plain = vmbtest::EncodeJpeg(vmbtest::MakeGradient(96, 72), 85);
  for (int i = 0; i < kCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "p%04d.jpg", i);
    vmbtest::WriteFile(dir_ / name, i < 12 ? vmbtest::EncodeJpeg(vmbtest::MakeGradient(48, 36, 3, i), 85) : plain);
  }
  Start();
  model_.SetPageEstimate(12);
  model_.SetVisibleRange(0, 12);
  model_.WakeLoader();
  // The makers run below normal priority: beside a busy loop on every core
  // they get a fraction of a core each, and this pass took over 90 s with
  // smaller pictures that had to be scaled up. The limit only catches a
  // pass that never ends; it stays under a case's limit of 360 s.
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED, -1, 0, 300s));
  model_.PauseLoader();
  const std::vector<Outcome> cold = Outcomes(model_);
  const auto other = vmbtest::MakeScratchDir("other");
  model_.Open(other.string(), FALSE);
  vmbtest::WriteFile(dir_ / "p0003.jpg", vmbtest::EncodeJpeg(vmbtest::MakeGradient(64, 24), 85));

  model_.Open(dir_.string(), FALSE);
  ASSERT_EQ(model_.GetSize(), kCount);
  const std::vector<Outcome> opened = Outcomes(model_);
  for (int32_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(opened[i].name);
    if (i >= 12 || i == 3) {
      EXPECT_TRUE(opened[i].thumb.empty());
    } else {
      EXPECT_EQ(opened[i].thumb, cold[i].thumb);
      EXPECT_FALSE(model_.IsListedUnchecked(i));
    }
  }
  EXPECT_TRUE(model_.IsListedUnchecked(3));
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  const BROWSERITEM* changed = model_.GetItem(3);
  EXPECT_EQ(changed->nWidth, 64);
  EXPECT_EQ(HeldThumbSize(*changed), (std::pair<int, int>{96, 36}));
  for (int32_t i = 0; i < 12; ++i) EXPECT_TRUE(model_.GetItem(i)->thumb.Held()) << i;
}

TEST_F(RealLoaderTest, ReportModeReadsExifAndSumsFolders) {
  std::filesystem::copy_file(std::filesystem::path(BROWSER_TEST_DATA) / "CanonEOS450D.jpg", dir_ / "canon.jpg");
  vmbtest::WriteFile(dir_ / "sub" / "a.bin", std::string(1000, 'a'));
  vmbtest::WriteFile(dir_ / "sub" / "b.bin", std::string(2345, 'b'));
  vmbtest::WriteFile(dir_ / "sub" / "deeper" / "c.bin", std::string(100, 'c'));
  std::filesystem::create_directory(dir_ / "empty");
  Start();
  model_.SetReportMode(true);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_LOADERPROGRESS, 100));
  model_.PauseLoader();
  const BROWSERITEM* sub = model_.GetItem(model_.FindItem("sub"));
  EXPECT_EQ(sub->nSizeLow, 3445u);
  EXPECT_EQ(model_.GetItem(model_.FindItem("empty"))->nSizeLow, 0u);
  const BROWSERITEM* canon = model_.GetItem(model_.FindItem("canon.jpg"));
  EXPECT_EQ(canon->dwFlags & (BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID), DWORD{BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID});
  EXPECT_EQ(canon->bExifRead, 1);
  EXPECT_FALSE(canon->thumb.Held());  // no thumbnails in report mode
  EXPECT_EQ(canon->bCounted, 0);

  // The tree-wide build makes thumbnails even in report mode.
  model_.SetForceThumbnails(TRUE);
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  EXPECT_TRUE(model_.GetItem(model_.FindItem("canon.jpg"))->thumb.Held());
}

namespace {
// The progress window of the tree-wide commands, as a record.
class Progress : public IBrowserProgress {
 public:
  void SetRange(int32_t total) override { ranges.push_back(total); }
  void SetText(const std::string& folder) override { folders.push_back(folder); }
  void Step(int32_t steps) override { stepped += steps; }
  bool Cancelled() override { return cancelAfter >= 0 && static_cast<int>(folders.size()) > cancelAfter; }

  std::vector<int32_t> ranges;
  std::vector<std::string> folders;
  int32_t stepped = 0;
  int cancelAfter = -1;
};
}  // namespace

TEST_F(RealLoaderTest, BuildsAndClearsTheThumbnailsOfAFolderTree) {
  const std::string jpeg = vmbtest::EncodeJpeg(vmbtest::MakeGradient(400, 300));
  for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg", "sub/d.jpg", "sub/deeper/e.jpg", "other/f.jpg"})
    vmbtest::WriteFile(dir_ / name, jpeg);
  Start();
  const std::string root = dir_.string();
  const std::vector<std::string> tree = {root, root + "/other", root + "/sub", root + "/sub/deeper"};

  Progress progress;
  EXPECT_EQ(model_.BuildThumbnailsRecursive(root, 6, TRUE, &progress, nullptr), 1);
  std::vector<std::string> shown = progress.folders;
  std::sort(shown.begin() + 1, shown.end());
  EXPECT_EQ(shown, tree);
  EXPECT_GE(progress.stepped, 6);
  for (const auto& folder : tree) EXPECT_EQ(model_.HasCachedThumbnails(folder), 1) << folder;
  EXPECT_EQ(model_.GetFolderPath(), root + "/");  // back where it started
  EXPECT_EQ(model_.BuildThumbnailsRecursive(root, 6, TRUE, nullptr, nullptr), -1);  // no window

  Progress cancelling;
  cancelling.cancelAfter = 1;
  EXPECT_EQ(model_.ClearThumbnailsRecursive(root, TRUE, FALSE, 4, TRUE, &cancelling), -1);
  EXPECT_EQ(cancelling.folders.size(), 2u);
  Progress clearing;
  EXPECT_EQ(model_.ClearThumbnailsRecursive(root, TRUE, FALSE, 4, TRUE, &clearing), 1);
  EXPECT_EQ(clearing.stepped, 4);
  for (const auto& folder : tree) EXPECT_EQ(model_.HasCachedThumbnails(folder), 0) << folder;
}

TEST_F(RealLoaderTest, AVoiceNoteFoundByTheLoaderHidesItsSoundFile) {
  const std::string picture = (dir_ / "canon.jpg").string();
  std::filesystem::copy_file(std::filesystem::path(BROWSER_TEST_DATA) / "CanonEOS450D.jpg", picture);
  {
    EXIFHANDLE exif = kExifLoadFile(picture.c_str());
    ASSERT_NE(exif, nullptr);
    char note[] = "canon.wav";
    EXIFTAGVALUE value{KEXIF_TYPE_ASCII, static_cast<int32_t>(sizeof(note)), note};
    kExifSetTag(exif, KEXIF_TAG_RELATED_SOUND_FILE, &value, 0);
    kExifSaveFile(exif, picture.c_str());
    kExifDestroy(exif);
  }
  vmbtest::WriteFile(dir_ / "canon.wav", "RIFF");
  model_.SetClassifier([](const char* name, DWORD*) {
    return platform::HasExtension(name, "wav") ? BI_KIND_AUDIO : BI_KIND_IMAGE;
  });
  Start();
  ASSERT_EQ(model_.GetSize(), 2);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  EXPECT_TRUE(posted_.WaitFor(WM_BROWSER_FOLDERCHANGED));
  const BROWSERITEM* item = model_.GetItem(model_.FindItem("canon.jpg"));
  EXPECT_TRUE(item->dwFlags & BI_FLAG_VOICE_NOTE);
  EXPECT_STREQ(item->szVoiceNote, "canon.wav");
  // The main window refreshes on the message: the sound file goes.
  model_.Refresh(FALSE);
  ASSERT_EQ(model_.GetSize(), 1);
  EXPECT_STREQ(model_.GetItem(0)->szName, "canon.jpg");
}

namespace {
// An album whose entries are files of a real folder, listed flat under a
// virtual root.
class AlbumSource : public CVfsSource {
 public:
  static constexpr char kRoot[] = "/no-such-album-root/Holiday";
  explicit AlbumSource(std::filesystem::path real) : real_(std::move(real)) { m_type = VFS_SOURCE_ALBUM; }
  DWORD GetFileAttributes(const std::string& path) override {
    if (path == kRoot || path == std::string(kRoot) + "/") return FILE_ATTRIBUTE_DIRECTORY;
    return path.rfind(std::string(kRoot) + "/", 0) == 0 ? FILE_ATTRIBUTE_NORMAL : INVALID_FILE_ATTRIBUTES;
  }
  HANDLE FindFirstFile(const std::string& pattern, WIN32_FIND_DATAA* data) override {
    if (pattern.rfind(kRoot, 0) != 0) return INVALID_HANDLE_VALUE;
    auto* it = new std::filesystem::directory_iterator(real_);
    if (!Fill(*it, data)) {
      delete it;
      return INVALID_HANDLE_VALUE;
    }
    return it;
  }
  BOOL FindNextFile(HANDLE find, WIN32_FIND_DATAA* data) override {
    auto* it = static_cast<std::filesystem::directory_iterator*>(find);
    return Fill(++*it, data) ? TRUE : FALSE;
  }
  BOOL FindClose(HANDLE find) override {
    delete static_cast<std::filesystem::directory_iterator*>(find);
    return TRUE;
  }
  BOOL GetRealPath(const std::string& path, int, std::string& out, int, BOOL, BOOL) override {
    if (GetFileAttributes(path) != FILE_ATTRIBUTE_NORMAL) return FALSE;
    out = (real_ / std::filesystem::path(path).filename()).string();
    return TRUE;
  }
  BOOL ReleaseRealPath(const std::string& path, int, BOOL, BOOL) override {
    return GetFileAttributes(path) == FILE_ATTRIBUTE_NORMAL;
  }

 private:
  bool Fill(const std::filesystem::directory_iterator& it, WIN32_FIND_DATAA* data) {
    if (it == std::filesystem::directory_iterator()) return false;
    *data = WIN32_FIND_DATAA{};
    const std::string local = it->path().string();
    WIN32_FIND_DATAA real{};
    HANDLE h = ::FindFirstFileA(local.c_str(), &real);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    *data = real;
    return true;
  }
  std::filesystem::path real_;
};
}  // namespace

TEST_F(RealLoaderTest, AlbumResultsKeepTheirThumbnailsWithTheirOwnFolders) {
  Pictures(3, 800, 600);
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, (dir_ / "p01.jpg").c_str(), emDescRank(2)), 1);
  auto& vfs = CVfsManager::Instance();
  auto previous = vfs.InstallSource(std::make_unique<AlbumSource>(dir_));
  ASSERT_TRUE(model_.StartThreads(cacheDir_.string(), -1, TRUE));
  model_.SetCellSize({96, 96});
  model_.Open(AlbumSource::kRoot, FALSE);
  ASSERT_EQ(model_.GetSourceType(), VFS_SOURCE_ALBUM);
  ASSERT_EQ(model_.GetSize(), 3);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  std::vector<uint8_t> made(model_.GetItem(1)->thumb.Bytes().begin(), model_.GetItem(1)->thumb.Bytes().end());
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(model_.GetItem(1)->nRank, 2);

  // The thumbnails went into the real folder's entry, where they are read
  // back the next time the album is shown.
  model_.Open(dir_.string(), FALSE);
  EXPECT_EQ(model_.HasCachedThumbnails(dir_.string()), 1);
  EXPECT_EQ(model_.GetCachedThumbnail((dir_ / "p01.jpg").string()), made);
  // The picture itself can no longer be read: only the cache can give it.
  const auto time = std::filesystem::last_write_time(dir_ / "p01.jpg");
  vmbtest::WriteFile(dir_ / "p01.jpg", "damaged");
  std::filesystem::last_write_time(dir_ / "p01.jpg", time);
  model_.Open(AlbumSource::kRoot, FALSE);
  posted_.Clear();
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_LOADERPROGRESS, 100));
  model_.PauseLoader();
  ASSERT_TRUE(model_.GetItem(1)->thumb.Held());
  EXPECT_EQ(std::vector<uint8_t>(model_.GetItem(1)->thumb.Bytes().begin(), model_.GetItem(1)->thumb.Bytes().end()),
            made);
  EXPECT_EQ(model_.GetItem(1)->nWidth, 800);
  model_.StopThreads();
  vfs.InstallSource(std::move(previous));
}

namespace {
// A camera that hands out its own thumbnails (200 x 150) of the album's
// files.
class CameraSource : public AlbumSource {
 public:
  explicit CameraSource(std::filesystem::path real) : AlbumSource(std::move(real)) { m_type = VFS_SOURCE_CAMERA; }
  HGLOBAL GetThumbnail(const std::string& path, int* width, int* height, DWORD* size, int*) override {
    if (GetFileAttributes(path) != FILE_ATTRIBUTE_NORMAL) return nullptr;
    platform::ui::DibPixels pixels;
    pixels.width = 200;
    pixels.height = 150;
    pixels.rgba.assign(200 * 150 * 4, 0x80);
    std::vector<uint8_t> dib;
    if (!platform::ui::EncodePackedDib(pixels, {}, dib)) return nullptr;
    void* block = std::malloc(dib.size());
    std::memcpy(block, dib.data(), dib.size());
    *width = 4000;
    *height = 3000;
    *size = static_cast<DWORD>(dib.size());
    return block;
  }
};
}  // namespace

TEST_F(RealLoaderTest, ACameraThumbnailIsShownFittedButNotCached) {
  Pictures(2, 64, 48);
  auto& vfs = CVfsManager::Instance();
  auto previous = vfs.InstallSource(std::make_unique<CameraSource>(dir_));
  ASSERT_TRUE(model_.StartThreads(cacheDir_.string(), -1, TRUE));
  model_.SetCellSize({96, 96});
  model_.Open(CameraSource::kRoot, FALSE);
  ASSERT_EQ(model_.GetSourceType(), VFS_SOURCE_CAMERA);
  model_.WakeLoader();
  ASSERT_TRUE(posted_.WaitFor(WM_BROWSER_PASSFINISHED));
  model_.PauseLoader();
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    const BROWSERITEM* item = model_.GetItem(i);
    ASSERT_TRUE(item->thumb.Held());
    const std::vector<uint8_t> dib(item->thumb.Bytes().begin(), item->thumb.Bytes().end());
    platform::ui::DibInfo info;
    ASSERT_TRUE(platform::ui::ParseDibHeader(dib, info));
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 72);
    EXPECT_EQ(item->nWidth, 4000);  // the picture's size as the camera told it
    EXPECT_EQ(item->nBlobOffset, -1);
  }
  model_.StopThreads();
  vfs.InstallSource(std::move(previous));
}

TEST_F(RealLoaderTest, TheLoaderRunsBelowNormalPriority) {
  // The nice value of each thread of this process (field 19 of its stat).
  auto niceValues = [] {
    std::vector<int> values;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      const std::string stat = vmbtest::ReadFile(task.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 2));
      std::string field;
      for (int i = 3; i <= 19 && fields >> field; ++i) {
      }
      values.push_back(std::stoi(field));
    }
    return values;
  };
  const std::vector<int> before = niceValues();
  const int normal = *std::min_element(before.begin(), before.end());
  Start();
  std::vector<int> after;
  (void)vmbtest::WaitUntil(  // the loader lowers itself when it starts; checked below
      [&] {
        after = niceValues();
        return std::count(after.begin(), after.end(), normal + 5) >=
               std::count(before.begin(), before.end(), normal + 5) + 1 + model_.Loader()->GetWorkerCount();
      },
      "the loader's threads lowered");
  // The loader and each of its makers.
  const int threads = 1 + model_.Loader()->GetWorkerCount();
  EXPECT_GT(threads, 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), normal + 5),
            std::count(before.begin(), before.end(), normal + 5) + threads);
}
