// The noise reduction: the Wiener filter against scipy's, the number of
// passes and the kernels each setting picks, cancelling, small pictures and
// the final sharpening (its level stretch, and band by band against the
// whole-plane route).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "k32RAWDeNoise/RAWDeNoise.h"
#include "k32RAWDeNoise/RawPlanes.h"
#include "platform/KernelObject.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using rawdn::Plane16s;

namespace {

// A smooth ramp with a bright square and deterministic noise.
Plane16s NoisyPlane(int w, int h) {
  Plane16s p;
  p.Alloc(w, h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 22) - 512;
      const int base = -20000 + x * 600 + y * 300 + ((x > 10 && x < 25 && y > 8 && y < 20) ? 9000 : 0);
      p.Row(y)[x] = static_cast<int16_t>(base + noise * 4);
    }
  return p;
}

int RunTool(const std::vector<std::string>& argv) {
  HANDLE h = platform::SpawnProcess(argv);
  if (!h) return -1;
  WaitForSingleObject(h, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return static_cast<int>(code);
}

// Pixels of four values, the fourth marked so that a test sees it kept.
std::vector<WORD> Picture(int w, int h, WORD r, WORD g, WORD b) {
  std::vector<WORD> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 0xABCD;
  return px;
}

std::vector<WORD> NoisyPicture(int w, int h) {
  std::vector<WORD> px(static_cast<size_t>(w) * h * 4);
  uint32_t seed = 99;
  for (size_t i = 0; i < px.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    px[i] = static_cast<WORD>(30000 + (seed >> 20));
  }
  return px;
}

// Ramps over the whole range in each channel, wrapping round (hard edges
// that saturate when sharpened), with noise; the fourth value marked.
std::vector<WORD> WrappingPicture(int w, int h) {
  std::vector<WORD> px(static_cast<size_t>(w) * h * 4);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      WORD* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        p[c] = static_cast<WORD>(x * 211 + y * 97 + c * 5000 + static_cast<int>(seed >> 24));
      }
      p[3] = 0xABCD;
    }
  return px;
}

// The final sharpening the long way round: a luminance plane of the whole
// picture sharpened through a bordered copy, then put back into each pixel
// with its own chroma and the levels stretched by 255/247.
std::vector<WORD> SharpenedThroughAPlane(std::vector<WORD> px, int w, int h);

std::vector<int> g_calls;
int Record(int percent) {
  g_calls.push_back(percent);
  return 1;
}
int CancelFirst(int percent) {
  g_calls.push_back(percent);
  return -1;
}

struct Sharpener : CRAWDeNoise {
  using CRAWDeNoise::Sharpen_16s;
};

std::vector<WORD> SharpenedThroughAPlane(std::vector<WORD> px, int w, int h) {
  Plane16s plane, work;
  plane.Alloc(w, h);
  work.Alloc(w + 2, h + 2);
  auto toYcc = [&](size_t i, int16_t ycc[3]) {
    const int16_t rgb[3] = {static_cast<int16_t>(px[i * 4] - 32768), static_cast<int16_t>(px[i * 4 + 1] - 32768),
                            static_cast<int16_t>(px[i * 4 + 2] - 32768)};
    rawdn::PixelToYCC(rgb, ycc);
  };
  for (size_t i = 0; i < plane.px.size(); ++i) {
    int16_t ycc[3];
    toYcc(i, ycc);
    plane.px[i] = ycc[0];
  }
  Sharpener::Sharpen_16s(plane, work, 1);
  for (size_t i = 0; i < plane.px.size(); ++i) {
    int16_t ycc[3], rgb[3];
    toYcc(i, ycc);
    ycc[0] = plane.px[i];
    rawdn::PixelToRGB(ycc, rgb);
    for (int c = 0; c < 3; ++c)
      px[i * 4 + c] = static_cast<WORD>(std::min(65535.0, std::floor((rgb[c] + 32768) * 1.03238866)));
  }
  return px;
}

}  // namespace

// A small plane, and one large enough to be filtered in bands of rows on
// several threads.
class RawWienerSizes : public ::testing::TestWithParam<std::pair<int, int>> {};
INSTANTIATE_TEST_SUITE_P(RawWiener, RawWienerSizes, ::testing::Values(std::pair{37, 29}, std::pair{700, 420}));

