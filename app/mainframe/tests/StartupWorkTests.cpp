// Work left for after the first view: it waits for the shown folder's
// thumbnails, or for its time limit, and runs once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mainframe/StartupWork.h"

using namespace std::chrono_literals;

TEST(StartupWork, WaitsForTheShownFolderOrItsTimeLimitAndRunsOnce) {
  const CStartupWork::Clock::time_point t0{};
  std::vector<std::string> ran;
  CStartupWork work(20s);

  // A pass over the empty list before the start folder was read reports
  // "all done" with nothing kept: it must not count later.
  work.OnShownFolderProgress(true);
  work.Add([&] { ran.push_back("album"); }, t0);
  work.Add([&] { ran.push_back("second"); }, t0 + 1s);
  EXPECT_TRUE(work.Pending());
  // Progress with thumbnails still to make, and time short of the limit.
  work.OnShownFolderProgress(false);
  work.OnTick(t0 + 19s);
  EXPECT_TRUE(ran.empty());
  // The shown folder's thumbnails are all made: the jobs run, in order.
  work.OnShownFolderProgress(true);
  EXPECT_EQ(ran, (std::vector<std::string>{"album", "second"}));
  EXPECT_FALSE(work.Pending());
  // Later passes (another folder, a refresh) and ticks run nothing again.
  work.OnShownFolderProgress(true);
  work.OnTick(t0 + 60s);
  EXPECT_EQ(ran.size(), 2u);
}

TEST(StartupWork, TheTimeLimitRunsJobsAFolderNeverFinishes) {
  const CStartupWork::Clock::time_point t0{};
  int runs = 0;
  CStartupWork work(20s);
  work.Add([&] {
    ++runs;
    // A job that reports again while it runs (a progress window pumping)
    // does not run itself twice.
    work.OnShownFolderProgress(true);
  }, t0);
  work.OnTick(t0 + 19999ms);
  EXPECT_EQ(runs, 0);
  work.OnTick(t0 + 20s);
  EXPECT_EQ(runs, 1);
  work.OnTick(t0 + 40s);
  EXPECT_EQ(runs, 1);
  // The limit runs from the first job kept after the list was empty again.
  work.Add([&] { ++runs; }, t0 + 100s);
  work.OnTick(t0 + 110s);
  EXPECT_EQ(runs, 1);
  work.OnTick(t0 + 120s);
  EXPECT_EQ(runs, 2);
}
