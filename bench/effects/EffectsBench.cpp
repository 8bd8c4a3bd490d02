// The effect engine's 36 effects on one photo-like picture, each beside
// ImageMagick's convert doing the matching operation (where it has one) on
// the same picture with one thread; both sides run single-threaded. Rounds
// alternate between the two so that a busy machine slows both alike; the
// medians count.
//
// Both sides are timed in processor time, not real time: ours runs in this
// process from the picture in memory to a result buffer (its own processor
// time); convert runs as a program from a raw PPM file to another (the
// processor time of the child). A plain copy through convert is run in the
// same round and its processor time taken off the operation's, which leaves
// the operation's own work; processor time does not count the waits that
// made real-time differences of separate processes mostly noise. The
// figures are medians over the rounds. Depth: ours works on 8-bit samples;
// the installed ImageMagick is a Q16 build (16-bit samples inside whatever
// the file's depth), the nearest it offers, and writes 8-bit files here.
//
// convert's -emboss is timed beside Emboss although it draws another relief
// (it keeps flat areas bright and clips edges); the other matches give the
// same picture within the reference test's bounds.
//
// Usage: effects_bench [megapixels (1)] [rounds (7)]. The target is a ratio
// of at most 1.5 at 12 megapixels for every effect that has a match.

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "k32Fe/k32Fe.h"

namespace {

std::vector<uint8_t> Photo(int w, int h) {
  std::vector<uint8_t> v(size_t(w) * size_t(h) * 3);
  uint32_t seed = 7;
  size_t i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int shade = 110 + int(60 * std::sin(x * 0.01) * std::cos(y * 0.013));
      const int t = int((seed >> 16) % 17) - 8;
      v[i++] = uint8_t(std::clamp(shade + t, 0, 255));
      v[i++] = uint8_t(std::clamp(shade * 4 / 5 + x / 60, 0, 255));
      v[i++] = uint8_t(std::clamp(255 - shade + t, 0, 255));
    }
  return v;
}

struct Match {
  int index;
  std::vector<int32_t> options;       // empty: the engine's defaults
  std::vector<std::string> operation;  // convert's; empty: no match
};

const char* kNames[K32FE_EFFECT_COUNT] = {
    "Add Noise", "Average", "Blur", "Cool", "Custom Filter", "Despeckle", "Emphasize Edge", "Emboss",
    "Facet", "Fat", "Find Edge", "Gaussian Blur", "Mosaic", "Motion Blur", "Pinch", "Punch", "Puzzle",
    "Ripple", "Sharpen", "Sphere", "Thin", "Tile", "Custom Mapper", "Warping", "Watercolor", "Whirlpool",
    "Blast", "Stagger", "Windy", "Warm", "NTSC", "Remove Moire", "PAL", "Unsharp", "TwoColor", "MonoChrome"};

}  // namespace

