// Slicing a scanned A4 page that holds three tilted photos, at 300 and
// 600 dpi: the time of the detection's stages and of cutting the photos out,
// and the peak memory the slicing takes beyond the page itself (the
// process's peak resident size, reset before the slicing starts).
// Targets: a 300 dpi page in under a second, peak memory under four times
// the page's own size.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DetectInternal.h"
#include "SlicingTestPages.h"
#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "scan/PhotoRegions.h"
#include "scan/RegionExtraction.h"

namespace {

using Clock = std::chrono::steady_clock;
using vmbbench::StatusKb;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Run(int dpi) {
  const int w = 8270 * dpi / 1000, h = 11690 * dpi / 1000;  // A4 in thousandths of an inch
  const double s = dpi / 300.0;
  const std::vector<scantest::TestPhoto> photos = {{650 * s, 700 * s, 1000 * s, 750 * s, 4},
                                                   {1850 * s, 800 * s, 700 * s, 950 * s, -6},
                                                   {1250 * s, 2400 * s, 1500 * s, 1000 * s, 8}};
  HBUF32 page = scantest::PageBuffer(scantest::MakePage(w, h, 232, 8, photos), w, h);
  const double pageMb = double(w) * h * 3 / (1 << 20);

  const long baseKb = StatusKb("VmRSS:");
  ResetPeak();
  const auto t0 = Clock::now();
  scan::DETECTPARAMS params{24, 1, 48, 0, 0, 0};
  std::vector<scan::PHOTOQUAD> regions(scan::kMaxPhotoRegions);
  int count = 0;
  BYTE background[3] = {};
  const bool found = scan::DetectPhotoRegions(page, &params, regions.data(), &count, background);
  const auto t1 = Clock::now();
  const BYTE fill[4] = {background[0], background[1], background[2], 0};
  for (int i = 0; found && i < count; ++i) {
    HBUF32 photo = nullptr;
    if (scan::ExtractRegionImage(page, fill, &regions[i], &photo)) buf32Free(photo);
  }
  const auto t2 = Clock::now();
  const long peakKb = StatusKb("VmHWM:");
  const double extraMb = (peakKb - baseKb) / 1024.0;

  // The median alone, on a copy of the page's pixels.
  scan::detect::Plane plane;
  plane.width = w, plane.height = h, plane.channels = 3;
  plane.pixels.resize(size_t(w) * h * 3);
  buf32GetMem(page, 0, 0, w, h, plane.pixels.data());
  const auto m0 = Clock::now();
  scan::detect::MedianFilter3(plane);
  const double medianMs = Ms(m0, Clock::now());

  std::printf("A4 at %d dpi (%d x %d, page %.1f MB): %d photos\n", dpi, w, h, pageMb, found ? count : 0);
  std::printf("  median filter      %8.1f ms\n", medianMs);
  std::printf("  detection (all)    %8.1f ms\n", Ms(t0, t1));
  std::printf("  extraction         %8.1f ms\n", Ms(t1, t2));
  std::printf("  slicing total      %8.1f ms   target at 300 dpi: under 1000 ms\n", Ms(t0, t2));
  std::printf("  peak memory        %8.1f MB   %.2f x the page (target: under 4)\n", extraMb, extraMb / pageMb);
  buf32Free(page);
}

}  // namespace

int main() {
  // Each page in a process of its own, so the peak belongs to that page.
  for (int dpi : {300, 600}) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      Run(dpi);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
