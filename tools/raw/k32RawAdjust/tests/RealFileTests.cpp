// Real RAW files (DNGs written here, of several sizes and all four colour
// filter patterns): decoded by the decoder and developed at the neutral
// settings of the options dialog, against LibRaw's own converter given the
// camera's white balance and developed with the same tone curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "testing/RawDng.h"
#include "k32RawAdjust/RawAdjust.h"
#include "klibraw/KLibRaw.h"
#include "platform/KernelObject.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

int RunTool(const std::vector<std::string>& argv) {
  HANDLE h = platform::SpawnProcess(argv);
  if (!h) return -1;
  WaitForSingleObject(h, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return static_cast<int>(code);
}

// A binary 16-bit PPM (big-endian samples).
bool ReadPpm16(const fs::path& path, int& w, int& h, std::vector<WORD>& px) {
  const std::string bytes = vmbtest::ReadFile(path);
  int maxval = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 || maxval != 65535) return false;
  const size_t start = static_cast<size_t>(used) + 1, n = static_cast<size_t>(w) * h * 3;
  if (bytes.size() < start + n * 2) return false;
  px.resize(n);
  for (size_t i = 0; i < n; ++i)
    px[i] = static_cast<WORD>((static_cast<uint8_t>(bytes[start + 2 * i]) << 8) |
                              static_cast<uint8_t>(bytes[start + 2 * i + 1]));
  return true;
}

double Psnr(const std::vector<WORD>& a, const std::vector<WORD>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = (a[i] >> 8) - (b[i] >> 8);
    se += d * d;
  }
  const double mse = se / a.size();
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(RawRealFiles, NeutralDevelopmentIsCloseToLibRawsConverter) {
  rawtest::DngSpec warm;
  warm.width = 240;
  warm.height = 160;
  rawtest::DngSpec cool = warm;
  cool.neutral[0] = 0.8f, cool.neutral[2] = 0.45f;
  cool.black = 256;
  cool.scene = [](float u, float v, float rgb[3]) {
    rgb[0] = 0.15f + 0.5f * ((static_cast<int>(u * 6) + static_cast<int>(v * 4)) % 2);
    rgb[1] = 0.2f + 0.3f * v;
    rgb[2] = 0.1f + 0.6f * u;
  };
  // Other sizes (odd ones, portrait) and the other three colour filter
  // patterns: each pixel's colour must land where the sensor had it.
  const struct {
    int width, height;
    uint8_t cfa[4];
  } others[] = {{161, 97, {2, 1, 1, 0}}, {96, 150, {1, 0, 2, 1}}, {320, 214, {1, 2, 0, 1}}, {57, 43, {0, 1, 1, 2}}};
  std::vector<rawtest::DngSpec> specs{warm, cool};
  for (const auto& o : others) {
    rawtest::DngSpec spec = cool;
    spec.width = o.width;
    spec.height = o.height;
    std::copy(std::begin(o.cfa), std::end(o.cfa), spec.cfa);
    specs.push_back(spec);
  }
  int n = 0;
  for (const rawtest::DngSpec& spec : specs) {
    SCOPED_TRACE(std::to_string(spec.width) + " x " + std::to_string(spec.height) + ", pattern " +
                 std::to_string(spec.cfa[0]) + std::to_string(spec.cfa[1]) + std::to_string(spec.cfa[2]) +
                 std::to_string(spec.cfa[3]));
    const fs::path dir = vmbtest::MakeScratchDir();
    const fs::path dng = dir / ("shot" + std::to_string(n++) + ".dng");
    ASSERT_TRUE(rawtest::WriteDng(dng, spec));

    // Ours: the decode, then the dialog's neutral settings (as shot, the
    // default tint, brightness 0 = factor 0.45, no saturation change).
    ASSERT_EQ(InitDCRaw(dng.c_str()), 1);
    ASSERT_EQ(IdentifyRawData(), 0);
    ASSERT_EQ(ConvertRawToRGB(), 1);
    int w = 0, h = 0;
    ASSERT_EQ(GetImageDimension(&w, &h), 1);
    ASSERT_EQ(w, spec.width);
    ASSERT_EQ(h, spec.height);
    std::vector<WORD> decoded(static_cast<size_t>(w) * h * 3);
    WORD bits = 0;
    ASSERT_EQ(GetImageData16(decoded.data(), decoded.size() * 2, &bits), 1);
    ResetRawAdjustSettings();
    SetRawImageData(decoded.data(), w, h, bits);
    std::vector<WORD> ours(decoded.size());
    ASSERT_EQ(GetAdjustedRawImageData(ours.data()), 1);
    FreeDCRaw();

    // LibRaw's converter: linear 16 bits, the camera's white balance, the
    // camera's colours.
    const fs::path ppm = dir / "ref.ppm";
    ASSERT_EQ(RunTool({VMB_DCRAW_EMU, "-4", "-o", "0", "-w", "-Z", ppm.string(), dng.string()}), 0);
    int rw = 0, rh = 0;
    std::vector<WORD> ref;
    ASSERT_TRUE(ReadPpm16(ppm, rw, rh, ref));
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);

    // The same tone curve and level stretch on the reference, at the one
    // overall scale (the exposure each normalises to) that fits best; the
    // colour balance must agree by itself.
    CRawAdjustEngine tone;
    DCRAWDATA d{};
    d.colors = 3, d.white = 65535, d.mul[0] = d.mul[1] = d.mul[2] = 1;
    tone.SetDecoderData(d);
    tone.SetBright(0.45f);
    tone.SetShadow(0.0f);
    tone.SetSaturation(1.0f);
    ASSERT_TRUE(tone.Prepare());
    double best = 0;
    for (double k = 0.25; k < 4.0; k *= 1.02) {
      std::vector<WORD> dev(ref.size());
      for (size_t i = 0; i < ref.size(); ++i) {
        const WORD t = tone.ToneTable()[static_cast<size_t>(std::min(65535.0, ref[i] * k))];
        dev[i] = static_cast<WORD>(std::min(65535.0, std::floor(t * 1.03238866)));
      }
      best = std::max(best, Psnr(ours, dev));
    }
    EXPECT_GT(best, 40.0);  // about 49 to 51 dB
    RecordProperty("psnr" + std::to_string(n), std::to_string(best));
  }
}

