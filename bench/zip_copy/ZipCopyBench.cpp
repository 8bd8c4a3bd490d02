// Copies the whole tree of a 10,000-entry archive (100 folders of 100
// pictures) into an empty folder through the file system manager, and
// unpacks the same archive into an empty folder with "unzip -o -q". Before
// each round the archive's time is touched, so that we read its directory
// anew as unzip does; the emptying of the target is not timed. Prints both
// times and our time over unzip's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/BenchCommon.h"
#include "vfs/VfsManager.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

const fs::path& Scratch() {
  static const fs::path dir = vmbbench::MakeScratchFolder("bench-zip-copy");
  return dir;
}

const std::string& Archive() {
  static const std::string path = [] {
    const std::string zip = (Scratch() / "pictures.zip").string();
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return std::string();
    std::string content;
    for (int i = 0; i < 2048; ++i) content += static_cast<char>('A' + (i * 7 + i / 13) % 26);
    for (int d = 0; d < kFolders; ++d) {
      for (int n = 0; n < kFilesPerFolder; ++n) {
        char name[64];
        std::snprintf(name, sizeof(name), "day%03d/IMG_%05d.JPG", d, d * kFilesPerFolder + n);
        void* copy = std::malloc(content.size());
        std::memcpy(copy, content.data(), content.size());
        static_cast<char*>(copy)[n % content.size()] = static_cast<char>(n);
        zip_source_t* src = zip_source_buffer(za, copy, content.size(), 1);
        zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
      }
    }
    if (zip_close(za) != 0) return std::string();
    return zip;
  }();
  return path;
}

// A new empty target folder, and the archive marked as changed.
std::string FreshTarget(const char* name) {
  const fs::path target = Scratch() / name;
  std::error_code ec;
  fs::remove_all(target, ec);
  utimensat(AT_FDCWD, Archive().c_str(), nullptr, 0);
  return target.string();
}

void CopyTree(benchmark::State& state) {
  if (Archive().empty()) {
    state.SkipWithError("the archive cannot be made");
    return;
  }
  CVfsManager manager;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = FreshTarget("ours");
    state.ResumeTiming();
    if (!manager.CopyFolderTree(Archive(), target, nullptr)) {
      state.SkipWithError("the copy failed");
      return;
    }
  }
}

void Unzip(benchmark::State& state) {
  if (Archive().empty()) {
    state.SkipWithError("the archive cannot be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = FreshTarget("unzip");
    state.ResumeTiming();
    char* argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-o"), const_cast<char*>("-q"),
                    const_cast<char*>(Archive().c_str()), const_cast<char*>("-d"), const_cast<char*>(target.c_str()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("unzip cannot be started");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("copy/CVfsManager::CopyFolderTree", CopyTree)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("copy/unzip", Unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::Initialize(&argc, argv);
  vmbbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("copy/CVfsManager::CopyFolderTree/iterations:3/real_time");
  const auto theirs = reporter.times.find("copy/unzip/iterations:3/real_time");
  if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
    std::printf("\n%d entries: ours %.0f ms, unzip %.0f ms, ours / unzip = %.2f\n", kFolders * kFilesPerFolder,
                ours->second, theirs->second, ours->second / theirs->second);
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  benchmark::Shutdown();
  return 0;
}
