#pragma once
// Helpers of the benchmarks that measure our code beside a reference tool.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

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

// Minor page faults of this process so far (pages first touched or given
// back and touched again).
inline long MinorFaults() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Runs a program found on PATH with this argument vector and waits for it;
// true when it exits with 0. `faults`, when given, receives the minor page
// faults of the child.
inline bool RunProgram(const std::vector<std::string>& argv, long* faults = nullptr) {
  if (argv.empty()) return false;
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  rusage before{};
  ::getrusage(RUSAGE_CHILDREN, &before);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  if (faults) {
    rusage after{};
    ::getrusage(RUSAGE_CHILDREN, &after);
    *faults = after.ru_minflt - before.ru_minflt;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What one contender did: `items` done in `seconds` of real time, with its
// minor page faults.
struct Figure {
  bool ran = false;
  double seconds = 0;
  long items = 0;
  long faults = 0;

  double Rate() const { return seconds > 0 ? static_cast<double>(items) / seconds : 0; }
  void Add(double s, long n, long f) {
    ran = true;
    seconds += s;
    items += n;
    faults += f;
  }
};

// Prints our figure, the peer's, the limit's (when `limit` is given) and one
// ratio, our rate over the peer's: above 1 we are faster.
inline void PrintComparison(const std::string& title, const char* unit, const std::string& oursName,
                            const Figure& ours, const std::string& peerName, const Figure& peer,
                            const std::string& limitName = {}, const Figure* limit = nullptr) {
  std::printf("\n%s\n", title.c_str());
  auto line = [unit](const std::string& name, const Figure& f) {
    if (!f.ran || f.items <= 0) {
      std::printf("  %-40s could not be run\n", name.c_str());
      return;
    }
    std::printf("  %-40s %9.1f %s/s  %8.0f page faults per %s\n", name.c_str(), f.Rate(), unit,
                static_cast<double>(f.faults) / static_cast<double>(f.items), unit);
  };
  line("ours:  " + oursName, ours);
  line("peer:  " + peerName, peer);
  if (limit) line("limit: " + limitName, *limit);
  if (ours.ran && peer.ran && ours.Rate() > 0 && peer.Rate() > 0)
    std::printf("  %-40s %9.2f\n", ("ours / " + peerName + " (rate)").c_str(),
                ours.Rate() / peer.Rate());
}

}  // namespace vmbbench
