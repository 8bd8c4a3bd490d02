// Megapixels per second of the transform engine on a 24-megapixel picture
// (area, cubic and nearest resize, rotation by 30 and by 90 degrees), beside
// libvips in this process with one thread and its operation cache off: both
// sides start from the same pixels in memory and end with the whole result
// in memory. libvips is the runtime library that its tools install; its few
// entry points are looked up when the program starts. The two run in turn
// round by round (the one that goes first changing each round), so that
// others' load on a shared machine weighs on both alike; the ratios are the
// medians of the rounds'.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

bool Transform(int type, void* param, int size, int quality) {
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  TransformContext ctx{sizeof(TransformContext), Source(), nullptr, nullptr, nullptr, quality,
                       ktx::BufferCallbacks(), &progress, size, param};
  const bool ok = TransformEffect(type, &ctx, nullptr) == KTX_OK;
  buf32Free(static_cast<HBUF32>(ctx.hDest));
  return ok;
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

// One vips operation from the pixels in memory to its whole result in
// memory.
template <typename Op>
bool Vips(Op op) {
  if (!g_vips.source) return false;
  void* out = nullptr;
  if (op(g_vips.source, &out) != 0 || !out) return false;
  size_t size = 0;
  void* pixels = g_vips.toMemory(out, &size);
  g_vips.unref(out);
  if (!pixels) return false;
  g_vips.free(pixels);
  return true;
}

}  // namespace

int main() {
  // The same picture for vips, one thread, no reuse of earlier results.
  if (g_vips.Load() && g_vips.init("ktx_bench") == 0) {
    g_vips.concurrencySet(1);
    g_vips.cacheSetMax(0);
    g_pixels = Photo();
    g_vips.source = g_vips.fromMemory(g_pixels.data(), g_pixels.size(), kW, kH, 3, kVipsUchar);
  }
  if (!g_vips.source) {
    std::fprintf(stderr, "libvips is not available: nothing to compare with\n");
    return 1;
  }
  Source();
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  ResizeParam quarter{1, kW / 4, kH / 4, 0, 0}, enlarge{1, kW * 6 / 5, kH * 6 / 5, 0, 0};
  RotateParam r30{30, {}}, r90{90, {}};
  struct Case {
    const char* name;
    int rounds;
    std::function<bool()> ours, vips;
  } cases[] = {
      {"AreaQuarter", 5, [&] { return Transform(KTX_RESIZE, &quarter, sizeof(quarter), 2); },
       [] { return Vips([](void* in, void** out) { return g_vips.resize(in, out, 0.25, "kernel", kVipsKernelLinear, nullptr); }); }},
      {"NearestQuarter", 5, [&] { return Transform(KTX_RESIZE, &quarter, sizeof(quarter), 1); },
       [] { return Vips([](void* in, void** out) { return g_vips.resize(in, out, 0.25, "kernel", kVipsKernelNearest, nullptr); }); }},
      {"CubicEnlarge", 3, [&] { return Transform(KTX_RESIZE, &enlarge, sizeof(enlarge), 4); },
       [] { return Vips([](void* in, void** out) { return g_vips.resize(in, out, 1.2, "kernel", kVipsKernelCubic, nullptr); }); }},
      {"Rotate30", 3, [&] { return Transform(KTX_ROTATE, &r30, sizeof(r30), 2); },
       [] { return Vips([](void* in, void** out) { return g_vips.rotate(in, out, 30.0, nullptr); }); }},
      {"Rotate90", 5, [&] { return Transform(KTX_ROTATE, &r90, sizeof(r90), 1); },
       [] { return Vips([](void* in, void** out) { return g_vips.rot(in, out, kVipsAngleD90, nullptr); }); }},
  };
  std::printf("%.0f-megapixel picture, the engine and vips (one thread) in turn round by round (medians)\n",
              kMegapixels);
  std::printf("  %-16s %12s %12s %22s\n", "", "engine ms", "vips ms", "engine / vips speed");
  bool ok = true;
  for (const Case& c : cases) {
    bool oursOk = true, vipsOk = true;
    const auto t = vmbbench::Alternate(c.rounds, [&] { oursOk = c.ours() && oursOk; },
                                       [&] { vipsOk = c.vips() && vipsOk; });
    if (!oursOk || !vipsOk) {
      std::printf("  %-16s %s failed\n", c.name, oursOk ? "vips" : "the engine");
      ok = false;
      continue;
    }
    std::printf("  %-16s %12.1f %12.1f %22.2f   (target >= 0.8)\n", c.name, t.MedianA() * 1000, t.MedianB() * 1000,
                t.MedianRatio());
  }
  g_vips.unref(g_vips.source);
  return ok ? 0 : 1;
}
