// Loads and saves the keyword and rank files of one folder of 20,000
// described and ranked pictures, the ways the browser and the file commands
// do: the whole folder, a list of the folder's files, and the rank of every
// file through the library's rank cache. Prints the time to load and save.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchCommon.h"
#include "platform/TextCodec.h"
#include "vmbDesc/vmbDesc.h"

namespace {

constexpr int kEntries = 20000;

std::string Name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
  return name;
}

// The scratch folder with both files, each naming every picture. The rank
// file spells the names in lower case, as a folder copied between systems
// may, so every rank record joins its description without letter case.
const std::string& Folder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = vmbbench::MakeScratchFolder("bench-desc-load");
    if (dir.empty()) return std::string();
    const std::string f = dir.string() + "/";
    CvmbDescList descs;
    descs.fnSetPath(f.c_str());
    CvmbDescList ranks;
    ranks.fnSetPath(f.c_str());
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = Name(i);
      descs.fnAdd(name.c_str(), "Harbour at dusk, picture " + std::to_string(i), nullptr,
                  DESCRANK_NONE);
      std::string lower = name;
      for (char& c : lower) c = platform::AsciiToLower(c);
      ranks.fnAdd(lower.c_str(), static_cast<emDescRank>(1 + i % 3), nullptr);
    }
    if (!vmbSaveDescList(nullptr, f.c_str(), &descs, DESCLIST_DESC) ||
        !vmbSaveDescList(nullptr, f.c_str(), &ranks, DESCLIST_RANK)) {
      return std::string();
    }
    return f;
  }();
  return folder;
}

bool Ready(benchmark::State& state) {
  if (!Folder().empty()) return true;
  state.SkipWithError("the scratch folder cannot be made");
  return false;
}

void LoadBothFiles(benchmark::State& state) {
  if (!Ready(state)) return;
  int count = 0;
  for (auto _ : state) {
    CvmbDescList list;
    if (!vmbLoadDescList(nullptr, Folder().c_str(), &list, DESCLIST_BOTH)) {
      state.SkipWithError("load failed");
      return;
    }
    count = list.fnGetCount();
  }
  state.counters["entries"] = count;
}

void SaveBothFiles(benchmark::State& state) {
  if (!Ready(state)) return;
  CvmbDescList list;
  vmbLoadDescList(nullptr, Folder().c_str(), &list, DESCLIST_BOTH);
  for (auto _ : state) {
    if (!vmbSaveDescList(nullptr, Folder().c_str(), &list, DESCLIST_BOTH)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  state.counters["entries"] = list.fnGetCount();
}

std::vector<std::string> EveryPath() {
  std::vector<std::string> paths;
  for (int i = 0; i < kEntries; ++i) paths.push_back(Folder() + Name(i));
  return paths;
}

void LoadListOfFiles(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::vector<std::string> paths = EveryPath();
  int count = 0;
  for (auto _ : state) {
    CvmbDescList list;
    if (!vmbLoadDescList(nullptr, paths, &list, DESCLIST_BOTH)) {
      state.SkipWithError("load failed");
      return;
    }
    count = list.fnGetCount();
  }
  state.counters["entries"] = count;
}

void SaveListOfFiles(benchmark::State& state) {
  if (!Ready(state)) return;
  CvmbDescList list;
  vmbLoadDescList(nullptr, EveryPath(), &list, DESCLIST_BOTH);
  for (auto _ : state) {
    if (!vmbSaveDescList(nullptr, &list, DESCLIST_BOTH)) {
      state.SkipWithError("save failed");
      return;
    }
  }
  state.counters["entries"] = list.fnGetCount();
}

void RankOfEveryFile(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::vector<std::string> paths = EveryPath();
  for (auto _ : state) {
    // Saving a list empties the cache: every round reads the rank file once.
    CvmbDescList none;
    vmbSaveDescList(nullptr, &none, DESCLIST_BOTH);
    for (const std::string& p : paths) {
      emDescRank rank = DESCRANK_NONE;
      if (!vmbDesc_LoadRank(nullptr, p.c_str(), rank) || rank == DESCRANK_NONE) {
        state.SkipWithError("rank missing");
        return;
      }
    }
  }
  state.counters["entries"] = kEntries;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("load/folder both files", LoadBothFiles)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("save/folder both files", SaveBothFiles)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load/list of files", LoadListOfFiles)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("save/list of files", SaveListOfFiles)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("load/rank of every file", RankOfEveryFile)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  vmbbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%d entries (ms):\n", kEntries);
  for (const char* name : {"load/folder both files", "save/folder both files", "load/list of files",
                           "save/list of files", "load/rank of every file"}) {
    const auto it = reporter.times.find(name);
    if (it != reporter.times.end()) std::printf("  %-26s %10.1f\n", name, it->second);
  }
  std::error_code ec;
  if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
