/*
 * Times how a CxView renders 24-bit tiles from a 4000 x 3000 picture, once for a single fixed tile
 * and once for a scroll step with its full repaint, each with and without the view's cache. Every
 * benchmark builds its own view through MakeView before the timed loop starts, so set-up is not
 * measured. The views share one picture and the process-wide settings in xv::Shared().
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "CxView.h"
#include "k32Base/k32Base.h"

namespace {

constexpr int kImageW = 4000;
constexpr int kImageH = 3000;
constexpr int kViewW = 1024;
constexpr int kViewH = 768;

HBUF32 Picture() {
  // The static initialiser runs on the first call only; later calls return the same handle, which
  // stays allocated until the process ends.
  static HBUF32 picture = [] {
    HBUF32 b = nullptr;
    buf32Alloc(&b, 24, kImageW, kImageH, BUF32_KIND_PLAIN, nullptr);
    std::vector<BYTE> row(static_cast<size_t>(kImageW) * 3);
    for (int y = 0; y < kImageH; ++y) {
      for (int x = 0; x < kImageW; ++x) {
        // The cast keeps the low 8 bits, so the pattern wraps: x = 100, y = 0 gives 700, stored as
        // 188.
        row[static_cast<size_t>(x) * 3] = static_cast<BYTE>(x * 7 + y);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<BYTE>(y * 3);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<BYTE>(x ^ y);
      }
      buf32Line(b, y, BUF32_LINE_WRITE, row.data());
    }
    return b;
  }();
  return picture;
}

std::unique_ptr<xv::CxView> MakeView(int zoom, bool cache) {
  auto view = std::make_unique<xv::CxView>(nullptr);
  view->SetBarMetrics(16, 16);
  view->SetWindowSize(kViewW, kViewH);
  _XVImageInfo info{40, kImageW, kImageH, 2, Picture(), nullptr, {}};
  view->Action(XVA_SETIMAGE, &info, 0);
  // Zoom is in hundredths of a percent: 5000 is 50 %, which makes the picture 2000 x 1500, still
  // larger than the window, so there is something to scroll.
  view->Action(XVA_SETZOOM, nullptr, zoom);
  if (cache) view->Action(XVA_ENABLECACHE, nullptr, 1);
  return view;
}

// Every tile of the display rectangle, as a paint of the whole view does.
void PaintAll(xv::CxView& view, std::vector<BYTE>& tile) {
  const RECT d = view.DisplayRect();
  for (int y = d.top; y < d.bottom; y += xv::kTileSize)
    for (int x = d.left; x < d.right; x += xv::kTileSize) {
      // The last column and row are clipped to the display rectangle, so their tiles may be
      // smaller than kTileSize.
      const RECT t{x, y, std::min<LONG>(x + xv::kTileSize, d.right), std::min<LONG>(y + xv::kTileSize, d.bottom)};
      benchmark::DoNotOptimize(view.RenderTile(t, tile.data()));
    }
}

void BM_TileFromImage(benchmark::State& state) {
  xv::Shared().smooth = 1;
  auto view = MakeView(static_cast<int>(state.range(0)), false);
  std::vector<BYTE> tile(128 * 128 * 3);
  for (auto _ : state) benchmark::DoNotOptimize(view->RenderTile(RECT{128, 128, 256, 256}, tile.data()));
  state.SetLabel("zoom " + std::to_string(state.range(0) / 100) + " %");
}
BENCHMARK(BM_TileFromImage)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_TileFromCache(benchmark::State& state) {
  auto view = MakeView(5000, true);
  std::vector<BYTE> tile(128 * 128 * 3);
  for (auto _ : state) benchmark::DoNotOptimize(view->RenderTile(RECT{128, 128, 256, 256}, tile.data()));
}
BENCHMARK(BM_TileFromCache)->Unit(benchmark::kMicrosecond);

// One line of scrolling (16 pixels down, then back up) and the repaint.
void ScrollStep(benchmark::State& state, bool cache) {
  xv::Shared().smooth = 1;
  auto view = MakeView(5000, cache);
  std::vector<BYTE> tile(128 * 128 * 3);
  bool down = true;
  for (auto _ : state) {
    view->ScrollRequest(true, down ? 1 : 0, 0);
    PaintAll(*view, tile);
    // Alternating the direction keeps the view between two positions; going down only, it would
    // reach the picture's end and the later iterations would have nothing to scroll.
    down = !down;
  }
}
void BM_CachedScrollStep(benchmark::State& state) { ScrollStep(state, true); }
void BM_UncachedScrollStep(benchmark::State& state) { ScrollStep(state, false); }
BENCHMARK(BM_CachedScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncachedScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
