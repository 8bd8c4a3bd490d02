/*
 * Checks the read-ahead cache, mostly against made-up files so that load counts, stamps and
 * eviction order can be set exactly. SetWanted starts the worker and WaitIdle joins it, so
 * whatever is checked after WaitIdle cannot change underneath the test. The last two tests use the
 * default loader and stamps on real picture files.
 */
#include "viewer/VCacheMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <filesystem>
#include <map>
#include <mutex>

#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace {

// One 24-bit pixel is enough, since these tests look at entries and not at their content. The
// cache entry takes over the buffer and frees it.
HBUF32 TinyPicture() {
  HBUF32 b = nullptr;
  return buf32Alloc(&b, 24, 1, 1, BUF32_KIND_PLAIN, nullptr) ? b : nullptr;
}

// A cache over made-up files: every name has a stamp that the test can
// change, and the loader counts what it read.
class FakeFiles {
 public:
  // The returned function keeps a pointer to this object, so FakeFiles must be declared before the
  // cache and outlive its worker. The lock is needed because loading happens on that worker.
  CVCacheMgr::LoadFn Loader() {
    return [this](const std::string& path, const CVCacheMgr::ContinueFn&) {
      std::lock_guard lock(m_);
      ++loads_[path];
      return TinyPicture();
    };
  }
  CVCacheMgr::StampFn Stamper() {
    return [this](const std::string& path, VCacheStamp* s) {
      std::lock_guard lock(m_);
      s->size = 100;
      // A path not touched yet gets time 0. The stamp always succeeds, so a made-up file is never
      // missing.
      s->writeTime = times_[path];
      return true;
    };
  }
  int Loads(const std::string& path) {
    std::lock_guard lock(m_);
    return loads_[path];
  }
  void Touch(const std::string& path) {
    std::lock_guard lock(m_);
    ++times_[path];
  }

 private:
  std::mutex m_;
  std::map<std::string, int> loads_;
  std::map<std::string, uint64_t> times_;
};

// The neighbours the viewer asks for after a picture has been shown.
std::vector<std::string> Neighbours(const std::vector<std::string>& list, int current, int direction) {
  const int count = static_cast<int>(list.size());
  // Both ends wrap: in A to E, standing on A and going forward gives E as previous and B as next,
  // returned as {B, E}.
  const int previous = current == 0 ? count - 1 : current - 1;
  const int next = current == count - 1 ? 0 : current + 1;
  return direction == 0 ? std::vector{list[next], list[previous]} : std::vector{list[previous], list[next]};
}

using Names = std::vector<std::string>;

}  // namespace

TEST(VCacheMgr, WalkingForwardEvictsOldestFirstAndServesEachStepFromTheCache) {
  FakeFiles files;
  CVCacheMgr cache(3, files.Loader(), files.Stamper());
  std::vector<bool> indicator;
  cache.SetIndicator([&](bool done) { indicator.push_back(done); });
  const Names list{"A", "B", "C", "D", "E"};
  // With room for three, standing on B adds C to {B, E}, and then A pushes out B, leaving {E, C,
  // A}. The following steps work the same way.
  const std::vector<Names> expected{{"B", "E"}, {"E", "C", "A"}, {"A", "D", "B"}, {"B", "E", "C"}};
  for (int i = 0; i < 4; ++i) {
    // Nothing has been read ahead before the first picture, so only later steps must be served
    // from the cache.
    if (i > 0) {
      EXPECT_NE(cache.Lookup(list[i]), nullptr) << list[i];
    }
    cache.SetWanted(Neighbours(list, i, 0), nullptr, true);
    cache.WaitIdle();
    EXPECT_EQ(cache.CachedNames(), expected[i]) << "after " << list[i];
  }
  // Each SetWanted reports false at once, and the completed run reports true, which makes one pair
  // for each of the four steps.
  EXPECT_EQ(indicator, (std::vector<bool>{false, true, false, true, false, true, false, true}));
}

TEST(VCacheMgr, AWantedPictureAlreadyHeldIsNotEvictedByItsNeighbour) {
  FakeFiles files;
  CVCacheMgr cache(3, files.Loader(), files.Stamper());
  const Names list{"A", "B", "C", "D"};
  // On C the cache holds {D, C, A}, and D and B are wanted. Finding D moves it to the end, so B
  // pushes out C. If D stayed oldest, it would be evicted just before it is needed.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) {
      if (round > 0 || i > 0) {
        EXPECT_NE(cache.Lookup(list[i]), nullptr) << list[i];
      }
      cache.SetWanted(Neighbours(list, i, 0), nullptr, true);
      cache.WaitIdle();
    }
  }
}

TEST(VCacheMgr, TwoFilesLoadTheOtherOnceAndAChangedFileIsReadAgain) {
  FakeFiles files;
  CVCacheMgr cache(3, files.Loader(), files.Stamper());
  const Names list{"A", "B"};
  cache.SetWanted(Neighbours(list, 0, 0), nullptr, true);
  cache.WaitIdle();
  // Previous and next are both B, so B is asked for twice in one run; the second time it is found,
  // and the loader runs once.
  EXPECT_EQ(files.Loads("B"), 1);
  EXPECT_EQ(cache.CachedNames(), Names{"B"});

  // Rewritten on disk: the old picture is never served, and the next run
  // replaces it instead of holding both.
  files.Touch("B");
  EXPECT_FALSE(cache.IsCached("B"));
  // Start without a new list runs the stored one again, which is how the stale B comes to be read
  // a second time.
  cache.Start();
  cache.WaitIdle();
  EXPECT_EQ(files.Loads("B"), 2);
  EXPECT_EQ(cache.CachedNames(), Names{"B"});
  EXPECT_TRUE(cache.IsCached("B"));

  cache.Drop("B");
  EXPECT_EQ(cache.Lookup("B"), nullptr);
}

