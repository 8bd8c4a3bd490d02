// Lists one folder of 20,000 files three ways, each reading every entry's
// size and time as a listing must:
//   ours:  CVfsFileFind through the manager (the disk source, then the zip
//          source's look for archives);
//   peer:  find -maxdepth 1 -printf '%s %T@' (output thrown away);
//   limit: opendir, readdir and fstatat relative to the folder, in process.
// The folder is read once before the runs, so all three find it in the
// cache. Prints the three median times and ours over each of the other two.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "bench/BenchCommon.h"
#include "platform/KnownFolders.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"

extern char** environ;

namespace {

constexpr int kFiles = 20000;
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

void FileFind(benchmark::State& state) {
  CVfsManager manager;
  const std::string pattern = Folder() + "/*";
  size_t count = 0;
  for (auto _ : state) {
    count = 0;
    CVfsFileFind find(&manager);
    BOOL more = find.FindFile(pattern.c_str());
    while (more) {
      more = find.FindNextFile();
      if (!find.IsDots()) ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  state.counters["entries"] = static_cast<double>(count);
}

void Limit(benchmark::State& state) {
  size_t count = 0;
  for (auto _ : state) count = ReaddirStat(Folder());
  state.counters["entries"] = static_cast<double>(count);
}

void FindPrintf(benchmark::State& state) {
  const std::string folder = Folder();
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("find"),      const_cast<char*>(folder.c_str()),
                    const_cast<char*>("-maxdepth"), const_cast<char*>("1"),
                    const_cast<char*>("-printf"),   const_cast<char*>("%s %T@\n"),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      state.SkipWithError("find cannot be started");
      return;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Medians of seven runs each: a shared machine makes single runs jumpy.
  for (auto* b : {benchmark::RegisterBenchmark(kOurs, FileFind), benchmark::RegisterBenchmark(kPeer, FindPrintf),
                  benchmark::RegisterBenchmark(kLimit, Limit)})
    b->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  ReaddirStat(Folder());  // the same warm cache for all three
  vmbbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find(std::string(kOurs) + "/repeats:7_median");
  const auto peer = reporter.times.find(std::string(kPeer) + "/repeats:7_median");
  const auto limit = reporter.times.find(std::string(kLimit) + "/repeats:7_median");
  if (ours != reporter.times.end() && peer != reporter.times.end() && limit != reporter.times.end() &&
      peer->second > 0 && limit->second > 0) {
    std::printf("\n%d files: ours %.2f ms, find -printf %.2f ms, readdir+fstatat (limit) %.2f ms\n", kFiles,
                ours->second, peer->second, limit->second);
    std::printf("ours / limit = %.2f, ours / find -printf = %.2f\n", ours->second / limit->second,
                ours->second / peer->second);
  }
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
