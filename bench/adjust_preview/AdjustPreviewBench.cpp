// The hue and saturation tab's preview: a 6000 x 4000 picture is fitted into
// the preview box once (as showing the tab does), then each slider change
// runs the change on the reduced copy and on the spectrum bar, as the panel
// does before it draws. Prints the first fit and the slowest and median
// change.
//
//   adjust_preview_bench [CHANGES]   (default 50)
//
// Target: a change under 100 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Retouchkit/AdjustSession.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

int main(int argc, char** argv) {
  const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  constexpr int kWidth = 6000, kHeight = 4000;
  HBUF32 picture = nullptr;
  if (!buf32AllocUncleared(&picture, 24, kWidth, kHeight)) return 1;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = buf32PointAddr(picture, 0, y);
    for (int x = 0; x < kWidth; ++x) {
      row[3 * x] = BYTE(x * 255 / kWidth);
      row[3 * x + 1] = BYTE(y * 255 / kHeight);
      row[3 * x + 2] = BYTE((x + y) & 0xFF);
    }
  }
  retouch::AdjustSession session;
  session.SetWorkingImage(picture);
  const auto fitStart = Clock::now();
  if (!session.MakePreview(356, 266)) return 1;
  const double fit = Ms(Clock::now() - fitStart);
  HBUF32 base = nullptr, spectrum = nullptr;
  retouch::DupBuffer(session.GetPreview(356, 266), &base);
  retouch::MakeSpectrum(256, &spectrum);
  std::vector<double> times;
  for (int i = 0; i < changes; ++i) {
    const auto start = Clock::now();
    const retouch::HueSat h{(i * 7) % 361 - 180, (i * 3) % 201 - 100, 0};
    HBUF32 preview = nullptr, bar = nullptr;
    if (!retouch::ApplyHueSat(base, nullptr, h, &preview) || !retouch::ApplyHueSat(spectrum, nullptr, h, &bar)) return 1;
    session.SetPreview(preview);
    buf32Free(bar);
    times.push_back(Ms(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  std::printf("fit of 6000 x 4000 into the box: %.1f ms\n", fit);
  std::printf("slider change to refreshed preview: median %.2f ms, slowest %.2f ms (target < 100 ms)\n",
              times[times.size() / 2], times.back());
  buf32Free(base);
  buf32Free(spectrum);
  return times.back() < 100.0 ? 0 : 2;
}
