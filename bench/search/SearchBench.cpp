// Searches a tree of 100,000 files (500 folders of 200) for the names
// *7.jpg made within the last day, two ways:
//   ours: the search source's worker through the file system manager,
//         with a date test on each file's date (DateBasis 2);
//   peer: find -name '*7.jpg' -newermt '<a day ago>' (output thrown away).
// Both find the same 10,000 files. The tree is read once before the runs,
// so both find it in the cache; the two run in turn round by round (the one
// that goes first changing each round). Prints both rates (files a second)
// and the median of the rounds' time ratios. Then starts the search again
// and stops it mid-way, printing how long StopSearch took to end the worker.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/BenchCommon.h"
#include "platform/KnownFolders.h"
#include "search/VfsSearchSource.h"
#include "vfs/VfsManager.h"

namespace {

constexpr int kFolders = 500;
constexpr int kFilesPerFolder = 200;
constexpr int kFiles = kFolders * kFilesPerFolder;
constexpr int kExpected = kFiles / 10;
constexpr int kRounds = 7;

std::atomic<int> g_ended{0};
std::atomic<int> g_found{0};

int OnNotify(int, int code, int value, CVfsSource*) {
  if (code == kSearchNotifyResult) ++g_found;
  if (code == kSearchNotifyState && value == kSearchStateEnded) ++g_ended;
  return 0;
}

const std::string& Tree() {
  static const std::string tree = [] {
    std::error_code ec;
    std::filesystem::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = std::filesystem::temp_directory_path();
    const std::filesystem::path dir = root / "bench-search";
    std::filesystem::remove_all(dir, ec);
    for (int f = 0; f < kFolders; ++f) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "day%03d", f);
      std::filesystem::create_directories(dir / (f % 2 ? "b" : "a") / folder);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", f * kFilesPerFolder + i);
        if (FILE* file = std::fopen((dir / (f % 2 ? "b" : "a") / folder / name).c_str(), "wb")) std::fclose(file);
      }
    }
    return dir.string();
  }();
  return tree;
}

CVfsSearchQuery Query() {
  CVfsSearchQuery q;
  q.FilePattern = "*7.jpg";
  q.RankMask = kSearchAnyRank;
  q.LookIn = Tree();
  q.IncludeSubfolders = 1;
  q.DateBasis = SEARCH_DATE_CREATED;
  q.DateFrom = std::time(nullptr) - 86400;
  q.DateTo = std::time(nullptr) + 86400;
  return q;
}

CVfsSearchSource& Source(CVfsManager& manager) {
  auto* search = dynamic_cast<CVfsSearchSource*>(manager.GetSource(VFS_SOURCE_SEARCH));
  search->SetNotifyCallback(&OnNotify);
  return *search;
}

void RunToEnd(CVfsSearchSource& search) {
  const int ended = g_ended.load();
  search.StartSearch(Query());
  while (g_ended.load() == ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
  search.StopSearch();
}

vmbbench::Figure g_ours, g_peer;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One search to its end; false when it found another number of files.
bool OursRound(CVfsSearchSource& search, double& seconds) {
  const long f0 = vmbbench::MinorFaults();
  const auto t0 = std::chrono::steady_clock::now();
  g_found = 0;
  RunToEnd(search);
  seconds = Seconds(t0);
  g_ours.Add(seconds, kFiles, vmbbench::MinorFaults() - f0);
  return g_found.load() == kExpected && search.GetResultCount() == kExpected;
}

bool PeerRound(double& seconds) {
  char since[32];
  const std::time_t from = std::time(nullptr) - 86400;
  std::tm local{};
  localtime_r(&from, &local);
  std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &local);
  long faults = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (!vmbbench::RunProgram({"find", Tree(), "-name", "*7.jpg", "-newermt", since, "-fprint", "/dev/null"}, &faults))
    return false;
  seconds = Seconds(t0);
  g_peer.Add(seconds, kFiles, faults);
  return true;
}

// How long StopSearch takes once the worker is well into the tree.
void StopLatency() {
  CVfsManager manager;
  CVfsSearchSource& search = Source(manager);
  std::vector<double> waits;
  for (int round = 0; round < 10; ++round) {
    g_found = 0;
    search.StartSearch(Query());
    while (g_found.load() < 1000) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    search.StopSearch();
    waits.push_back(Seconds(t0) * 1000.0);
  }
  std::sort(waits.begin(), waits.end());
  std::printf("StopSearch mid-way: median %.2f ms, worst %.2f ms over %zu stops (target: within 100 ms)\n",
              waits[waits.size() / 2], waits.back(), waits.size());
}

}  // namespace

int main() {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  CVfsManager manager;
  CVfsSearchSource& search = Source(manager);
  RunToEnd(search);  // the same warm cache for both
  bool oursOk = true, peerOk = true;
  std::vector<double> ratios;
  for (int r = 0; r < kRounds && oursOk && peerOk; ++r) {
    double a = 0, b = 0;
    if (r % 2 == 0) {
      oursOk = OursRound(search, a);
      peerOk = PeerRound(b);
    } else {
      peerOk = PeerRound(b);
      oursOk = OursRound(search, a);
    }
    if (a > 0 && b > 0) ratios.push_back(a / b);
  }
  if (!oursOk) std::printf("the search found another number of files than %d\n", kExpected);
  if (!peerOk) std::printf("find cannot be run\n");
  vmbbench::PrintComparison(std::to_string(kFiles) + " files in " + std::to_string(kFolders) +
                                " folders, searched by name and date (" + std::to_string(kExpected) + " found)",
                            "file", "CVfsSearchSource", g_ours, "find -name -newermt", g_peer);
  if (!ratios.empty())
    std::printf("  time of ours / time of find, median of rounds: %.2f (target: at most 1.5)\n", vmbbench::Median(ratios));
  StopLatency();
  std::error_code ec;
  std::filesystem::remove_all(Tree(), ec);
  return oursOk && peerOk ? 0 : 1;
}