int main(int argc, char** argv) {
  const double megapixels = argc > 1 ? std::max(0.01, std::atof(argv[1])) : 1.0;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  cv::setNumThreads(1);
  const int w = int(std::lround(std::sqrt(megapixels * 1e6 * 1.5))), h = int(std::lround(w / 1.5));
  const std::filesystem::path folder = vmbbench::MakeScratchFolder("effects-bench");
  if (folder.empty()) return 1;
  const std::string in = (folder / "in.ppm").string(), out = (folder / "out.ppm").string();
  const std::vector<uint8_t> pixels = Photo(w, h);
  {
    std::ofstream f(in, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  HBUF32 source = nullptr;
  buf32Alloc(&source, 24, w, h, BUF32_KIND_PLAIN, nullptr);
  buf32MergeMem(source, 0, 0, pixels.data(), w, h);

  std::vector<WarpPoint> home, current;
  WarpMesh mesh{};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) home.push_back({float(i * (w - 1) / 4.0), float(j * (h - 1) / 4.0)});
  current = home;
  current[12].x += float(w) / 20;
  mesh.nWidth = w;
  mesh.nHeight = h;
  mesh.nColumns = mesh.nRows = 5;
  mesh.pHome = home.data();
  mesh.pCurrent = current.data();

  std::vector<Match> matches;
  for (int i = 0; i < K32FE_EFFECT_COUNT; ++i) matches.push_back({i, {}, {}});
  matches[K32FE_DESPECKLE].operation = {"-despeckle"};
  matches[K32FE_GAUSSIAN_BLUR] = {K32FE_GAUSSIAN_BLUR, {3999, 20, 0, 0}, {"-gaussian-blur", "0x2"}};
  matches[K32FE_MOTION_BLUR] = {K32FE_MOTION_BLUR, {12, 0, 1, 0}, {"-motion-blur", "0x4+0"}};
  matches[K32FE_PINCH] = {K32FE_PINCH, {50, 0}, {"-implode", "0.5"}};
  matches[K32FE_PUNCH] = {K32FE_PUNCH, {40, 0}, {"-implode", "-0.4"}};
  matches[K32FE_WHIRLPOOL] = {K32FE_WHIRLPOOL, {120, 1}, {"-swirl", "120"}};
  matches[K32FE_UNSHARP] = {K32FE_UNSHARP, {2999, 15, 150, 0}, {"-unsharp", "0x1.5+1.5+0"}};
  matches[K32FE_EMBOSS].operation = {"-emboss", "1"};
  matches[K32FE_MONOCHROME].operation = {"-grayscale", "Rec601Luma"};
  matches[K32FE_AVERAGE] = {K32FE_AVERAGE, {3}, {"-statistic", "Mean", "3x3"}};
  matches[K32FE_CUSTOM_FILTER].operation = {"-convolve", "0,-1,0,-1,5,-1,0,-1,0"};
  matches[K32FE_MOSAIC] = {K32FE_MOSAIC, {8, 8, 1},
                           {"-scale", std::to_string((w + 7) / 8) + "x" + std::to_string((h + 7) / 8), "-scale",
                            std::to_string(w) + "x" + std::to_string(h) + "!"}};

  auto magick = [&](const std::vector<std::string>& op) {
    std::vector<std::string> args = {"convert", "-limit", "thread", "1", in};
    args.insert(args.end(), op.begin(), op.end());
    args.push_back("-depth");
    args.push_back("8");
    args.push_back(out);
    return [args] { vmbbench::RunProgram(args); };
  };
  const auto copy = magick({});
  std::vector<double> copyCpu;
  for (int r = 0; r < rounds; ++r) copyCpu.push_back(vmbbench::TimeWithProcessor(copy, true).cpu);

  std::printf("%dx%d (%.1f MP), %d rounds, one core each side; processor seconds (medians); convert's plain copy "
              "%.3f s\n",
              w, h, w * double(h) / 1e6, rounds, vmbbench::Median(copyCpu));
  std::printf("%-16s %10s %12s %12s   %s\n", "effect", "ours cpu s", "convert cpu s", "its op cpu s",
              "cpu ours / cpu op");
  for (const Match& m : matches) {
    std::vector<int32_t> options = m.options;
    void* block = m.index == K32FE_WARPING ? static_cast<void*>(&mesh) : (options.empty() ? nullptr : options.data());
    bool ok = true;
    auto ours = [&] {
      void* result = nullptr;
      ok = k32FeAction(m.index, 0, block, IMGTYPE_RGB24, source, nullptr, &result, nullptr) && ok;
      if (result) buf32Free(static_cast<HBUF32>(result));
    };
    if (m.operation.empty()) {
      std::vector<double> t;
      for (int r = 0; r < rounds; ++r) t.push_back(vmbbench::TimeWithProcessor(ours, false).cpu);
      std::printf("%-16s %10.3f %12s %12s   %s\n", kNames[m.index], vmbbench::Median(t), "-", "-", ok ? "" : "failed");
    } else {
      // Each round: ours, convert's operation and its plain copy, the order
      // turning by one a round.
      const auto op = magick(m.operation);
      std::vector<double> oursCpu, opCpu, netCpu;
      for (int r = 0; r < rounds; ++r) {
        double o = 0, withOp = 0, plain = 0;
        for (int j = 0; j < 3; ++j) switch ((j + r) % 3) {
            case 0: o = vmbbench::TimeWithProcessor(ours, false).cpu; break;
            case 1: withOp = vmbbench::TimeWithProcessor(op, true).cpu; break;
            default: plain = vmbbench::TimeWithProcessor(copy, true).cpu; break;
          }
        oursCpu.push_back(o);
        opCpu.push_back(withOp);
        netCpu.push_back(withOp - plain);
      }
      const double net = vmbbench::Median(netCpu);
      std::printf("%-16s %10.3f %12.3f %12.3f   ", kNames[m.index], vmbbench::Median(oursCpu), vmbbench::Median(opCpu),
                  net);
      if (net > 0.005)
        std::printf("%.2f%s\n", vmbbench::Median(oursCpu) / net, ok ? "" : " failed");
      else
        std::printf("- (the operation's own time is within the copy's noise)%s\n", ok ? "" : " failed");
    }
    std::fflush(stdout);
  }
  std::printf("\ntarget: cpu ours / cpu op <= 1.5 where convert has a matching operation\n");
  buf32Free(source);
  std::filesystem::remove_all(folder);
  return 0;
}
