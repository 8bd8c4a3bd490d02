// Lists one folder of 20,000 files three ways, each reading every entry's
// size and time as a listing must:
//   ours:  CVfsFileFind through the manager (the disk source, then the zip
//          source's look for archives);
//   peer:  find -maxdepth 1 -printf '%s %T@' (output thrown away);
//   limit: opendir, readdir and fstatat relative to the folder, in process.
// The folder is read once before the runs, so all three find it in the
// cache. Prints the three rates (entries a second) and ours over the peer's.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "bench/BenchCommon.h"
#include "platform/KnownFolders.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"

namespace {

constexpr int kFiles = 20000;
constexpr int kRounds = 15;
constexpr const char* kOurs = "list/CVfsFileFind";
constexpr const char* kPeer = "list/find -printf";
constexpr const char* kLimit = "list/readdir+fstatat";

const std::string& Folder() {
  static const std::string folder = [] {
    std::error_code ec;
    std::filesystem::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = std::filesystem::temp_directory_path();
    const std::filesystem::path dir = root / "bench-vfs-find";
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), "IMG_%05d.JPG", i);
      if (FILE* f = std::fopen((dir / name).c_str(), "wb")) std::fclose(f);
    }
    return dir.string();
  }();
  return folder;
}

// Every entry's size and time, as a listing needs them; answers the count.
size_t ReaddirStat(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const int fd = dirfd(dir);
  size_t count = 0;
  uint64_t sum = 0;
  while (const dirent* e = readdir(dir)) {
    struct stat st {};
    if (fstatat(fd, e->d_name, &st, 0) == 0) {
      sum += static_cast<uint64_t>(st.st_size) + static_cast<uint64_t>(st.st_mtim.tv_sec);
      ++count;
    }
  }
  closedir(dir);
  benchmark::DoNotOptimize(sum);
  return count;
}

vmbbench::Figure g_ours, g_peer, g_limit;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void FileFind(benchmark::State& state) {
  CVfsManager manager;
  const std::string pattern = Folder() + "/*";
  for (auto _ : state) {
    const long f0 = vmbbench::MinorFaults();
    const auto t0 = std::chrono::steady_clock::now();
    long count = 0;
    CVfsFileFind find(&manager);
    BOOL more = find.FindFile(pattern.c_str());
    while (more) {
      more = find.FindNextFile();
      if (!find.IsDots()) ++count;
    }
    benchmark::DoNotOptimize(count);
    g_ours.Add(Seconds(t0), count, vmbbench::MinorFaults() - f0);
  }
}

void Limit(benchmark::State& state) {
  for (auto _ : state) {
    const long f0 = vmbbench::MinorFaults();
    const auto t0 = std::chrono::steady_clock::now();
    const long count = static_cast<long>(ReaddirStat(Folder())) - 2;  // without the dots
    g_limit.Add(Seconds(t0), count, vmbbench::MinorFaults() - f0);
  }
}

void FindPrintf(benchmark::State& state) {
  for (auto _ : state) {
    long faults = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (!vmbbench::RunProgram({"find", Folder(), "-maxdepth", "1", "-fprintf", "/dev/null", "%s %T@\n"}, &faults)) {
      state.SkipWithError("find cannot be run");
      return;
    }
    g_peer.Add(Seconds(t0), kFiles, faults);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (auto* b : {benchmark::RegisterBenchmark(kOurs, FileFind), benchmark::RegisterBenchmark(kPeer, FindPrintf),
                  benchmark::RegisterBenchmark(kLimit, Limit)})
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
  benchmark::Initialize(&argc, argv);
  ReaddirStat(Folder());  // the same warm cache for all three
  benchmark::RunSpecifiedBenchmarks();
  vmbbench::PrintComparison(std::to_string(kFiles) + " files in one folder, listed with size and time", "entry",
                            "CVfsFileFind", g_ours, "find -printf '%s %T@'", g_peer, "readdir + fstatat", &g_limit);
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
