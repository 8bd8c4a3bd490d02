#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "browser/WorkInParts.h"
#include "testing/BusyMachine.h"

using namespace std::chrono_literals;

namespace {

TEST(WorkInParts, CoversEveryItemOnceAndRaisesWhatAPartRaised) {
  for (const size_t count : {size_t{1}, size_t{5}, size_t{4095}, size_t{10000}}) {
    std::vector<std::atomic<int>> seen(count);
    browser::WorkInParts(count, 2048, 4, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) ++seen[i];
    });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << count << " " << i;
  }
  EXPECT_THROW(browser::WorkInParts(8192, 2048, 4,
                                    [](size_t first, size_t) {
                                      if (first > 0) throw std::runtime_error("part");
                                    }),
               std::runtime_error);
}

// Work beside the caller runs while the caller goes on (here: until a part
// has told it so), on threads apart from WorkInParts' own, and Join waits
// for every part; a second one at once takes threads of its own.
TEST(WorkInParts, WorkBesideRunsWhileTheCallerGoesOn) {
  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  bool release = false;
  std::atomic<int> done{0};
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> onCaller{false};
  auto part = [&](size_t) {
    onCaller = onCaller || std::this_thread::get_id() == caller;
    std::unique_lock lock(mutex);
    ++started;
    cv.notify_all();
    if (cv.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return release; })) ++done;
  };
  browser::WorkBeside first(1, part);
  browser::WorkBeside second(1, part);
  bool bothStarted = false;
  {
    std::unique_lock lock(mutex);
    bothStarted = cv.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return started == 2; });
  }
  EXPECT_TRUE(bothStarted);
  EXPECT_FALSE(onCaller);
  // Both hold their threads: the caller's own parts still run.
  std::atomic<size_t> covered{0};
  browser::WorkInParts(8192, 2048, 4, [&](size_t first, size_t last) { covered += last - first; });
  EXPECT_EQ(covered, 8192u);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  first.Join();
  second.Join();
  EXPECT_EQ(done, 2);

  browser::WorkBeside failing(2, [](size_t p) {
    if (p == 1) throw std::runtime_error("part");
  });
  EXPECT_THROW(failing.Join(), std::runtime_error);
  failing.Join();  // raised once
}

}  // namespace
