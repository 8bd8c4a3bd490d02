// The library's flat functions: settings and their ranges, the white
// balance word, the histogram copy, the full development's buffers and the
// preview's rendering of a rectangle.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "testing/RawDng.h"
#include "k32RawAdjust/RawAdjust.h"
#include "klibraw/KLibRaw.h"
#include "testing/TestEnvironment.h"

namespace {

// Decodes a small DNG so that the decoder record is a real one, and starts
// from the library's own settings.
class RawLibrary : public testing::Test {
 protected:
  // The settings and buffers belong to the library, not to the fixture, so each test has to start
  // from a reset. A failed ASSERT here ends SetUp and gtest skips the test body, but TearDown
  // still runs.
  void SetUp() override {
    const auto path = vmbtest::MakeScratchDir() / "shot.dng";
    ASSERT_TRUE(rawtest::WriteDng(path));
    ASSERT_EQ(InitDCRaw(path.c_str()), 1);
    ASSERT_EQ(ConvertRawToRGB(), 1);
    ResetRawAdjustSettings();
    // After this no picture is held, which is why a development asked for before SetRawImageData
    // has to fail.
    FreeRawData();
  }
  void TearDown() override {
    FreeRawData();
    FreeDCRaw();
    SetAdjustCallBack(nullptr);
  }
};

// A uniform grey picture, three samples a pixel. The cast comes first so that the product is
// computed in size_t, not int.
std::vector<WORD> Pixels(int w, int h, WORD v) { return std::vector<WORD>(static_cast<size_t>(w) * h * 3, v); }

}  // namespace

