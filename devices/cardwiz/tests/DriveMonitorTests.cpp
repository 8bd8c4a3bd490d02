// The card monitor over drive roots made by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cardwiz/DriveMonitor.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

std::mutex g_lock;
std::vector<std::pair<int, int>> g_calls;
void Heard(int32_t drive, int32_t value) {
  std::lock_guard lock(g_lock);
  g_calls.emplace_back(drive, value);
}

void ClearCalls() {
  std::lock_guard lock(g_lock);
  g_calls.clear();
}

std::vector<std::pair<int, int>> Calls() {
  std::lock_guard lock(g_lock);
  return g_calls;
}

// Waits for the monitor's thread, up to the busy-machine limit.
::testing::AssertionResult WaitFor(const std::function<bool()>& done) {
  return vmbtest::WaitUntil(done, "the monitor's step");
}

TEST(DriveMonitor, ReportsACardOnceAfterAChangeAndStopsEveryThread) {
  ClearCalls();
  const fs::path a = vmbtest::MakeScratchDir("driveA"), b = vmbtest::MakeScratchDir("driveB"),
                 c = vmbtest::MakeScratchDir("driveC");
  // A card already there before the callback is not reported until it changes.
  fs::create_directories(c / "DCIM");
  std::vector<std::string> roots = {a.string(), b.string(), c.string()};
  std::mutex rootsLock;
  CMonitorThread monitor(
      [&] {
        std::lock_guard lock(rootsLock);
        return roots;
      },
      20);
  monitor.Register(&Heard, 77);
  EXPECT_EQ(monitor.GetCallback(), &Heard);
  EXPECT_EQ(monitor.GetValue(), 77);
  ASSERT_TRUE(WaitFor([&] { return monitor.WatcherCount() == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(Calls().empty());

  fs::create_directories(b / "DCIM");
  ASSERT_TRUE(WaitFor([] { return !Calls().empty(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Calls(), (std::vector<std::pair<int, int>>{{1, 77}}));

  // Two cards at once: when one pass sees both, the first drive wins and the
  // other is not reported; a busy machine may see them in two passes, each
  // reported once.
  ClearCalls();
  // A pass that looked at the first drive just before its card came may see
  // the third alone; the first is reported by the next pass.
  fs::create_directories(a / "DCIM");
  fs::create_directories(c / "MISC");
  ASSERT_TRUE(WaitFor([] {
    const auto heard = Calls();
    return std::count(heard.begin(), heard.end(), std::make_pair(0, 77)) > 0;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(0, 77)), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(0, 77)) +
                std::count(calls.begin(), calls.end(), std::make_pair(2, 77)),
            static_cast<long>(calls.size()));
  EXPECT_LE(calls.size(), 2u);

  // A changed drive without DCIM says nothing; a drive that goes loses its watcher.
  // The third card's report may still come: its drive's watcher may see the
  // change only after the pass that reported the first.
  const long thirdBefore = std::count(calls.begin(), calls.end(), std::make_pair(2, 77));
  ClearCalls();
  fs::remove(b / "DCIM");
  {
    std::lock_guard lock(rootsLock);
    roots.pop_back();
  }
  ASSERT_TRUE(WaitFor([&] { return monitor.WatcherCount() == 2; }));
  const auto late = Calls();
  EXPECT_EQ(std::count(late.begin(), late.end(), std::make_pair(2, 77)), static_cast<long>(late.size()));
  EXPECT_LE(thirdBefore + static_cast<long>(late.size()), 1);

  monitor.Register(nullptr, 0);
  EXPECT_EQ(monitor.WatcherCount(), 0);
  EXPECT_EQ(monitor.GetCallback(), nullptr);
}

CMonitorThread* g_monitor = nullptr;
std::atomic<int> g_inside{0};
void StopFromInside(int32_t, int32_t) {
  ++g_inside;
  g_monitor->Register(nullptr, 0);
}

TEST(DriveMonitor, ACallbackMayEndThePollingItself) {
  g_inside = 0;
  const fs::path a = vmbtest::MakeScratchDir("drive");
  CMonitorThread monitor([&] { return std::vector<std::string>{a.string()}; }, 20);
  g_monitor = &monitor;
  monitor.Register(&StopFromInside, 1);
  ASSERT_TRUE(WaitFor([&] { return monitor.WatcherCount() == 1; }));
  fs::create_directories(a / "DCIM");
  ASSERT_TRUE(WaitFor([] { return g_inside.load() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return monitor.WatcherCount() == 0; }));
  // And polling starts again on the next registration.
  monitor.Register(&Heard, 2);
  ASSERT_TRUE(WaitFor([&] { return monitor.WatcherCount() == 1; }));
}

}  // namespace
