#pragma once
// Helpers of the benchmarks that measure our code beside a reference tool.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vmbbench {

// Console output as usual, remembering each run's real time by name so that
// the program can print ratios after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Average seconds of `rounds` calls of f; `result` keeps the last answer.
template <typename F>
double SecondsFor(F&& f, int rounds, int& result) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) result = f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// A new empty folder under $TMPDIR (or /tmp) named after `prefix`; empty
// path when it cannot be made.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!::mkdtemp(templ.data())) return {};
  return templ;
}

}  // namespace vmbbench
