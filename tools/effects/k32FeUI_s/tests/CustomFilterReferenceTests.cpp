// A custom filter saved to a file, read back and applied by the engine
// matches ImageMagick's convolution with the same kernel (the reference is
// made by the installed `convert` while the test runs).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/CustomFilterModel.h"
#include "k32FeUI_s/FilterFiles.h"
#include "testing/TestEnvironment.h"

extern char** environ;

namespace {

using namespace k32feui;

constexpr int kW = 160, kH = 120;

bool RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A photo-like pattern: gradients, a checker of soft edges and some fine detail.
std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool cell = (x / 20 + y / 15) % 2 != 0;
      px.push_back(uint8_t(cell ? 40 + x : 200 - y));
      px.push_back(uint8_t(int(127 + 100 * std::sin(x * 0.3) * std::cos(y * 0.2))));
      px.push_back(uint8_t((x * y) % 256));
    }
  return px;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(CustomFilterReference, SavedFilterMatchesImageMagickConvolve) {
  if (!RunProgram({"convert", "-version"})) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const auto dir = vmbtest::MakeScratchDir("cfl-reference");
  const std::vector<uint8_t> pixels = Pattern();
  {
    std::ofstream out(dir / "in.ppm", std::ios::binary);
    out << "P6\n" << kW << " " << kH << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  HBUF32 source = nullptr;
  ASSERT_TRUE(buf32Alloc(&source, 24, kW, kH, 0, nullptr));
  ASSERT_TRUE(buf32MergeMem(source, 0, 0, pixels.data(), kW, kH));
  // The samples without offset or inversion: averages, a blur, sharpening
  // and a kernel with no symmetry at all.
  for (int sample : {0, 1, 2, 3, 10}) {
    const CustomFilterOptions& kernel = CustomFilterSample(sample);
    const auto file = dir / "saved.cfl";
    ASSERT_TRUE(WriteCustomFilterFile(file, kernel));
    CustomFilterOptions read{};
    ASSERT_TRUE(ReadCustomFilterFile(file, read));
    // The filter's grid weights the neighbour at the same place (cell 0 is
    // up and left), while a convolution turns its kernel half round: the
    // kernel handed to convert is the grid read backwards.
    std::string values = "5x5:";
    for (int i = 0; i < K32FE_KERNEL_CELLS; ++i) {
      char v[32];
      std::snprintf(v, sizeof v, "%s%.10g", i ? "," : "",
                    double(read.nKernel[K32FE_KERNEL_CELLS - 1 - i]) / read.nDivisor);
      values += v;
    }
    const std::string out = (dir / "out.ppm").string();
    ASSERT_TRUE(RunProgram({"convert", "-limit", "thread", "1", (dir / "in.ppm").string(), "-morphology", "Convolve",
                            values, out}))
        << CustomFilterSampleName(sample);
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(w, kW);
    std::vector<uint8_t> reference(pixels.size());
    in.read(reinterpret_cast<char*>(reference.data()), std::streamsize(reference.size()));
    void* result = nullptr;
    ASSERT_EQ(k32FeAction(K32FE_CUSTOM_FILTER, 0, &read, IMGTYPE_RGB24, source, nullptr, &result, nullptr), 1);
    std::vector<uint8_t> ours(pixels.size());
    buf32GetMem(static_cast<HBUF32>(result), 0, 0, kW, kH, ours.data());
    buf32Free(static_cast<HBUF32>(result));
    const double psnr = Psnr(ours, reference);
    EXPECT_GE(psnr, 45.0) << CustomFilterSampleName(sample);
    std::printf("%-28s PSNR %.1f dB against ImageMagick\n", CustomFilterSampleName(sample), psnr);
  }
  buf32Free(source);
}

}  // namespace
