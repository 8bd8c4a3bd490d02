// Reads the date taken of 1,000 small JPEG files through the EXIF library's
// read-only interface, then has exiv2 read the same dates from the same
// files, and prints both rates and their ratio.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "kExifLib/kExifLib.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;
std::vector<std::string> g_files;

std::string SmallJpeg() {
  const int w = 64, h = 48;
  std::vector<unsigned char> px(w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      px[(y * w + x) * 3] = static_cast<unsigned char>(x * 4);
      px[(y * w + x) * 3 + 1] = static_cast<unsigned char>(y * 5);
      px[(y * w + x) * 3 + 2] = 128;
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, px.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0);
  std::string s(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return s;
}

bool MakeFiles(const fs::path& dir) {
  const fs::path base = dir / "base.jpg";
  {
    std::string jpeg = SmallJpeg();
    FILE* f = std::fopen(base.c_str(), "wb");
    if (!f) return false;
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);
  }
  for (int i = 0; i < kFiles; ++i) {
    EXIFHANDLE h = kExifLoadFile(base.c_str());
    if (!h) return false;
    char date[32];
    std::snprintf(date, sizeof date, "2020:%02d:%02d 12:%02d:%02d", 1 + i % 12, 1 + i % 28, i % 60, (i / 60) % 60);
    const char make[] = "Bench";
    EXIFTAGVALUE v{2, static_cast<int32_t>(std::strlen(date) + 1), date};
    EXIFTAGVALUE m{2, 6, const_cast<char*>(make)};
    kExifSetTag(h, 271, &m, 0);
    kExifSetTag(h, 36867, &v, 0);
    const std::string path = (dir / ("p" + std::to_string(i) + ".jpg")).string();
    const bool ok = kExifSaveFile(h, path.c_str()) == 0;
    kExifDestroy(h);
    if (!ok) return false;
    g_files.push_back(path);
  }
  fs::remove(base);
  return true;
}

int ReadAllDates() {
  int found = 0;
  for (const auto& f : g_files) {
    REXIFHANDLE h = kRExifBeginRead(f.c_str());
    EXIFTAGVALUE v{};
    if (h && kRExifGetTag(h, 36867, &v) == 0 && v.count == 20) ++found;
    kRExifEndRead(h);
  }
  return found;
}

// Runs exiv2 over the files in a few invocations; gives the number of
// values it printed.
int Exiv2ReadAllDates() {
  int lines = 0;
  const size_t batch = 250;
  for (size_t start = 0; start < g_files.size(); start += batch) {
    std::vector<std::string> argv = {"exiv2", "-q", "-g", "Exif.Photo.DateTimeOriginal", "-Pv"};
    for (size_t i = start; i < std::min(g_files.size(), start + batch); ++i) argv.push_back(g_files[i]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid;
    int rc = posix_spawnp(&pid, "exiv2", &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    close(fds[0]);
    if (rc != 0) return -1;
    waitpid(pid, nullptr, 0);
  }
  return lines;
}

void BM_ReadDateTaken1000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadAllDates());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_files.size()));
}
BENCHMARK(BM_ReadDateTaken1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = vmbbench::MakeScratchFolder("exif_read");
  if (dir.empty()) return 1;
  if (!MakeFiles(dir)) {
    std::fprintf(stderr, "could not make the test files in %s\n", dir.c_str());
    fs::remove_all(dir);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  int ours = 0, theirs = 0;
  const double oursSec = vmbbench::SecondsFor(ReadAllDates, 5, ours);
  const double theirsSec = vmbbench::SecondsFor(Exiv2ReadAllDates, 1, theirs);
  std::printf("\nDate taken of %d JPEG files:\n", kFiles);
  std::printf("  kRExif read-only interface: %8.1f files/s (%d dates)\n", kFiles / oursSec, ours);
  if (theirs < 0) {
    std::printf("  exiv2: could not be run\n");
  } else {
    std::printf("  exiv2 (4 invocations):      %8.1f files/s (%d dates)\n", kFiles / theirsSec, theirs);
    std::printf("  ratio (ours / exiv2):       %8.1f\n", theirsSec / oursSec);
  }
  fs::remove_all(dir);
  return ours == kFiles ? 0 : 1;
}