TEST_P(RawWienerSizes, MatchesScipyOnAPaddedPlane) {
  const auto [w, h] = GetParam();
  const Plane16s src = NoisyPlane(w, h);
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "in.bin", std::string(reinterpret_cast<const char*>(src.px.data()), src.px.size() * 2));
  for (int r : {1, 2}) {
    SCOPED_TRACE(r);
    const fs::path out = dir / ("out" + std::to_string(r) + ".bin");
    ASSERT_EQ(RunTool({VMB_PYTHON3, VMB_WIENER_REF, (dir / "in.bin").string(), out.string(), std::to_string(w),
                   std::to_string(h), std::to_string(r)}),
              0);
    const std::string bytes = vmbtest::ReadFile(out);
    ASSERT_EQ(bytes.size(), (1 + static_cast<size_t>(w) * h) * 8);
    std::vector<double> ref(1 + static_cast<size_t>(w) * h);
    std::memcpy(ref.data(), bytes.data(), bytes.size());

    Plane16s work, dst;
    work.Alloc(w + 2 * r, h + 2 * r);
    dst.Alloc(w, h);
    rawdn::CopyReplicateBorder(src, work, r);
    double noise = 0;  // estimated by the filter
    rawdn::FilterWiener(work, dst, r, noise);
    EXPECT_NEAR(noise, ref[0], ref[0] * 1e-9);
    int worst = 0;
    for (size_t i = 0; i < dst.px.size(); ++i)
      worst = std::max(worst, static_cast<int>(std::abs(dst.px[i] - std::nearbyint(ref[i + 1]))));
    EXPECT_LE(worst, 1);
  }
}

TEST(RawDeNoise, PassesAndProgressFollowTheSettings) {
  struct Case {
    int lum, colour, sharpen, start;
    std::vector<int> calls;
  };
  const Case cases[] = {
      {29, 0, 0, 65, {70}},
      {30, 0, 0, 65, {67, 70}},
      {100, 0, 0, 65, {66, 67, 68, 70}},
      {0, 19, 0, 75, {85, 95}},                       // one pass for each chroma plane
      {0, 20, 0, 75, {80, 85, 90, 95}},
      {0, 100, 0, 0, {1, 3, 5, 6, 8, 10, 11, 13, 15, 16, 18, 20}},
      {10, 10, 50, 65, {70, 80, 90, 95}},             // luminance, both chroma planes, sharpening
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lum << "/" << c.colour << "/" << c.sharpen);
    CRAWDeNoise dn;
    dn.SetLumSmooth(c.lum);
    dn.SetColorNoiseReduction(c.colour);
    dn.SetSharpenValue(c.sharpen);
    auto px = NoisyPicture(8, 6);
    g_calls.clear();
    EXPECT_NE(dn.DeNoise(px.data(), 8, 6, 8, 8 * 8, Record, c.start), 0);
    EXPECT_EQ(g_calls, c.calls);
  }
}

TEST(RawDeNoise, SmoothingLowersTheNoiseAndKeepsTheFourthValue) {
  const int w = 64, h = 48;
  auto px = NoisyPicture(w, h);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 0xABCD;
  auto variance = [&](const std::vector<WORD>& p) {
    double s = 0, q = 0;
    for (size_t i = 0; i < p.size(); i += 4) s += p[i], q += double(p[i]) * p[i];
    const double n = p.size() / 4.0;
    return q / n - (s / n) * (s / n);
  };
  const double before = variance(px);
  CRAWDeNoise dn;
  dn.SetLumSmooth(100);
  dn.SetColorNoiseReduction(100);
  ASSERT_NE(dn.DeNoise(px.data(), w, h, 8, w * 8, nullptr, 0), 0);
  EXPECT_LT(variance(px), before / 4);
  for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 0xABCD);
}

TEST(RawDeNoise, CancelAfterTheFirstPassLeavesThePicture) {
  auto px = NoisyPicture(16, 12);
  const auto before = px;
  CRAWDeNoise dn;
  dn.SetLumSmooth(100);
  g_calls.clear();
  EXPECT_EQ(dn.DeNoise(px.data(), 16, 12, 8, 16 * 8, CancelFirst, 65), 0);
  EXPECT_EQ(g_calls, std::vector<int>{66});
  EXPECT_EQ(px, before);
}

