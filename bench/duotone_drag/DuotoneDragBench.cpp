// One marker move of the Duotone dialog without its windows: the markers
// follow the mouse, the tint ramp under them is rendered again (a one-row
// grey ramp as wide as the strip) and the preview (400 x 180, photo-like)
// is toned with the new levels, as the preview server does on each move.
//
// Usage: duotone_drag [Google Benchmark options]. The target is a mean
// under 16 ms a move.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/DuotoneModel.h"

namespace {

constexpr int kPreviewW = 400, kPreviewH = 180, kRampW = 284;

HBUF32 Preview() {
  std::vector<uint8_t> v(size_t(kPreviewW) * kPreviewH * 3);
  size_t i = 0;
  for (int y = 0; y < kPreviewH; ++y)
    for (int x = 0; x < kPreviewW; ++x) {
      const int shade = 110 + int(60 * std::sin(x * 0.03) * std::cos(y * 0.05));
      v[i++] = uint8_t(std::clamp(shade + x / 8, 0, 255));
      v[i++] = uint8_t(std::clamp(shade, 0, 255));
      v[i++] = uint8_t(std::clamp(255 - shade, 0, 255));
    }
  HBUF32 b = nullptr;
  buf32Alloc(&b, 24, kPreviewW, kPreviewH, 0, nullptr);
  buf32MergeMem(b, 0, 0, v.data(), kPreviewW, kPreviewH);
  return b;
}

void MarkerMove(benchmark::State& state) {
  HBUF32 preview = Preview();
  HBUF32 ramp = nullptr;
  const std::vector<uint8_t> row = k32feui::DuotoneRampRow(kRampW, 3);
  buf32Alloc(&ramp, 24, kRampW, 1, 0, nullptr);
  buf32MergeMem(ramp, 0, 0, row.data(), kRampW, 1);
  DuotoneOptions block{};
  k32FeGetInfo(K32FE_TWO_COLOR, nullptr, &block, nullptr, nullptr, nullptr);
  block.bEnableTwoColor = 1;
  block.nOriginalColorValue = 20;
  block.nYellowFilterValue = 30;
  k32feui::DuotoneMarkers markers;
  markers.SetGradient(7, 7 + kRampW);
  markers.Place(block.level1, block.level2);
  const int start = markers.Edge1() - 3;
  markers.BeginDrag(start);
  int step = 0;
  for (auto _ : state) {
    // Back and forth over 60 pixels, one pixel a move.
    const int phase = step++ % 120;
    const int x = start + (phase < 60 ? phase : 120 - phase) + 1;
    int level1 = block.level1, level2 = block.level2;
    if (markers.DragTo(x, level1, level2)) {
      block.level1 = level1;
      block.level2 = level2;
    }
    void* rampOut = nullptr;
    void* previewOut = nullptr;
    DuotoneOptions copy = block;
    k32FeAction(K32FE_TWO_COLOR, K32FE_PARAM_RAMP, &copy, IMGTYPE_RGB24, ramp, nullptr, &rampOut, nullptr);
    k32FeAction(K32FE_TWO_COLOR, 0, &block, IMGTYPE_RGB24, preview, nullptr, &previewOut, nullptr);
    benchmark::DoNotOptimize(previewOut);
    if (rampOut) buf32Free(static_cast<HBUF32>(rampOut));
    if (previewOut) buf32Free(static_cast<HBUF32>(previewOut));
  }
  buf32Free(ramp);
  buf32Free(preview);
}

}  // namespace

BENCHMARK(MarkerMove)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
