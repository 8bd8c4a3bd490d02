// The tone tab's step: a level slider moves, the levels couple, the level
// table is made and the picture as it was when the tab was shown is mapped
// through it into the working image (in bands on several threads), and the
// reduced copy into the preview, as the tab does before it redraws. Prints
// the median and slowest step at 12 and 24 megapixels.
//
//   tone_step_bench [STEPS]   (default 30)
//
// Target: a step under 100 ms at 24 megapixels.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Retouchkit/AdjustSession.h"
#include "Retouchkit/Tone.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Median and slowest step on a w x h picture.
bool Run(int w, int h, int steps, double* median, double* slowest) {
  HBUF32 picture = nullptr;
  if (!buf32AllocUncleared(&picture, 24, w, h)) return false;
  for (int y = 0; y < h; ++y) {
    BYTE* row = buf32PointAddr(picture, 0, y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = BYTE(x * 255 / w);
      row[3 * x + 1] = BYTE(y * 255 / h);
      row[3 * x + 2] = BYTE((x + y) & 0xFF);
    }
  }
  retouch::AdjustSession session;
  session.SetWorkingImage(picture);
  // What showing the tab keeps: the picture and the preview as they were.
  HBUF32 unadjusted = nullptr, previewCopy = nullptr;
  if (!session.MakePreview(356, 266) || !retouch::DupBuffer(picture, &unadjusted) ||
      !retouch::DupBuffer(session.GetPreview(356, 266), &previewCopy))
    return false;
  retouch::ToneLevels levels;
  std::vector<double> times;
  for (int i = 0; i < steps; ++i) {
    const auto start = Clock::now();
    retouch::Couple(levels, i % 4, i % 2 ? retouch::kHighlightSliderId : retouch::kShadowSliderId,
                    i % 2 ? 255 - i * 3 : i * 2);
    if (!retouch::ApplyToneStep(session, unadjusted, previewCopy, levels)) return false;
    times.push_back(Ms(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  *median = times[times.size() / 2];
  *slowest = times.back();
  buf32Free(unadjusted);
  buf32Free(previewCopy);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  double median = 0, slowest = 0;
  if (!Run(4000, 3000, steps, &median, &slowest)) return 1;
  std::printf("tone step at 12 MP (4000 x 3000): median %.1f ms, slowest %.1f ms\n", median, slowest);
  if (!Run(6000, 4000, steps, &median, &slowest)) return 1;
  std::printf("tone step at 24 MP (6000 x 4000): median %.1f ms, slowest %.1f ms (target < 100 ms)\n", median,
              slowest);
  return median < 100.0 ? 0 : 2;
}
