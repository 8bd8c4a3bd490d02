// Lists one folder of 20,000 files through CVfsFileFind (the manager's disk
// source, then its zip source's look for archives) and with the find program
// (-maxdepth 1, output thrown away), and prints how many times slower the
// finder is.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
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

void FindProgram(benchmark::State& state) {
  const std::string folder = Folder();
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("find"), const_cast<char*>(folder.c_str()), const_cast<char*>("-maxdepth"),
                    const_cast<char*>("1"), nullptr};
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
  benchmark::RegisterBenchmark("list/CVfsFileFind", FileFind)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("list/find", FindProgram)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  vmbbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("list/CVfsFileFind");
  const auto theirs = reporter.times.find("list/find");
  if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
    std::printf("\n%d files: CVfsFileFind / find = %.2f\n", kFiles, ours->second / theirs->second);
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  benchmark::Shutdown();
  return 0;
}