TEST(RawDeNoise, NarrowPictureSkipsEveryStageButStillConverts) {
  auto px = Picture(3, 10, 20000, 30000, 40000);
  CRAWDeNoise dn;
  dn.SetLumSmooth(100);
  dn.SetColorNoiseReduction(100);
  dn.SetSharpenValue(100);
  g_calls.clear();
  EXPECT_NE(dn.DeNoise(px.data(), 3, 10, 8, 3 * 8, Record, 0), 0);
  EXPECT_TRUE(g_calls.empty());
  for (size_t i = 0; i < px.size(); i += 4) {
    EXPECT_NEAR(px[i], 20000, 2);
    EXPECT_NEAR(px[i + 1], 30000, 2);
    EXPECT_NEAR(px[i + 2], 40000, 2);
    EXPECT_EQ(px[i + 3], 0xABCD);
  }
}

TEST(RawDeNoise, SettersKeepTheirRange) {
  CRAWDeNoise dn(DSDENOISE{16, 10, 20, 30});
  dn.SetLumSmooth(101);
  dn.SetColorNoiseReduction(-1);
  dn.SetSharpenValue(100);
  const DSDENOISE o = dn.GetOption();
  EXPECT_EQ(o.size, 16);
  EXPECT_EQ(o.lumSmooth, 10);
  EXPECT_EQ(o.colorNoise, 20);
  EXPECT_EQ(o.sharpen, 100);
}

// One bright pixel in a dark plane shows the kernel: the centre, its side
// and its corner neighbours.
TEST(RawSharpen, KernelsOfTheAmounts) {
  struct Case {
    int amount;
    int centre, side, corner;
  };
  const Case cases[] = {
      {75, 5000, -1000, 0},       // integer kernel
      {74, 4529, -882, 0},        // float kernel below 75
      {100, 6333, -1000, -333},   // integer kernel divided by 3
      {99, 6315, -1000, -329},    // float kernel between 76 and 99
      {1, 1368, -92, 0},          // the light sharpening of every development
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    Plane16s plane, work;
    plane.Alloc(5, 5);
    work.Alloc(7, 7);
    plane.Row(2)[2] = 1000;
    EXPECT_EQ(Sharpener::Sharpen_16s(plane, work, c.amount), 1);
    EXPECT_EQ(plane.Row(2)[2], c.centre);
    EXPECT_EQ(plane.Row(1)[2], c.side);
    EXPECT_EQ(plane.Row(2)[3], c.side);
    EXPECT_EQ(plane.Row(1)[1], c.corner);
    EXPECT_EQ(plane.Row(0)[0], 0);
  }
}

TEST(RawSharpen, FinalSharpeningStretchesTheLevels) {
  struct Case {
    WORD in, out;
  };
  for (const Case c : {Case{0, 0}, Case{247, 254}, Case{494, 509}, Case{30000, 30971}, Case{63479, 65534},
                       Case{63480, 65535}, Case{65535, 65535}}) {
    SCOPED_TRACE(c.in);
    auto px = Picture(6, 5, c.in, c.in, c.in);
    CRAWDeNoise dn;
    ASSERT_NE(dn.Sharpen1(px.data(), 6, 5, 8, 6 * 8), 0);
    for (size_t i = 0; i < px.size(); i += 4) {
      ASSERT_EQ(px[i], c.out);
      ASSERT_EQ(px[i + 2], c.out);
      ASSERT_EQ(px[i + 3], 0xABCD);
    }
  }
}

