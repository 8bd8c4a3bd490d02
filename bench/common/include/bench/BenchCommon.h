#pragma once
// Helpers of the benchmarks that measure our code beside a reference tool.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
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

// As RunProgram, giving the program's own resource usage (its processor
// time, page faults and peak resident size, apart from other children's).
inline bool RunProgramUsage(const std::vector<std::string>& argv, rusage& usage) {
  usage = {};
  if (argv.empty()) return false;
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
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
// ratio, our rate over the peer's: above 1 we are faster. `ratio` false
// leaves the ratio to the caller (one of the rounds' ratios, say), so that
// no figure gets two.
inline void PrintComparison(const std::string& title, const char* unit, const std::string& oursName,
                            const Figure& ours, const std::string& peerName, const Figure& peer,
                            const std::string& limitName = {}, const Figure* limit = nullptr, bool ratio = true) {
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
  if (ratio && ours.ran && peer.ran && ours.Rate() > 0 && peer.Rate() > 0)
    std::printf("  %-40s %9.2f\n", ("ours / " + peerName + " (rate)").c_str(),
                ours.Rate() / peer.Rate());
}

// The median of some figures (0 for none).
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Seconds of each round of two contenders run in turn, round by round, so
// that a machine whose speed drifts (others compiling beside us) weighs on
// both alike. The one that goes first changes every round.
struct Alternated {
  std::vector<double> a, b;
  double MedianA() const { return Median(a); }
  double MedianB() const { return Median(b); }
  // The median over rounds of b's time over a's: above 1, a is faster.
  double MedianRatio() const {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] > 0) r.push_back(b[i] / a[i]);
    return Median(r);
  }
};

inline double TimeOf(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline Alternated Alternate(int rounds, const std::function<void()>& a, const std::function<void()>& b) {
  Alternated out;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      out.a.push_back(TimeOf(a));
      out.b.push_back(TimeOf(b));
    } else {
      out.b.push_back(TimeOf(b));
      out.a.push_back(TimeOf(a));
    }
  }
  return out;
}

// As Alternate, for calls too short to time one by one: each round makes
// as many calls of each as a's first call says take about `roundSeconds`,
// and the figures are seconds a call.
inline Alternated AlternateCalls(int rounds, double roundSeconds, const std::function<void()>& a,
                                 const std::function<void()>& b) {
  const double once = TimeOf(a);
  TimeOf(b);
  const int reps = once > 0 ? static_cast<int>(std::clamp(roundSeconds / once, 1.0, 1e6)) : 1;
  Alternated t = Alternate(
      rounds, [&] { for (int i = 0; i < reps; ++i) a(); }, [&] { for (int i = 0; i < reps; ++i) b(); });
  for (double& x : t.a) x /= reps;
  for (double& x : t.b) x /= reps;
  return t;
}

// Seconds of each round of several contenders run in turn; the order turns
// by one every round. times[k][r] is contender k's time in round r.
inline std::vector<std::vector<double>> InTurn(int rounds, const std::vector<std::function<void()>>& contenders) {
  std::vector<std::vector<double>> times(contenders.size());
  const size_t n = contenders.size();
  for (int r = 0; r < rounds; ++r)
    for (size_t j = 0; j < n; ++j) {
      const size_t k = (j + static_cast<size_t>(r)) % n;
      times[k].push_back(TimeOf(contenders[k]));
    }
  return times;
}

// The folder of this program (helper programs are found beside it).
inline std::filesystem::path ProgramFolder() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

// Runs a program with this argument vector and waits for it, keeping what it
// writes to its standard output in `out`; true when it exits with 0.
inline bool RunProgramOutput(const std::vector<std::string>& argv, std::string& out) {
  out.clear();
  if (argv.empty()) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drops these files' pages from the operating system's file cache, so that
// the next read comes from the disc: their data is written out first (a
// page not yet on the disc cannot be dropped). Only regular files are
// opened; the others are left alone. The number of files done.
inline int EvictFromPageCache(const std::vector<std::string>& files) {
  int done = 0;
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fdatasync(fd) == 0 &&
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0)
      ++done;
    ::close(fd);
  }
  return done;
}

inline double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Processor seconds (user and system) spent so far by this process's
// threads, or by its waited-for children.
inline double ProcessorSeconds(bool children = false) {
  rusage u{};
  ::getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// One timed call: its real time and the processor time it took, in this
// process or (children) in the programs it ran. busy / wall is the number
// of cores it kept at work on average.
struct Timing {
  double wall = 0;
  double cpu = 0;
  double Cores() const { return wall > 0 ? cpu / wall : 0; }
};

inline Timing TimeWithProcessor(const std::function<void()>& f, bool children) {
  const double c0 = ProcessorSeconds(children);
  const auto t0 = std::chrono::steady_clock::now();
  f();
  Timing t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.cpu = ProcessorSeconds(children) - c0;
  return t;
}

// Rounds of two contenders, alternating which goes first, each timed in
// real and processor time. `aChildren` / `bChildren` say whether a side's
// work is done by programs it runs (their processor time is counted) or in
// this process.
struct AlternatedTimings {
  std::vector<Timing> a, b;
};

inline AlternatedTimings AlternateTimed(int rounds, const std::function<void()>& a, bool aChildren,
                                        const std::function<void()>& b, bool bChildren) {
  AlternatedTimings out;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      out.a.push_back(TimeWithProcessor(a, aChildren));
      out.b.push_back(TimeWithProcessor(b, bChildren));
    } else {
      out.b.push_back(TimeWithProcessor(b, bChildren));
      out.a.push_back(TimeWithProcessor(a, aChildren));
    }
  }
  return out;
}

