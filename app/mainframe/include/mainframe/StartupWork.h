#pragma once
// Work that a start leaves until the first view is complete. The album's
// first fill of its watched folders reads whole folder trees (a home folder
// with thousands of hidden folders takes many seconds) and holds the
// thumbnail loader while it runs, so it waits until every thumbnail of the
// folder shown at start is made; or, when that never comes (a folder the
// loader keeps failing on, a very large one), until a time limit passed.
// Each kept job runs once, in the order kept.
#include <chrono>
#include <functional>
#include <vector>

class CStartupWork {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultLimit{20000};

  explicit CStartupWork(std::chrono::milliseconds limit = kDefaultLimit) : m_limit(limit) {}

  // Keeps `job`; the time limit runs from the first job kept.
  void Add(std::function<void()> job, Clock::time_point now = Clock::now());
  // The loader's end-of-work report for the shown folder, `allDone` when
  // every item of the folder now shown is made. A report that finds work
  // left, or that comes before any job was kept (a pass over the empty
  // list before the start folder was read), changes nothing.
  void OnShownFolderProgress(bool allDone);
  // Called now and then (a timer): runs the jobs once the limit passed.
  void OnTick(Clock::time_point now = Clock::now());
  bool Pending() const { return !m_jobs.empty(); }

 private:
  void RunAll();

  std::chrono::milliseconds m_limit;
  std::vector<std::function<void()>> m_jobs;
  Clock::time_point m_since{};
};