// The final sharpening goes band by band with a few rows of luminance at a
// time, each row first made by the caller's step when there is one (in
// place, or from another picture): the same values as the whole-plane
// route at every band's edge and the picture's, and the fourth value of
// each pixel (and a separate source) left alone.
TEST(RawSharpen, FinalSharpeningInBandsMatchesTheWholePlane) {
  const CRAWDeNoise::RowStep brighten = [](const WORD* in, WORD* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) out[i * 4 + c] = static_cast<WORD>(std::min(65535, in[i * 4 + c] * 5 / 4 + 300));
  };
  const struct Case {
    int w, h;
    bool step, inPlace;
  } cases[] = {{7, 5, false, true},      {1, 40, true, true},      {5, 1, true, false},
               {700, 420, false, true},  {700, 420, true, true},  {641, 433, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.step ? ", step" : "") +
                 (c.inPlace ? ", in place" : ", from a source"));
    const std::vector<WORD> source = WrappingPicture(c.w, c.h);
    std::vector<WORD> made = source;
    if (c.step) brighten(source.data(), made.data(), static_cast<size_t>(c.w) * c.h);
    const std::vector<WORD> expected = SharpenedThroughAPlane(made, c.w, c.h);

    std::vector<WORD> px = c.inPlace ? source : Picture(c.w, c.h, 1, 2, 3);
    CRAWDeNoise dn;
    const WORD* from = c.inPlace ? nullptr : source.data();
    ASSERT_NE(dn.Sharpen1(px.data(), c.w, c.h, 8, c.w * 8, from, c.step ? brighten : CRAWDeNoise::RowStep{}), 0);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      const WORD want = i % 4 == 3 ? 0xABCD : expected[i];
      if (px[i] != want && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at pixel " << first / 4 << " (row " << first / 4 / c.w << "), value "
                          << first % 4 << ": " << px[first] << " against " << expected[first];
    if (!c.inPlace) EXPECT_EQ(source, WrappingPicture(c.w, c.h));
  }
}

TEST(RawFlatArea, EstimatesFromFlatBlocks) {
  double lum = 0, chroma = 0;
  RECT rects[10] = {};
  std::vector<WORD> small(31 * 40 * 3, 30000);
  EXPECT_EQ(CRAWDeNoise::FindFlatArea_16u(small.data(), 31, 40, 31 * 6, lum, chroma, rects), 1);
  EXPECT_EQ(lum, 1.0);
  EXPECT_EQ(chroma, 1.0);

  // 96 x 64: blocks of 32; a noisy grey picture gives candidates whose
  // deviation is that of the noise.
  const int w = 96, h = 64;
  std::vector<WORD> px(static_cast<size_t>(w) * h * 3);
  uint32_t seed = 7;
  for (WORD& v : px) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<WORD>(30000 + (seed >> 24));  // uniform 0..255: deviation about 74
  }
  ASSERT_EQ(CRAWDeNoise::FindFlatArea_16u(px.data(), w, h, w * 6, lum, chroma, rects), 1);
  EXPECT_NEAR(lum, 74.0 / 257, 0.02);
  EXPECT_NEAR(chroma, 74.0 / 257, 0.02);
  EXPECT_EQ(rects[0].right - rects[0].left, 32);
}

// The inline rounding gives std::nearbyint's result (halves to even) and
// saturates, near the limits, at the halves and far out.
TEST(RawPlanes, SaturateRoundsAsNearbyint) {
  const struct {
    double in;
    int16_t out;
  } cases[] = {{0.5, 0},           {1.5, 2},          {2.5, 2},        {-0.5, 0},       {-1.5, -2},
               {-2.5, -2},         {0.49999999, 0},   {-7.6, -8},      {32766.5, 32766}, {32767.5, 32767},
               {-32767.5, -32768}, {-32768.7, -32768}, {1e300, 32767},  {-1e300, -32768}, {4e15, 32767},
               {-4e15, -32768},    {2251799813685247.5, 32767}, {12345.0, 12345}};
  for (const auto& c : cases) EXPECT_EQ(rawdn::Saturate16s(c.in), c.out) << c.in;
  for (double v = -40000; v <= 40000; v += 0.25) {
    const double r = std::nearbyint(v);
    const int16_t want = r <= -32768 ? -32768 : r >= 32767 ? 32767 : static_cast<int16_t>(r);
    ASSERT_EQ(rawdn::Saturate16s(v), want) << v;
  }
  // The single-precision form of the colour conversions and the sharpening
  // kernels agrees with it over their whole range: halves, values a step
  // either side of them, and far beyond the 16-bit range both ways.
  for (float v = -70000.0f; v <= 70000.0f; v += 0.25f)
    for (float x : {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)})
      ASSERT_EQ(rawdn::Saturate16sNear(x), rawdn::Saturate16s(x)) << x;
  for (float x : {4194303.5f, -4194303.5f, 3999999.25f, -3e6f})
    EXPECT_EQ(rawdn::Saturate16sNear(x), rawdn::Saturate16s(x)) << x;
}
