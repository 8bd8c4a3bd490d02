// Megapixels per second of the transform engine on a 24-megapixel picture
// (area, cubic and nearest resize, rotation by 30 and by 90 degrees), beside
// libvips in this process with one thread and its operation cache off: both
// sides start from the same pixels in memory and end with the whole result
// in memory. libvips is the runtime library that its tools install; its few
// entry points are looked up when the program starts.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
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

// The entry points of libvips the comparison calls.
struct VipsLibrary {
  using Image = void;
  int (*init)(const char*) = nullptr;
  void (*concurrencySet)(int) = nullptr;
  void (*cacheSetMax)(int) = nullptr;
  Image* (*fromMemory)(const void*, size_t, int, int, int, int) = nullptr;
  int (*resize)(Image*, Image**, double, ...) = nullptr;
  int (*rotate)(Image*, Image**, double, ...) = nullptr;
  int (*rot)(Image*, Image**, int, ...) = nullptr;
  void* (*toMemory)(Image*, size_t*) = nullptr;
  void (*unref)(void*) = nullptr;
  void (*free)(void*) = nullptr;
  Image* source = nullptr;

  bool Load() {
    void* lib = dlopen("libvips.so.42", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return false;
    const auto get = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    return get(init, "vips_init") && get(concurrencySet, "vips_concurrency_set") &&
           get(cacheSetMax, "vips_cache_set_max") &&
           get(fromMemory, "vips_image_new_from_memory") && get(resize, "vips_resize") &&
           get(rotate, "vips_rotate") && get(rot, "vips_rot") &&
           get(toMemory, "vips_image_write_to_memory") && get(unref, "g_object_unref") &&
           get(free, "g_free");
  }
};
VipsLibrary g_vips;
std::vector<BYTE> g_pixels;

constexpr int kVipsUchar = 0;
constexpr int kVipsAngleD90 = 1;
constexpr int kVipsKernelNearest = 0, kVipsKernelLinear = 1, kVipsKernelCubic = 2;

// Times one vips operation from the pixels in memory to its whole result in
// memory.
template <typename Op>
void Vips(benchmark::State& state, Op op) {
  if (!g_vips.source) {
    state.SkipWithError("libvips is not available");
    return;
  }
  for (auto _ : state) {
    void* out = nullptr;
    if (op(g_vips.source, &out) != 0 || !out) {
      state.SkipWithError("vips failed");
      return;
    }
    size_t size = 0;
    void* pixels = g_vips.toMemory(out, &size);
    g_vips.unref(out);
    if (!pixels) {
      state.SkipWithError("vips failed");
      return;
    }
    g_vips.free(pixels);
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VipsAreaQuarter(benchmark::State& s) {
  Vips(s, [](void* in, void** out) {
    return g_vips.resize(in, out, 0.25, "kernel", kVipsKernelLinear, nullptr);
  });
}
void BM_VipsNearestQuarter(benchmark::State& s) {
  Vips(s, [](void* in, void** out) {
    return g_vips.resize(in, out, 0.25, "kernel", kVipsKernelNearest, nullptr);
  });
}
void BM_VipsCubicEnlarge(benchmark::State& s) {
  Vips(s, [](void* in, void** out) {
    return g_vips.resize(in, out, 1.2, "kernel", kVipsKernelCubic, nullptr);
  });
}
void BM_VipsRotate30(benchmark::State& s) {
  Vips(s, [](void* in, void** out) { return g_vips.rotate(in, out, 30.0, nullptr); });
}
void BM_VipsRotate90(benchmark::State& s) {
  Vips(s, [](void* in, void** out) { return g_vips.rot(in, out, kVipsAngleD90, nullptr); });
}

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
  // The same picture for vips, one thread, no reuse of earlier results.
  if (g_vips.Load() && g_vips.init("ktx_bench") == 0) {
    g_vips.concurrencySet(1);
    g_vips.cacheSetMax(0);
    g_pixels = Photo();
    g_vips.source = g_vips.fromMemory(g_pixels.data(), g_pixels.size(), kW, kH, 3, kVipsUchar);
  }
  if (!g_vips.source) std::fprintf(stderr, "libvips is not available: its runs are skipped\n");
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
  if (g_vips.source) g_vips.unref(g_vips.source);
  return 0;
}
