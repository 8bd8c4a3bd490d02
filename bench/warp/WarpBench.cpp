// The lens correction engine on one picture of 1, 12 and 24 megapixels with
// three corrections (lens, trapezoid, both), beside ImageMagick's convert
// with -distort (Barrel for the lens, Perspective for the trapezoid, both
// in a row) on the same picture, limited to one thread. Rounds alternate
// which side goes first, on the same cores, so that a busy machine slows
// both alike; each side's time is min / median / max over the rounds, and
// the ratio is the rounds' ratios of our time over ImageMagick's (min /
// median / max).
//
// Ours runs in this process from the picture in memory to the result in
// memory; its peak memory is the growth of this process's peak resident
// size over what it held before the job (the source included). ImageMagick
// runs as a program from a raw PPM file to another; its time includes
// reading and writing them (a plain copy through it is timed as well), and
// its peak is its whole resident size.
//
// Targets: our time at most ImageMagick's, our peak at most 70 bytes a pixel.

#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "warp/WarpDriver.h"

namespace {

using Clock = std::chrono::steady_clock;
using vmbbench::StatusKb;

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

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

struct Correction {
  const char* name;
  double lens, side, topBottom;
  bool barrel, perspective;  // what convert is asked to do
};

struct Result {
  double seconds = 1e300;
  double bytesPerPixel = 0;
  bool ok = false;
};

Result Ours(HBUF32 source, int w, int h, const Correction& c) {
  tagSPHERICALPARAM sp{};
  sp.nSize = sizeof sp;
  sp.dCenterX = sp.dCenterY = 50;
  sp.dAmountX = sp.dAmountY = c.lens;
  tagTRAPEZOIDPARAM tp{};
  tp.nSize = sizeof tp;
  tp.dRefX = tp.dRefY = 50;
  tp.dSide = c.side;
  tp.dTopBottom = c.topBottom;
  tp.crBackground = 0xFFFFFF;
  tp.bRescale = 1;
  HBUF32 dest = nullptr;
  tagWARPJOB job{source, &dest, &sp, &tp, IMGTYPE_RGB24, nullptr, nullptr, nullptr};
  const long baseKb = StatusKb("VmRSS:");
  ResetPeak();
  const auto t0 = Clock::now();
  int code;
  {
    CWarpContext context;
    code = WarpDriver(context, &job);
  }
  Result r;
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.bytesPerPixel = (StatusKb("VmHWM:") - baseKb) * 1024.0 / (double(w) * h);
  r.ok = code == WARP_OK;
  if (dest) buf32Free(dest);
  return r;
}

// Runs convert with one thread; answers its time and peak resident size.
Result Magick(const std::vector<std::string>& args, double pixels) {
  std::vector<std::string> argv = {"convert", "-limit", "thread", "1"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  Result r;
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return r;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.bytesPerPixel = usage.ru_maxrss * 1024.0 / pixels;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// A side's rounds: their times, the largest peak, and whether all ran.
struct Rounds {
  std::vector<double> seconds;
  double bytesPerPixel = 0;
  bool ok = true;
  void Keep(const Result& r) {
    ok = ok && r.ok;
    seconds.push_back(r.seconds);
    bytesPerPixel = std::max(bytesPerPixel, r.bytesPerPixel);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path folder = vmbbench::MakeScratchFolder("warp-bench");
  if (folder.empty()) return 1;
  const std::string in = (folder / "in.ppm").string(), out = (folder / "out.ppm").string();
  // ImageMagick's Barrel takes a, b, c, d of r_src = r (a r^3 + b r^2 + c r + d), r
  // in units of half the shorter side; these move the corners by about the
  // lens amount's 8 percent.
  const std::vector<Correction> corrections = {
      {"lens 8 %", 8, 0, 0, true, false},
      {"trapezoid 8 %", 0, 8, 0, false, true},
      {"both", 8, 8, 0, true, true},
  };
  struct Size {
    const char* name;
    int w, h;
  };
  const Size sizes[] = {{"1 MP", 1200, 800}, {"12 MP", 4200, 2800}, {"24 MP", 6000, 4000}};

  std::printf("on cores %s; %s; %d rounds; times in s (min / median / max)\n", vmbbench::CoresUsed().c_str(),
              vmbbench::LoadNote().c_str(), rounds);
  std::printf("%-6s %-13s %-22s %-22s %7s  %6s %6s  %s\n", "size", "correction", "ours", "magick", "copy",
              "ours", "magick", "ours time / magick time");
  std::printf("%-6s %-13s %-22s %-22s %7s  %13s\n", "", "", "", "", "median", "bytes a pixel");
  for (const Size& s : sizes) {
    const std::vector<uint8_t> pixels = Photo(s.w, s.h);
    {
      std::ofstream f(in, std::ios::binary);
      f << "P6\n" << s.w << " " << s.h << "\n255\n";
      f.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    }
    HBUF32 source = nullptr;
    buf32Alloc(&source, 24, s.w, s.h, 0, nullptr);
    buf32MergeMem(source, 0, 0, pixels.data(), s.w, s.h);
    const double pixelCount = double(s.w) * s.h;
    // The perspective's corners: the right edge narrowed by 8 % of the height.
    const int dy = int(s.h * 0.04);
    const std::string persp = "0,0 0,0  " + std::to_string(s.w - 1) + ",0 " +
                              std::to_string(s.w - 1) + "," + std::to_string(dy) + "  " +
                              std::to_string(s.w - 1) + "," + std::to_string(s.h - 1) + " " +
                              std::to_string(s.w - 1) + "," + std::to_string(s.h - 1 - dy) +
                              "  0," + std::to_string(s.h - 1) + " 0," + std::to_string(s.h - 1);
    Rounds copy;
    for (int r = 0; r < rounds; ++r) copy.Keep(Magick({in, out}, pixelCount));
    for (const Correction& c : corrections) {
      std::vector<std::string> args = {in};
      if (c.barrel) args.insert(args.end(), {"-distort", "Barrel", "0.0 0.0 -0.08 1.08"});
      if (c.perspective) args.insert(args.end(), {"-distort", "Perspective", persp});
      args.push_back(out);
      Rounds ours, theirs;
      for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
          ours.Keep(Ours(source, s.w, s.h, c));
          theirs.Keep(Magick(args, pixelCount));
        } else {
          theirs.Keep(Magick(args, pixelCount));
          ours.Keep(Ours(source, s.w, s.h, c));
        }
      }
      std::vector<double> ratios;
      for (int r = 0; r < rounds; ++r) ratios.push_back(ours.seconds[size_t(r)] / theirs.seconds[size_t(r)]);
      std::printf("%-6s %-13s %-22s %-22s %7.3f  %6.1f %6.1f  %s%s\n", s.name, c.name,
                  vmbbench::Spread(ours.seconds, 1, 3).c_str(), vmbbench::Spread(theirs.seconds, 1, 3).c_str(),
                  vmbbench::Median(copy.seconds), ours.bytesPerPixel, theirs.bytesPerPixel,
                  vmbbench::Spread(ratios, 1, 2).c_str(), ours.ok && theirs.ok && copy.ok ? "" : "  (FAILED)");
      std::fflush(stdout);
    }
    buf32Free(source);
  }
  std::printf("\ntargets: ours/magick time <= 1, ours <= 70 bytes a pixel\n");
  std::filesystem::remove_all(folder);
  return 0;
}
