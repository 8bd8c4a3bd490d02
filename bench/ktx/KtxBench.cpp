// Megapixels per second of the transform engine on a 24-megapixel picture
// (area, cubic and nearest resize, rotation by 30 and by 90 degrees), beside
// the vips command with one thread. The vips times include starting the
// program and reading and writing its own .v files, so the ratios favour
// vips less than an in-process comparison would.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "ktx/BufferCallbacks.h"
#include "ktx/ktx.h"

namespace {

constexpr int kW = 6000, kH = 4000;
constexpr double kMegapixels = kW * double(kH) / 1e6;

std::vector<BYTE> Photo() {
  std::vector<BYTE> v(size_t(kW) * kH * 3);
  uint32_t seed = 7;
  size_t i = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int shade = 110 + static_cast<int>(60 * std::sin(x * 0.01) * std::cos(y * 0.013));
      const int t = static_cast<int>((seed >> 16) % 17) - 8;
      v[i++] = static_cast<BYTE>(std::clamp(shade + t, 0, 255));
      v[i++] = static_cast<BYTE>(std::clamp(shade * 4 / 5 + x / 60, 0, 255));
      v[i++] = static_cast<BYTE>(std::clamp(255 - shade + t, 0, 255));
    }
  return v;
}

HBUF32 Source() {
  static HBUF32 source = [] {
    HBUF32 h = nullptr;
    const auto pixels = Photo();
    buf32Alloc(&h, 24, kW, kH, 0, nullptr);
    buf32MergeMem(h, 0, 0, pixels.data(), kW, kH);
    return h;
  }();
  return source;
}

void Run(benchmark::State& state, int type, void* param, int size, int quality) {
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  for (auto _ : state) {
    TransformContext ctx{sizeof(TransformContext), Source(), nullptr, nullptr, nullptr, quality,
                         ktx::BufferCallbacks(), &progress, size, param};
    if (TransformEffect(type, &ctx, nullptr) != KTX_OK) state.SkipWithError("transform failed");
    buf32Free(static_cast<HBUF32>(ctx.hDest));
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AreaQuarter(benchmark::State& s) {
  ResizeParam p{1, kW / 4, kH / 4, 0, 0};
  Run(s, KTX_RESIZE, &p, sizeof(p), 2);
}
void BM_NearestQuarter(benchmark::State& s) {
  ResizeParam p{1, kW / 4, kH / 4, 0, 0};
  Run(s, KTX_RESIZE, &p, sizeof(p), 1);
}
void BM_CubicEnlarge(benchmark::State& s) {
  ResizeParam p{1, kW * 6 / 5, kH * 6 / 5, 0, 0};
  Run(s, KTX_RESIZE, &p, sizeof(p), 4);
}
void BM_Rotate30(benchmark::State& s) {
  RotateParam p{30, {}};
  Run(s, KTX_ROTATE, &p, sizeof(p), 2);
}
void BM_Rotate90(benchmark::State& s) {
  RotateParam p{90, {}};
  Run(s, KTX_ROTATE, &p, sizeof(p), 1);
}

std::string g_folder;

void Vips(benchmark::State& state, std::vector<std::string> op) {
  const std::string in = g_folder + "/in.v", out = g_folder + "/out.v";
  std::vector<std::string> argv = {"vips", op[0], in, out};
  argv.insert(argv.end(), op.begin() + 1, op.end());
  for (auto _ : state)
    if (!vmbbench::RunProgram(argv)) state.SkipWithError("vips failed");
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VipsAreaQuarter(benchmark::State& s) { Vips(s, {"resize", "0.25", "--kernel", "linear"}); }
void BM_VipsNearestQuarter(benchmark::State& s) { Vips(s, {"resize", "0.25", "--kernel", "nearest"}); }
void BM_VipsCubicEnlarge(benchmark::State& s) { Vips(s, {"resize", "1.2", "--kernel", "cubic"}); }
void BM_VipsRotate30(benchmark::State& s) { Vips(s, {"rotate", "30"}); }
void BM_VipsRotate90(benchmark::State& s) { Vips(s, {"rot", "d90"}); }

}  // namespace

BENCHMARK(BM_AreaQuarter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsAreaQuarter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NearestQuarter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsNearestQuarter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CubicEnlarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_VipsCubicEnlarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_VipsRotate30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsRotate90)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto folder = vmbbench::MakeScratchFolder("ktx-bench");
  if (folder.empty()) return 1;
  g_folder = folder.string();
  // The same picture as a vips file, and one thread for vips.
  {
    const auto pixels = Photo();
    const std::string raw = g_folder + "/in.raw";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()),
                                                static_cast<std::streamsize>(pixels.size()));
    if (!vmbbench::RunProgram({"vips", "rawload", raw, g_folder + "/in.v", std::to_string(kW),
                               std::to_string(kH), "3"}))
      std::fprintf(stderr, "vips is not available: its runs will fail\n");
    std::filesystem::remove(raw);
  }
  ::setenv("VIPS_CONCURRENCY", "1", 1);
  vmbbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nengine speed / vips speed (target >= 0.8):\n");
  // Runs are found by the start of their names (the options follow).
  auto timeOf = [&](const std::string& prefix) {
    for (const auto& [run, seconds] : reporter.times)
      if (run.rfind(prefix + "/", 0) == 0) return seconds;
    return 0.0;
  };
  for (const char* name : {"AreaQuarter", "NearestQuarter", "CubicEnlarge", "Rotate30", "Rotate90"}) {
    const double ours = timeOf(std::string("BM_") + name), theirs = timeOf(std::string("BM_Vips") + name);
    if (ours > 0 && theirs > 0) std::printf("  %-16s %.2f\n", name, theirs / ours);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
