// viewer_step [COUNT]: writes COUNT (default 200) 12-megapixel JPEGs and
// pages through them forward as the viewer does. Each step is timed until
// the picture is ready to hand to the screen: without read-ahead the file
// is decoded then; with it the neighbours were read while the previous
// picture was looked at, and the step takes the held picture and copies it
// as the embedded viewer does. Prints the median, mean and slowest step of
// both, and whether a read-ahead step stays under 50 ms.

#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "viewer/VCacheMgr.h"
#include "viewer/ViewerFileList.h"
#include "viewer/ViewerRules.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kTargetMs = 50;

std::vector<uint8_t> Photo(int seedShift) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t seed = 12345u + static_cast<uint32_t>(seedShift);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>((seed >> 24) & 7) - 4;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp((x + seedShift * 37) % kWidth * 255 / kWidth + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(128 + noise + (seedShift * 11) % 100, 0, 255));
    }
  return rgb;
}

bool WriteJpeg(const fs::path& path, const std::vector<uint8_t>& rgb) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = tjCompress2(tj, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) == 0;
  if (ok) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(size));
  tjFree(out);
  tjDestroy(tj);
  return ok;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> steps) {
  std::sort(steps.begin(), steps.end());
  const double mean = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
  std::printf("%-22s median %8.1f ms  mean %8.1f ms  slowest %8.1f ms  (%zu steps)\n", what, steps[steps.size() / 2],
              mean, steps.back(), steps.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 200;
  const fs::path dir = fs::temp_directory_path() / ("viewer_step_" + std::to_string(getpid()));
  fs::create_directories(dir);
  CViewerFileList list;
  std::printf("writing %d pictures of %dx%d...\n", count, kWidth, kHeight);
  // A few distinct pictures written again under every name keep the setup short.
  std::vector<std::vector<uint8_t>> photos;
  for (int i = 0; i < 4; ++i) photos.push_back(Photo(i));
  for (int i = 0; i < count; ++i) {
    const fs::path path = dir / ("p" + std::to_string(1000 + i) + ".jpg");
    if (!WriteJpeg(path, photos[static_cast<size_t>(i % 4)])) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    list.Append(path.string());
  }
  photos.clear();

  // Without read-ahead: every step decodes its picture.
  std::vector<double> plain;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    HBUF32 picture = CVCacheMgr::LoadPicture(list.At(i), [] { return 1; });
    plain.push_back(Ms(Clock::now() - start));
    if (!picture) {
      std::fprintf(stderr, "cannot read %s\n", list.At(i).c_str());
      return 1;
    }
    buf32Free(picture);
  }

  // With read-ahead: the neighbours are read while the shown picture is
  // looked at; the step itself takes the held picture and copies it.
  std::vector<double> ahead;
  CVCacheMgr cache(3);
  int misses = 0;
  for (int i = 0; i < count; ++i) {
    list.SetCurrentIndex(i);
    const auto start = Clock::now();
    HBUF32 shown = nullptr;
    if (auto held = cache.Lookup(list.At(i))) {
      buf32DupBuf(held->Picture(), &shown);
    } else {
      ++misses;
      shown = CVCacheMgr::LoadPicture(list.At(i), [] { return 1; });
    }
    const double ms = Ms(Clock::now() - start);
    if (i > 0) ahead.push_back(ms);  // the first picture has nothing read ahead
    if (shown) buf32Free(shown);
    cache.SetWanted(viewer::PrefetchWanted(list, viewer::kForward), nullptr, true);
    cache.WaitIdle();
  }
  cache.Stop(true);
  fs::remove_all(dir);

  Report("without read-ahead", plain);
  Report("with read-ahead", ahead);
  std::sort(ahead.begin(), ahead.end());
  const double median = ahead[ahead.size() / 2];
  std::printf("steps not read ahead: %d; read-ahead step %s %.0f ms (median %.1f ms)\n", misses - 1,
              median < kTargetMs ? "under" : "OVER", kTargetMs, median);
  return median < kTargetMs ? 0 : 2;
}