// The quick (bilinear) decode of pictures big enough to be split over the
// cores gives LibRaw's own converter's picture to the bit: the same
// unbalanced linear samples in the camera's colours, at full and at half
// size, with and without a black level, in two colour filter patterns,
// whether copied out or where the decoder keeps it.
TEST(RawRealFiles, QuickDecodeIsLibRawsOwnToTheBit) {
  const struct {
    int width, height;
    float black;
    uint8_t cfa[4];
    bool half;
  } cases[] = {{643, 419, 0, {0, 1, 1, 2}, false},
               {640, 452, 256, {1, 2, 0, 1}, false},
               {1204, 902, 256, {2, 1, 1, 0}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.half ? ", half" : ""));
    rawtest::DngSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.black = c.black;
    std::copy(std::begin(c.cfa), std::end(c.cfa), spec.cfa);
    spec.scene = [](float u, float v, float rgb[3]) {
      rgb[0] = 0.1f + 0.8f * ((static_cast<int>(u * 37) + static_cast<int>(v * 23)) % 3) / 2;
      rgb[1] = 0.05f + 0.9f * v;
      rgb[2] = 0.95f - 0.9f * u * v;
    };
    const fs::path dir = vmbtest::MakeScratchDir();
    const fs::path dng = dir / "quick.dng";
    ASSERT_TRUE(rawtest::WriteDng(dng, spec));

    ASSERT_EQ(InitDCRaw(dng.c_str()), 1);
    QuickInterpolate();
    if (c.half) SetHalfSize();
    ASSERT_EQ(ConvertRawToRGB(), 1);
    int w = 0, h = 0;
    ASSERT_EQ(GetImageDimension(&w, &h), 1);
    std::vector<WORD> ours(static_cast<size_t>(w) * h * 3);
    ASSERT_EQ(GetImageData16(ours.data(), ours.size() * 2, nullptr), 1);
    // The same picture where the decoder keeps it (four values a pixel),
    // for development in place; none at half size.
    const WORD* kept = GetImageData16InPlace();
    if (c.half) {
      EXPECT_EQ(kept, nullptr);
    } else {
      ASSERT_NE(kept, nullptr);
      size_t keptDiffer = 0;
      for (size_t i = 0; i < ours.size(); ++i) keptDiffer += kept[i / 3 * 4 + i % 3] != ours[i];
      EXPECT_EQ(keptDiffer, 0u);
      // Handed out twice (the output curve put on it once) and copied
      // after: still the same.
      EXPECT_EQ(GetImageData16InPlace(), kept);
      std::vector<WORD> again(ours.size());
      ASSERT_EQ(GetImageData16(again.data(), again.size() * 2, nullptr), 1);
      EXPECT_EQ(again, ours);
    }
    FreeDCRaw();

    const fs::path ppm = dir / "ref.ppm";
    std::vector<std::string> argv{VMB_DCRAW_EMU, "-q", "0", "-4", "-o", "0", "-r", "1", "1", "1", "1"};
    if (c.half) argv.push_back("-h");
    for (const std::string& a : {std::string("-Z"), ppm.string(), dng.string()}) argv.push_back(a);
    ASSERT_EQ(RunTool(argv), 0);
    int rw = 0, rh = 0;
    std::vector<WORD> ref;
    ASSERT_TRUE(ReadPpm16(ppm, rw, rh, ref));
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    size_t differ = 0, first = ours.size();
    for (size_t i = 0; i < ours.size(); ++i)
      if (ours[i] != ref[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 << ", channel " << first % 3 << ": " << ours[first]
                          << " against " << ref[first];
  }
}