// The processors this program (and every program it starts) may run on, as
// a list such as "2,5-6": a benchmark started under taskset says which.
// With a pid: the processors that process may run on.
inline std::string CoresUsed(pid_t pid = 0) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(pid, sizeof set, &set) != 0) return "?";
  std::string out;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &set)) continue;
    int last = c;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!out.empty()) out += ",";
    out += std::to_string(c);
    if (last > c) out += "-" + std::to_string(last);
    c = last;
  }
  return out;
}

// A figure in KiB from a process's status ("VmHWM:", "VmRSS:"; pid 0: this
// one), -1 when the process or the line is gone.
inline long StatusKb(const char* key, pid_t pid = 0) {
  std::ifstream in(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return -1;
}

// "min / median / max" of some figures, scaled (1000 for milliseconds).
inline std::string Spread(const std::vector<double>& v, double scale = 1, int digits = 2) {
  if (v.empty()) return "-";
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.*f / %.*f / %.*f", digits, *lo * scale, digits, Median(v) * scale, digits,
                *hi * scale);
  return buf;
}

// One side's line of an alternated comparison: real seconds and cores used,
// each as min / median / max over the rounds.
// Times of a second or more are shown in seconds, shorter ones in
// milliseconds.
inline void PrintTimings(const std::string& name, const std::vector<Timing>& t) {
  std::vector<double> wall, cores;
  for (const Timing& x : t) wall.push_back(x.wall), cores.push_back(x.Cores());
  const double longest = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
  const std::string times = longest >= 1 ? Spread(wall) + " s" : Spread(wall, 1000, longest < 0.01 ? 3 : 1) + " ms";
  std::printf("  %-44s %s (min/median/max), cores used %s\n", name.c_str(), times.c_str(), Spread(cores, 1, 1).c_str());
}

// Prints the smallest, median and largest of some figures (the rounds'
// ratios), labelled by what they divide.
inline void PrintSpread(const std::string& label, const std::vector<double>& v) {
  if (v.empty()) return;
  std::printf("  %-44s %s (min/median/max, %zu rounds)\n", label.c_str(), Spread(v, 1, 3).c_str(), v.size());
}

// The rounds' ratios of a's real time over b's, labelled by what they
// divide: below 1 a is faster.
inline void PrintRatio(const std::string& aName, const std::vector<Timing>& a, const std::string& bName,
                       const std::vector<Timing>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i].wall > 0) r.push_back(a[i].wall / b[i].wall);
  PrintSpread("time " + aName + " / time " + bName + " (below 1 the first is faster)", r);
}

// The machine's load beside a figure: "load 5.21 4.80 4.02 (1, 5, 15 min)
// on 8 processors".
inline std::string LoadNote() {
  double load[3] = {};
  char buf[128];
  if (::getloadavg(load, 3) != 3) return "load unknown";
  std::snprintf(buf, sizeof buf, "load %.2f %.2f %.2f (1, 5, 15 min) on %ld processors", load[0], load[1], load[2],
                ::sysconf(_SC_NPROCESSORS_ONLN));
  return buf;
}

// One side of a comparison: its name, one round of its work, whether that
// work is done by programs it starts (their processor time counts as well
// as this process's) or in this process alone, and what is made ready
// before each round, untimed (a fresh target folder, a dropped cache).
struct Contender {
  std::string name;
  std::function<void()> run;
  bool children = false;
  std::function<void()> prepare = {};
};

// One round of a contender, in real and processor time; the processor time
// is this process's and, for a side whose work is done by programs it runs,
// theirs too.
inline Timing TimeRound(const Contender& c) {
  if (c.prepare) c.prepare();
  const double c0 = ProcessorSeconds(false) + (c.children ? ProcessorSeconds(true) : 0);
  const auto t0 = std::chrono::steady_clock::now();
  c.run();
  Timing t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.cpu = ProcessorSeconds(false) + (c.children ? ProcessorSeconds(true) : 0) - c0;
  return t;
}

// Rounds of every contender in turn on the cores this program may use,
// the order turning by one every round (of two: who goes first changes
// every round), so that a machine whose speed drifts weighs on all alike.
// times[k][r] is contender k's round r.
inline std::vector<std::vector<Timing>> RunInTurn(int rounds, const std::vector<Contender>& contenders) {
  const size_t n = contenders.size();
  std::vector<std::vector<Timing>> times(n);
  for (int r = 0; r < rounds; ++r)
    for (size_t j = 0; j < n; ++j) {
      const size_t k = (j + static_cast<size_t>(r)) % n;
      times[k].push_back(TimeRound(contenders[k]));
    }
  return times;
}

// The heading of a comparison: what it does, the rounds, the cores every
// side ran on (they share this program's, and the programs it starts
// inherit them) and the machine's load as it starts.
inline void PrintHeading(const std::string& title, int rounds) {
  std::printf("\n%s\n  %d rounds in turn, every side on cores %s; %s\n", title.c_str(), rounds, CoresUsed().c_str(),
              LoadNote().c_str());
}

// Each contender's times (PrintTimings), then the rounds' ratios of the
// first one's time over each other's, labelled by what they divide.
inline void PrintRounds(const std::vector<Contender>& contenders, const std::vector<std::vector<Timing>>& times) {
  for (size_t k = 0; k < contenders.size() && k < times.size(); ++k) PrintTimings(contenders[k].name, times[k]);
  for (size_t k = 1; k < contenders.size() && k < times.size(); ++k)
    PrintRatio(contenders[0].name, times[0], contenders[k].name, times[k]);
}

// The real times of some rounds, in seconds.
inline std::vector<double> Walls(const std::vector<Timing>& t) {
  std::vector<double> out;
  for (const Timing& x : t) out.push_back(x.wall);
  return out;
}

}  // namespace vmbbench