TEST_F(RawLibrary, SettersIgnoreValuesOutOfRange) {
  struct Case {
    const char* name;
    std::function<void()> bad, good;
    std::function<float(const RawAdjustSettings&)> value;
    // `start` is the value after a reset, which `bad` must leave alone; `after` is what `good`
    // must store.
    float start, after;
  };
  const Case cases[] = {
      {"exposure", [] { SetExposureValue(6.5f); }, [] { SetExposureValue(-6.0f); },
       [](const RawAdjustSettings& s) { return s.exposure; }, 0.0f, -6.0f},
      {"saturation", [] { SetSaturation(2.1f); }, [] { SetSaturation(2.0f); },
       [](const RawAdjustSettings& s) { return s.saturation; }, 1.0f, 2.0f},
      {"shadow", [] { SetShadow(-0.1f); }, [] { SetShadow(1.0f); },
       [](const RawAdjustSettings& s) { return s.shadow; }, 0.0f, 1.0f},
      {"bright", [] { SetBright(2.01f); }, [] { SetBright(0.0f); },
       [](const RawAdjustSettings& s) { return s.bright; }, 0.45f, 0.0f},
      {"luminance", [] { SetLumSmooth(101); }, [] { SetLumSmooth(100); },
       [](const RawAdjustSettings& s) { return float(s.lumSmooth); }, 0.0f, 100.0f},
      {"colour", [] { SetColorNoiseReduction(-1); }, [] { SetColorNoiseReduction(0); },
       [](const RawAdjustSettings& s) { return float(s.colorNoise); }, 0.0f, 0.0f},
      {"sharpen", [] { SetSharpenValue(101); }, [] { SetSharpenValue(50); },
       [](const RawAdjustSettings& s) { return float(s.sharpen); }, 0.0f, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's `good` left `changed` set, so without this reset the check after `bad`
    // would fail.
    ResetRawAdjustSettings();
    c.bad();
    EXPECT_FALSE(GetRawAdjustSettings().changed);
    EXPECT_FLOAT_EQ(c.value(GetRawAdjustSettings()), c.start);
    c.good();
    // The colour case stores 0 over 0, so only this flag shows that the setter took the value:
    // setting an equal value still counts as a change.
    EXPECT_TRUE(GetRawAdjustSettings().changed);
    EXPECT_FLOAT_EQ(c.value(GetRawAdjustSettings()), c.after);
  }
}

TEST_F(RawLibrary, WhiteBalanceWordPacksTemperatureAndTint) {
  const RawAdjustSettings start = GetRawAdjustSettings();
  EXPECT_EQ(start.temperature, 4750);
  EXPECT_FLOAT_EQ(start.tint, 0.85f);
  // The temperature is the low half of the word and the bits of the float tint the high half: 6500
  // is 0x1964 and -1.25f is 0xBFA00000, giving 0xBFA0000000001964.
  SetWhiteBalance(kWbCloudy, 6500, -1.25f);
  const uint64_t word = GetWhiteBalance();
  EXPECT_EQ(static_cast<uint32_t>(word), 6500u);
  float tint = 0;
  const uint32_t high = static_cast<uint32_t>(word >> 32);
  // Copies the bits; a numeric cast would turn 0xBFA00000 into about 3.2 billion.
  std::memcpy(&tint, &high, 4);
  EXPECT_EQ(tint, -1.25f);
}

TEST_F(RawLibrary, HistogramCopyIsAtMost600Wide) {
  struct Case {
    int w, h, hw, hh;
  };
  // The sizes follow a whole step of width / 600, at least 1, taken on both sides. 1800 x 7 has
  // step 3 and gives 600 x 2, the odd row dropped; 1199 has step 1, so all 10 rows stay and the
  // width is cut to 600.
  for (const Case c : {Case{1200, 10, 600, 5}, Case{1199, 10, 600, 10}, Case{1800, 7, 600, 2},
                       Case{300, 4, 300, 4}}) {
    SCOPED_TRACE(c.w);
    auto px = Pixels(c.w, c.h, 0);
    SetRawPreviewData(px.data(), c.w, c.h, 16);
    int w = 0, h = 0;
    GetRawHistogramSize(&w, &h);
    EXPECT_EQ(w, c.hw);
    EXPECT_EQ(h, c.hh);
    // The preview keeps its full size; only the histogram's copy is reduced.
    GetAdjustedPreviewDimen(&w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    // Black stays black: every count in bin 0 of each channel.
    const int32_t* counts = GetHistogram();
    ASSERT_NE(counts, nullptr);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(counts[ch * 256], c.hw * c.hh);
      for (int b = 1; b < 256; ++b) ASSERT_EQ(counts[ch * 256 + b], 0);
    }
  }
  // Decimation by 2 takes every other pixel: columns alternate between
  // black and bright, so the copy of even columns is all black.
  std::vector<WORD> stripes(1200 * 4 * 3, 0);
  // `p` counts pixels through the whole buffer. The width is even, so an odd `p` is an odd column
  // in every row.
  for (size_t p = 1; p < 1200 * 4; p += 2) stripes[p * 3] = stripes[p * 3 + 1] = stripes[p * 3 + 2] = 60000;
  SetRawPreviewData(stripes.data(), 1200, 4, 16);
  const int32_t* counts = GetHistogram();
  ASSERT_NE(counts, nullptr);
  // Bin 0 of the second channel: 600 columns by 4 / 2 rows, 1200 in all. Averaging neighbours
  // would have moved these pixels out of the bin.
  EXPECT_EQ(counts[256], 600 * 2);
}

TEST_F(RawLibrary, FullDevelopmentConsumesItsCopy) {
  auto px = Pixels(16, 12, 20000);
  std::vector<WORD> out(px.size(), 0);
  EXPECT_EQ(GetAdjustedRawImageData(nullptr), kRawAdjustFailed);
  SetRawImageData(px.data(), 16, 12, 16);
  EXPECT_EQ(GetAdjustedRawImageData(nullptr), kRawAdjustFailed);  // the copy stays for a real call
  EXPECT_EQ(GetAdjustedRawImageData(out.data()), 1);
  EXPECT_GT(out[1], 20000);
  // As shot: the library took the engine's estimate.
  EXPECT_NE(GetRawAdjustSettings().temperature, 4750);
  // Nothing to develop a second time.
  std::vector<WORD> again(px.size(), 7);
  EXPECT_EQ(GetAdjustedRawImageData(again.data()), kRawAdjustFailed);
  // The 7s are a marker: a failed call must leave the caller's buffer unwritten.
  EXPECT_EQ(again, std::vector<WORD>(px.size(), 7));
}

TEST_F(RawLibrary, PreviewSettingsFollowTheMode) {
  auto px = Pixels(32, 24, 20000);
  SetRawPreviewData(px.data(), 32, 24, 16);
  SetWhiteBalance(kWbCloudy, 4000, 0.9f);
  // Even with no output buffer the call settles the white balance. Cloudy replaces the given 4000
  // by its own 6500 but keeps the tint; custom keeps both values, and as shot replaces both.
  GetAdjustedPreview(nullptr, 0);
  EXPECT_EQ(GetRawAdjustSettings().temperature, 6500);
  EXPECT_FLOAT_EQ(GetRawAdjustSettings().tint, 0.9f);
  SetWhiteBalance(kWbCustom, 4000, 0.7f);
  GetAdjustedPreview(nullptr, 0);
  EXPECT_EQ(GetRawAdjustSettings().temperature, 4000);
  EXPECT_FLOAT_EQ(GetRawAdjustSettings().tint, 0.7f);
  SetWhiteBalance(kWbAsShot, 4000, 0.7f);
  GetAdjustedPreview(nullptr, 0);
  EXPECT_NE(GetRawAdjustSettings().temperature, 4000);
  EXPECT_NE(GetRawAdjustSettings().tint, 0.7f);
}

TEST_F(RawLibrary, RenderDevelopsTheRectangleAndFreesThePreviewAtTheSecondChange) {
  const int w = 10, h = 8;
  auto px = Pixels(w, h, 20000);
  SetRawPreviewData(px.data(), w, h, 16);
  SetExposureValue(0.5f);
  // Develops in place. The rectangle is given as top 2, left 3, width 4, height 3, so rows 2 to 4
  // and columns 3 to 6 change; the stride is 30 samples, one row.
  render_preview_x_16(px.data(), px.data(), 2, 3, 4, 3, w * 3);
  // The exposure change was pending for this render, yet the first change does not release the
  // copy.
  EXPECT_TRUE(RawPreviewHeld());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inside = y >= 2 && y < 5 && x >= 3 && x < 7;
      const WORD v = px[(static_cast<size_t>(y) * w + x) * 3 + 1];
      if (inside) {
        EXPECT_GT(v, 20000) << x << "," << y;
      } else {
        EXPECT_EQ(v, 20000) << x << "," << y;
      }
    }
  // No change: the copy stays; a change: it goes.
  render_preview_x_16(px.data(), nullptr, 0, 0, 2, 2, w * 3);
  EXPECT_TRUE(RawPreviewHeld());
  // Going back to the default value is a change too, the second since the preview was set.
  SetExposureValue(0.0f);
  render_preview_x_16(px.data(), nullptr, 0, 0, 2, 2, w * 3);
  EXPECT_FALSE(RawPreviewHeld());
  // The render also clears the flag, so a further render without a new setting would not count as
  // a change.
  EXPECT_FALSE(GetRawAdjustSettings().changed);
}
