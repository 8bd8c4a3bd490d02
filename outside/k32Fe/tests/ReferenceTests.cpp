// Effects beside ImageMagick's matching operations on the same picture: the
// reference is made by the installed `convert` while the test runs, and our
// result must come within a PSNR bound fixed for each effect (the effects
// are ours, not copies of its algorithms, so the bounds say "the same
// effect", not "the same bytes").

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "k32Base/k32Base.h"
#include "k32Fe/k32Fe.h"
#include "testing/TestEnvironment.h"

extern char** environ;

namespace {

constexpr int kW = 160, kH = 120;

bool RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WritePnm(const std::string& path, const std::vector<uint8_t>& px, int channels) {
  std::ofstream out(path, std::ios::binary);
  out << (channels == 3 ? "P6" : "P5") << "\n" << kW << " " << kH << "\n255\n";
  out.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
}

std::vector<uint8_t> ReadPnm(const std::string& path, int channels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (w != kW || h != kH || max != 255) return {};
  std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(channels));
  in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
  return in ? px : std::vector<uint8_t>{};
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Reference {
  const char* what;
  int index;
  std::vector<int32_t> options;
  std::vector<std::string> operation;  // convert's arguments
  double minPsnr;
  double maxPsnrOfSource;  // the effect must change the picture this much
};

TEST(k32FeReference, EffectsComeCloseToImageMagick) {
  if (!RunProgram({"convert", "-version"})) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // Measured: 62 dB for the blurs and remaps (47 and 40 dB for the large
  // blurs made of box blurs), 45..55 dB for the sharpening, 45 dB for
  // despeckle (another algorithm to the same end), equal bytes for mosaic,
  // average and the custom filter. ImageMagick's own -emboss is left out: it
  // is no relief around mid-grey (flat 50 % grey comes out at 74 %, edges
  // clip to black and white), so no bound would say anything.
  const Reference cases[] = {
      {"gaussian blur 2", 11, {3999, 20, 0, 0}, {"-gaussian-blur", "0x2"}, 55, 40},
      {"gaussian blur 6.5", 11, {3999, 65, 0, 0}, {"-gaussian-blur", "0x6.5"}, 55, 40},
      {"gaussian blur 12", 11, {3999, 120, 0, 0}, {"-gaussian-blur", "0x12"}, 44, 40},
      {"gaussian blur 40", 11, {3999, 400, 0, 0}, {"-gaussian-blur", "0x40"}, 38, 40},
      {"unsharp mask", 33, {2999, 15, 150, 0}, {"-unsharp", "0x1.5+1.5+0"}, 45, 40},
      {"unsharp mask with threshold", 33, {2999, 30, 80, 20}, {"-unsharp", "0x3+0.8+0.0784"}, 40, 40},
      {"motion blur", 13, {12, 0, 1, 0}, {"-motion-blur", "0x4+0"}, 50, 40},
      {"whirlpool", 25, {120, 1}, {"-swirl", "120"}, 55, 40},
      {"pinch", 14, {50, 0}, {"-implode", "0.5"}, 55, 40},
      {"punch", 15, {40, 0}, {"-implode", "-0.4"}, 55, 40},
      {"despeckle", 5, {0}, {"-despeckle"}, 40, 50},
      {"mosaic 8", 12, {8, 8, 1}, {"-scale", "20x15", "-scale", "160x120"}, 55, 40},
      {"average 3", 1, {3}, {"-statistic", "Mean", "3x3"}, 55, 40},
      {"custom filter", 4, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 5, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0},
       {"-convolve", "0,-1,0,-1,5,-1,0,-1,0"}, 50, 40},
      {"monochrome", 35, {0}, {"-grayscale", "Rec601Luma"}, 45, 30},
  };
  const auto dir = vmbtest::MakeScratchDir("reference").string();
  for (const int channels : {3, 1}) {
    const auto pixels = fetest::Pattern(kW, kH, channels);
    const std::string in = dir + (channels == 3 ? "/in.ppm" : "/in.pgm");
    WritePnm(in, pixels, channels);
    HBUF32 source = fetest::Buffer(pixels, kW, kH, channels);
    for (const Reference& c : cases) {
      if (c.index == K32FE_MONOCHROME && channels == 1) continue;  // grey stays grey
      const std::string out = dir + (channels == 3 ? "/out.ppm" : "/out.pgm");
      std::vector<std::string> args{"convert", "-limit", "thread", "1", in};
      args.insert(args.end(), c.operation.begin(), c.operation.end());
      args.push_back(out);
      ASSERT_TRUE(RunProgram(args)) << c.what;
      const auto reference = ReadPnm(out, channels);
      ASSERT_EQ(reference.size(), pixels.size()) << c.what;
      void* result = nullptr;
      std::vector<int32_t> options = c.options;
      ASSERT_EQ(k32FeAction(c.index, 0, options.data(), channels == 3 ? IMGTYPE_RGB24 : IMGTYPE_GREY8, source,
                            nullptr, &result, nullptr),
                1)
          << c.what;
      const auto ours = fetest::Pixels(result);
      buf32Free(static_cast<HBUF32>(result));
      const double psnr = Psnr(ours, reference);
      EXPECT_GE(psnr, c.minPsnr) << c.what << " (" << channels << " channels)";
      EXPECT_LE(Psnr(ours, pixels), c.maxPsnrOfSource) << c.what << " left the picture as it was";
      std::printf("%-28s %d ch: PSNR %.1f dB against ImageMagick, %.1f dB against the source\n", c.what,
                  channels, psnr, Psnr(ours, pixels));
    }
    buf32Free(source);
  }
}

}  // namespace
