// Copies the whole tree of a 10,000-entry archive (100 folders of 100
// pictures) into an empty folder through the file system manager, and
// unpacks the same archive into an empty folder with "unzip -o -q". Before
// each round the archive's time is touched, so that we read its directory
// anew as unzip does; the emptying of the target is not timed. Prints both
// rates (entries a second) and ours over unzip's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/BenchCommon.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr long kEntries = kFolders * kFilesPerFolder;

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

vmbbench::Figure g_ours, g_unzip;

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
    const long f0 = vmbbench::MinorFaults();
    const auto t0 = std::chrono::steady_clock::now();
    if (!manager.CopyFolderTree(Archive(), target, nullptr)) {
      state.SkipWithError("the copy failed");
      return;
    }
    g_ours.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), kEntries,
               vmbbench::MinorFaults() - f0);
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
    long faults = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (!vmbbench::RunProgram({"unzip", "-o", "-q", Archive(), "-d", target}, &faults)) {
      state.SkipWithError("unzip cannot be run");
      return;
    }
    g_unzip.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), kEntries, faults);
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
  benchmark::RunSpecifiedBenchmarks();
  vmbbench::PrintComparison(std::to_string(kEntries) + " entries of one archive copied into an empty folder", "entry",
                            "CVfsManager::CopyFolderTree", g_ours, "unzip -o -q", g_unzip);
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  benchmark::Shutdown();
  return 0;
}