TEST(VCacheMgr, AHandedOutPictureOutlivesItsEviction) {
  FakeFiles files;
  // Room for a single entry makes storing B push out A while the test still holds it.
  CVCacheMgr cache(1, files.Loader(), files.Stamper());
  cache.SetWanted({"A"}, nullptr, true);
  cache.WaitIdle();
  auto held = cache.Lookup("A");
  ASSERT_NE(held, nullptr);
  cache.SetWanted({"B"}, nullptr, true);
  cache.WaitIdle();
  EXPECT_EQ(cache.CachedNames(), Names{"B"});
  // The held pointer is now the only owner of A's buffer, which must still be valid.
  EXPECT_TRUE(buf32GetInfo(held->Picture(), nullptr));
}

TEST(VCacheMgr, StoppingBreaksOffTheReadAndLeavesTheIndicatorBusy) {
  std::atomic<bool> reading{false};
  // Stands in for a long read that ends only when the cache tells it to, so the test would hang if
  // Stop did not reach the reader.
  CVCacheMgr::LoadFn slow = [&](const std::string&, const CVCacheMgr::ContinueFn& keepGoing) -> HBUF32 {
    reading = true;
    while (keepGoing()) std::this_thread::yield();
    return nullptr;  // the reader gives nothing once stopped
  };
  FakeFiles files;
  CVCacheMgr cache(3, slow, files.Stamper());
  std::atomic<int> done{0};
  cache.SetIndicator([&](bool d) { done += d ? 1 : 0; });
  // The caller's own test always agrees to go on, so only Stop can end this read.
  cache.SetWanted({"Big", "Next"}, [] { return 1; }, true);
  while (!reading) std::this_thread::yield();
  cache.Stop(true);  // returns only once the worker has ended
  EXPECT_FALSE(cache.IsRunning());
  EXPECT_TRUE(cache.CachedNames().empty());
  // The indicator was set to busy by SetWanted, and a broken-off run must not report completion.
  EXPECT_EQ(done.load(), 0);
}

TEST(VCacheMgr, RealFilesOnlyPicturesTheViewerWouldNotDecodeBetterItself) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string jpeg = vmbtest::WritePicture(dir / "a.jpg", vmbtest::MakeGradient(40, 30), vmbtest::PictureFormat::Jpeg);
  const std::string png = vmbtest::WritePicture(dir / "b.png", vmbtest::MakeGradient(20, 10, 3, 2), vmbtest::PictureFormat::Png);
  const std::string gif = (dir / "c.gif").string();
  fs::copy_file(fs::path(VIEWER_TEST_DATA) / "transparent.gif", gif);
  const std::string broken = (dir / "d.jpg").string();
  { std::ofstream(broken) << "not a picture"; }

  // Without functions of its own the cache uses LoadPicture and FileStamp, and the negative
  // capacity rules out eviction as a reason for a missing name.
  CVCacheMgr cache(-1);
  cache.SetWanted({jpeg, png, gif, broken, (dir / "missing.jpg").string()}, nullptr, true);
  cache.WaitIdle();
  // The GIF is left to the viewer, the broken file cannot be read and the missing one has no
  // stamp. None of them stops the files after it.
  EXPECT_EQ(cache.CachedNames(), (Names{jpeg, png}));
  auto picture = cache.Lookup(jpeg);
  ASSERT_NE(picture, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(buf32GetWHU(picture->Picture(), &w, &h, nullptr));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);

  // Rewriting the file under the same name makes the held picture stale.
  vmbtest::WritePicture(jpeg, vmbtest::MakeGradient(41, 30), vmbtest::PictureFormat::Jpeg);
  // The write time is pushed on by five seconds, so the stamp differs even if both files have the
  // same size and were written within one clock tick.
  fs::last_write_time(jpeg, fs::last_write_time(jpeg) + std::chrono::seconds(5));
  EXPECT_EQ(cache.Lookup(jpeg), nullptr);
}

// Pictures read ahead are kept as they show: a JPEG turned as its EXIF
// orientation tag says, so that the viewer hands over the picture it would
// have decoded itself.
TEST(VCacheMgr, JpegPicturesAreKeptTurnedAsTheirOrientationSays) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Width and height differ, so a quarter turn that was missed or done twice already shows in the
  // size.
  const vmbtest::Picture scene = vmbtest::MakeQuadrants(48, 32);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const std::string path = (dir / ("o" + std::to_string(orientation) + ".jpg")).string();
    // The pixels are stored turned the opposite way, so that following the tag must bring back the
    // same upright scene for all eight values.
    vmbtest::WriteFile(path, vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::StoredForOrientation(scene, orientation), 95),
                                               {orientation, 0, 0, {}}));
    CVCacheMgr cache(-1);
    cache.SetWanted({path}, nullptr, true);
    cache.WaitIdle();
    auto picture = cache.Lookup(path);
    ASSERT_NE(picture, nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(buf32GetWHU(picture->Picture(), &w, &h, nullptr));
    ASSERT_EQ(w, 48);
    ASSERT_EQ(h, 32);
    // The middle lies at 24 and 16, so the points fall well inside the four quadrants, away from
    // edges blurred by JPEG. They are visited from top left to bottom right, with k as the
    // expected quadrant.
    const int xs[2] = {8, 40}, ys[2] = {6, 26};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vmbtest::Quadrant(buf32PointAddr(picture->Picture(), xs[k % 2], ys[k / 2])), k);
  }
}
