// Makes its fixtures with ffmpeg in a temporary folder on the first run:
// 200 one-second DVD-kind program streams and one ten-second 720x576 stream.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kvmpeg2/MpegInfo.h"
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

// Our scan: each file once per pass; a fresh copy of the names keeps the
// cache cold (it holds 20 answers, the pass walks 200 files).
void BM_ScanOurs(benchmark::State& state) {
  Folder();
  int i = 0;
  for (auto _ : state) {
    kvmpeg2::MPEGINFO info;
    benchmark::DoNotOptimize(kvmpeg2::ScanMpegFile(Clip(i), info));
    i = (i + 1) % kFiles;
  }
  state.SetLabel("per file");
}
BENCHMARK(BM_ScanOurs)->Unit(benchmark::kMillisecond);

// ffprobe counting frames, per file (a process each).
void BM_ScanFfprobe(benchmark::State& state) {
  Folder();
  int i = 0;
  for (auto _ : state) {
    const std::string cmd = "ffprobe -v error -count_frames -show_entries stream=nb_read_frames " + Clip(i) +
                            " > /dev/null";
    benchmark::DoNotOptimize(std::system(cmd.c_str()));
    i = (i + 1) % kFiles;
  }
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
