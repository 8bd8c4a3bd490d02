// Makes its fixtures with ffmpeg in a temporary folder on the first run:
// 200 one-second DVD-kind program streams and one ten-second 720x576 stream.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mpegcore/MpegInfo.h"
#include "kvmpeg2/kvMPEG2.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / "vmb-mpeg-read-bench";
    fs::create_directories(f);
    for (int i = 0; i < kFiles; ++i) {
      const fs::path p = f / ("clip" + std::to_string(i) + ".mpg");
      if (fs::exists(p)) continue;
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=352x288:rate=25 -f lavfi -i "
                              "sine=duration=1 -target pal-vcd " + p.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    const fs::path big = f / "pal.mpg";
    if (!fs::exists(big)) {
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=duration=10:size=720x576:rate=25 -f lavfi -i "
                              "sine=duration=10 -target pal-dvd " + big.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return f;
  }();
  return folder;
}

std::string Clip(int i) { return (Folder() / ("clip" + std::to_string(i) + ".mpg")).string(); }

// The bytes a process has asked the system to read ("rchar" of its I/O
// account; what the loader maps is not counted, its header reads are).
std::uint64_t BytesRead(const std::string& process) {
  std::ifstream io("/proc/" + process + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// Runs ffprobe on one file and answers the bytes it read: its account is
// read while it has ended but is not yet reaped.
std::uint64_t FfprobeBytes(const std::string& file) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("ffprobe", "ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
           file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return 0;
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  const std::uint64_t bytes = BytesRead(std::to_string(child));
  waitpid(child, nullptr, 0);
  return bytes;
}

// Our scan: each file once per pass; a fresh copy of the names keeps the
// cache cold (it holds 20 answers, the pass walks 200 files).
void BM_ScanOurs(benchmark::State& state) {
  Folder();
  int i = 0;
  const std::uint64_t before = BytesRead("self");
  for (auto _ : state) {
    kvmpeg2::MPEGINFO info;
    benchmark::DoNotOptimize(kvmpeg2::ScanMpegFile(Clip(i), info));
    i = (i + 1) % kFiles;
  }
  const std::uint64_t read = BytesRead("self") - before;
  state.counters["bytes_read"] = static_cast<double>(read) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["file_size"] = static_cast<double>(fs::file_size(Clip(0)));
  state.SetLabel("per file");
}
BENCHMARK(BM_ScanOurs)->Unit(benchmark::kMillisecond);

// ffprobe counting frames, per file (a process each).
void BM_ScanFfprobe(benchmark::State& state) {
  Folder();
  int i = 0;
  std::uint64_t read = 0;
  for (auto _ : state) {
    read += FfprobeBytes(Clip(i));
    i = (i + 1) % kFiles;
  }
  state.counters["bytes_read"] = static_cast<double>(read) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.SetLabel("per file");
}
BENCHMARK(BM_ScanFfprobe)->Unit(benchmark::kMillisecond);

void BM_RandomFrame720x576(benchmark::State& state) {
  const std::string path = (Folder() / "pal.mpg").string();
  VIODRIVER_Init();
  void* reader = VIODRIVER_ReadVideoBegin(path.c_str(), nullptr, 0);
  std::mt19937 random(7);
  for (auto _ : state) {
    BITMAPINFOHEADER* dib = nullptr;
    benchmark::DoNotOptimize(VIODRIVER_ReadVideo(reader, static_cast<int>(random() % 250), &dib, nullptr));
  }
  VIODRIVER_ReadVideoEnd(reader);
}
BENCHMARK(BM_RandomFrame720x576)->Unit(benchmark::kMillisecond);

void BM_SequentialFrames720x576(benchmark::State& state) {
  const std::string path = (Folder() / "pal.mpg").string();
  VIODRIVER_Init();
  void* reader = VIODRIVER_ReadVideoBegin(path.c_str(), nullptr, 0);
  int frame = 0;
  for (auto _ : state) {
    BITMAPINFOHEADER* dib = nullptr;
    benchmark::DoNotOptimize(VIODRIVER_ReadVideo(reader, frame, &dib, nullptr));
    frame = (frame + 1) % 250;
  }
  VIODRIVER_ReadVideoEnd(reader);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequentialFrames720x576)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
