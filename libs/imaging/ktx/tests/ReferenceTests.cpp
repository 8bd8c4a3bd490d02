// The engine beside libvips on a photo-like picture: the reference outputs
// are made at test time by the vips command (libvips-tools) from the same
// raw pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KtxTest.h"
#include "platform/Process.h"

using namespace ktxtest;

namespace {

// Both sides are even, so halving gives exactly 120 x 80. They also differ, so a quarter turn that
// mixes up width and height cannot match.
constexpr int kW = 240, kH = 160;

// Smooth shading, hard edges and fine texture, as photographs have.
std::vector<BYTE> Photo() {
  std::vector<BYTE> v;
  // The seed is fixed because ThroughVips and Engine each build the picture anew; a varying seed
  // would compare two different pictures.
  uint32_t seed = 1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      const double shade = 110 + 60 * std::sin(x * 0.045) * std::cos(y * 0.06);
      const bool disc = (x - 150) * (x - 150) + (y - 70) * (y - 70) < 40 * 40;
      const double texture = ((seed >> 16) % 17) - 8;
      const double r = disc ? 220 : shade + texture;
      const double g = disc ? 60 + y * 0.5 : shade * 0.8 + x * 0.2;
      const double b = disc ? 40 : 255 - shade + texture;
      for (double c : {r, g, b}) v.push_back(static_cast<BYTE>(std::clamp(c, 0.0, 255.0)));
    }
  return v;
}

bool Vips(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"vips"};
  argv.insert(argv.end(), args.begin(), args.end());
  HANDLE p = platform::SpawnProcess(argv);
  if (!p) return false;
  WaitForSingleObject(p, 60000);
  // Starts as a failure, so the result is false when the exit code cannot be read. If the wait
  // runs out, the code is STILL_ACTIVE (259), which is false too.
  DWORD code = 1;
  GetExitCodeProcess(p, &code);
  CloseHandle(p);
  return code == 0;
}

std::string Temp(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The picture through one vips operation; empty when vips is not there.
std::vector<BYTE> ThroughVips(const std::vector<std::string>& operation, int outW, int outH) {
  const std::string raw = Temp("in.raw"), in = Temp("in.v"), out = Temp("out.v"), back = Temp("out.raw");
  const auto pixels = Photo();
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // vips opens the file.
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()),
                                              static_cast<std::streamsize>(pixels.size()));
  if (!Vips({"rawload", raw, in, std::to_string(kW), std::to_string(kH), "3"})) return {};
  // The operation's name goes before the two files and its arguments after: {"shrink", "2", "2"}
  // becomes vips shrink in.v out.v 2 2.
  std::vector<std::string> args = {operation[0], in, out};
  args.insert(args.end(), operation.begin() + 1, operation.end());
  if (!Vips(args) || !Vips({"rawsave", out, back})) return {};
  std::vector<BYTE> result(size_t(outW) * size_t(outH) * 3);
  std::ifstream(back, std::ios::binary).read(reinterpret_cast<char*>(result.data()),
                                             static_cast<std::streamsize>(result.size()));
  return result;
}

// Mean squared error in decibels; b must hold at least as many bytes as a. A mean of 1 gives about
// 48.1 dB, and equal pictures give 99 instead of a division by zero.
double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  double e = 0;
  for (size_t i = 0; i < a.size(); ++i) e += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  e /= static_cast<double>(a.size());
  return e == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / e);
}

std::vector<BYTE> Engine(int type, void* param, int size, int quality) {
  Buf src(24, kW, kH, Photo());
  Request r(src.h, quality, *static_cast<ResizeParam*>(param));
  // Request took sizeof(ResizeParam) from the cast above; the true size replaces it, since
  // QuarterTurnsAreExact passes a RotateParam.
  r.ctx.cbParam = size;
  r.ctx.pParam = param;
  EXPECT_EQ(r.Run(type), KTX_OK);
  Buf dest(r.ctx.hDest);
  return dest.Pixels();
}

}  // namespace

TEST(KtxBesideVips, AreaReductionMatchesBoxShrink) {
  const auto ref = ThroughVips({"shrink", "2", "2"}, kW / 2, kH / 2);
  if (ref.empty()) GTEST_SKIP() << "vips is not installed";
  ResizeParam p{1, kW / 2, kH / 2, 0, 0};
  const double area = Psnr(Engine(KTX_RESIZE, &p, sizeof(p), 2), ref);
  const double supersampled = Psnr(Engine(KTX_RESIZE, &p, sizeof(p), 258), ref);
  RecordProperty("psnr_area", std::to_string(area));
  RecordProperty("psnr_supersample", std::to_string(supersampled));
  // 45 dB allows a root mean square difference of about 1.4 levels. Supersampling, which rounds
  // means down, has the looser bound of 40 dB, about 2.6 levels.
  EXPECT_GT(area, 45.0);
  EXPECT_GT(supersampled, 40.0);
}

TEST(KtxBesideVips, CubicEnlargement) {
  // An affine transform with pixel centres aligned as the engine aligns
  // them (vips resize itself places them a quarter pixel apart).
  const std::string area = "0 0 " + std::to_string(kW * 2) + " " + std::to_string(kH * 2);
  // Output column X reads source (X - 0.5) / 2, so columns 0 and 1 fall at -0.25 and 0.25 around
  // source pixel 0; --extend copy supplies the edge pixel for positions outside.
  const auto ref = ThroughVips({"affine", "2 0 0 2", "--interpolate", "bicubic", "--odx", "0.5", "--ody",
                                "0.5", "--oarea", area, "--extend", "copy"},
                               kW * 2, kH * 2);
  if (ref.empty()) GTEST_SKIP() << "vips is not installed";
  ResizeParam p{1, kW * 2, kH * 2, 0, 0};
  const double cubic = Psnr(Engine(KTX_RESIZE, &p, sizeof(p), 4), ref);
  RecordProperty("psnr_cubic", std::to_string(cubic));
  EXPECT_GT(cubic, 30.0);
}

TEST(KtxBesideVips, QuarterTurnsAreExact) {
  const auto ref = ThroughVips({"rot", "d90"}, kH, kW);
  if (ref.empty()) GTEST_SKIP() << "vips is not installed";
  RotateParam p{90, {}};
  // A quarter turn only moves pixels, so the bytes must be equal, with no PSNR margin.
  EXPECT_EQ(Engine(KTX_ROTATE, &p, sizeof(p), 1), ref);
}
