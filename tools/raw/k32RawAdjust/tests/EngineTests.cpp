// The development engine without a decoder: the temperature table, the
// white-balance modes and estimate, the tone and power tables, the
// saturation step and the per-pixel step on golden values.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "k32RawAdjust/ColorTemperature.h"
#include "k32RawAdjust/RawAdjustEngine.h"

namespace {

DCRAWDATA Record(int black, int white, float m0, float m1, float m2) {
  DCRAWDATA d{};
  d.colors = 3;
  d.black = black;
  d.white = white;
  d.noFactors = 1;
  d.mul[0] = m0, d.mul[1] = m1, d.mul[2] = m2;
  return d;
}

// An engine bound to `pixels` (four values a pixel) with neutral settings:
// brightness 1 (the tone table close to the identity), no shadow, no
// saturation change, tint 1, daylight.
struct Bench {
  CRawAdjustEngine e;
  std::vector<WORD> px;
  explicit Bench(const DCRAWDATA& d, std::vector<WORD> pixels = std::vector<WORD>(16, 1000)) : px(std::move(pixels)) {
    e.SetDecoderData(d);
    e.Bind(static_cast<int>(px.size() / 4), 1, px.data());
    e.SetTint(1.0f);
    e.SetBright(1.0f);
    e.SetShadow(0.0f);
    e.SetSaturation(1.0f);
    e.SelectWhiteBalance(kWbCustom, 5500, nullptr, nullptr);
  }
};

}  // namespace

TEST(RawTemperatureTable, FollowsABlackBody) {
  const rawadj::TempColor* t = rawadj::ColorTemperatureTable();
  struct Row {
    int kelvin;
    float r, g, b;
  };
  // Rows of a black body in linear sRGB (any such table serves; ours is
  // within a few hundredths of these).
  for (const Row& row : {Row{2000, 1.0f, 0.234020f, 0.010286f}, Row{3000, 1.0f, 0.454398f, 0.150766f},
                         Row{5500, 1.0f, 0.837183f, 0.745964f}, Row{6500, 1.0f, 0.936885f, 0.988240f},
                         Row{7000, 0.907495f, 0.888003f, 1.0f}, Row{12000, 0.518360f, 0.632029f, 1.0f},
                         Row{50000, 0.319214f, 0.466300f, 1.0f}}) {
    SCOPED_TRACE(row.kelvin);
    const rawadj::TempColor& e = t[rawadj::TempIndex(row.kelvin)];
    EXPECT_NEAR(e.r, row.r, 0.035);
    EXPECT_NEAR(e.g, row.g, 0.035);
    EXPECT_NEAR(e.b, row.b, 0.035);
  }
  // Largest channel 1 everywhere; red over blue falls as the light warms
  // up to blue (the estimate's bisection relies on it).
  for (int k = 0; k < rawadj::kTempEntries; ++k) {
    ASSERT_FLOAT_EQ(std::max({t[k].r, t[k].g, t[k].b}), 1.0f) << k;
    if (k > 0) {
      ASSERT_LT(t[k].r / t[k].b, t[k - 1].r / t[k - 1].b) << k;
    }
  }
  // Indexes: T div 10 - 200, kept within the table.
  EXPECT_EQ(rawadj::TempIndex(2000), 0);
  EXPECT_EQ(rawadj::TempIndex(50009), 4800);
  EXPECT_EQ(rawadj::TempIndex(0), 0);
  EXPECT_EQ(rawadj::TempIndex(90000), 4800);
}

TEST(RawWhiteBalance, ModesSetTemperatureAndKeepTint) {
  struct Case {
    int mode, requested, temperature;
  };
  for (const Case c : {Case{kWbDaylight, 0, 5500}, Case{kWbCloudy, 0, 6500}, Case{kWbShade, 0, 7500},
                       Case{kWbTungsten, 0, 2850}, Case{kWbFluorescent, 0, 3850}, Case{kWbFlash, 0, 5500},
                       Case{kWbCustom, 4321, 4321}, Case{kWbCustom, 0, 3333}, Case{99, 7000, 3333}}) {
    SCOPED_TRACE(c.mode);
    Bench b(Record(0, 4095, 2, 1, 1.5f));
    b.e.SelectWhiteBalance(kWbCustom, 3333, nullptr, nullptr);
    b.e.SetTint(0.7f);
    int t = 0;
    float tint = 0;
    b.e.SelectWhiteBalance(c.mode, c.requested, &t, &tint);
    EXPECT_EQ(t, c.temperature);
    EXPECT_EQ(tint, 0.7f);
    EXPECT_EQ(b.e.Mode(), c.mode);
  }
}

TEST(RawWhiteBalance, EstimatesAsShotAndAutomatic) {
  // A picture twice as red as blue (the samples near the top of the range
  // are left out); the camera's factors say red at half and blue at twice
  // the daylight multipliers.
  std::vector<WORD> px;
  for (int i = 0; i < 50; ++i) px.insert(px.end(), {2000, 1000, 1000, 0});
  px.insert(px.end(), {4090, 4090, 4090, 0});
  px.insert(px.end(), {0, 0, 0, 0});  // zeros are not counted either
  const rawadj::TempColor* table = rawadj::ColorTemperatureTable();
  auto ratio = [&](int kelvin) {
    const auto& c = table[rawadj::TempIndex(kelvin)];
    return c.r / c.b;
  };
  // The bisection ends on the last entry whose red/blue is above the target.
  auto expectFound = [&](int kelvin, float target) {
    EXPECT_GT(ratio(kelvin), target) << kelvin;
    EXPECT_LE(ratio(kelvin + 10), target) << kelvin;
  };
  struct Case {
    bool factors;
    float asShot, automatic;  // red/blue targets
  };
  for (const Case c : {Case{false, 1.0f, 2.0f}, Case{true, 4.0f, 8.0f}}) {
    SCOPED_TRACE(c.factors);
    DCRAWDATA d = Record(0, 4095, 1, 1, 1);
    d.noFactors = c.factors ? 0 : 1;
    d.redFactor = 0.5f;
    d.blueFactor = 2.0f;
    CRawAdjustEngine e;
    e.SetDecoderData(d);
    e.Bind(static_cast<int>(px.size() / 4), 1, px.data());
    int t = 0;
    float tint = 0;
    e.SelectWhiteBalance(kWbAsShot, 0, &t, &tint);
    EXPECT_EQ(t, e.AsShotTemperature());
    expectFound(t, c.asShot);
    const auto& shot = table[rawadj::TempIndex(t)];
    EXPECT_FLOAT_EQ(tint, (shot.g / shot.r) / (1.0f / (c.factors ? 2.0f : 1.0f)));
    e.SelectWhiteBalance(kWbAuto, 0, &t, &tint);
    EXPECT_EQ(t, e.AutoTemperature());
    EXPECT_EQ(tint, e.AutoTint());
    expectFound(t, c.automatic);
  }

  // A new bind estimates again, even of the same picture.
  CRawAdjustEngine e;
  DCRAWDATA d = Record(0, 4095, 1, 1, 1);
  d.noFactors = 1;
  e.SetDecoderData(d);
  e.Bind(static_cast<int>(px.size() / 4), 1, px.data());
  int first = 0, second = 0;
  e.SelectWhiteBalance(kWbAuto, 0, &first, nullptr);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 2];  // now grey
  e.ResetRawAdjustEngine();
  e.SetDecoderData(d);
  e.Bind(static_cast<int>(px.size() / 4), 1, px.data());
  e.SelectWhiteBalance(kWbAuto, 0, &second, nullptr);
  expectFound(first, 2.0f);
  expectFound(second, 1.0f);
}

TEST(RawTables, ToneAndPowerTables) {
  struct Tone {
    float bright, shadow;
    std::vector<std::pair<int, int>> entries;  // index, value
  };
  const Tone tones[] = {
      {0.45f, 0.1f, {{0, 0}, {1000, 0}, {16384, 30742}, {32768, 47116}, {49152, 57700}, {65535, 65534}}},
      // b = 1 would give a straight line of ln(1): E becomes 0.01.
      {1.0f, 0.0f, {{0, 0}, {1, 1}, {1000, 1004}, {16384, 16445}, {32768, 32849}, {65535, 65535}}},
      {0.3f, 0.5f, {{1000, 0}, {16384, 18055}, {32768, 41349}, {49152, 55421}, {65535, 65535}}},
      {0.45f, 1.0f, {{0, 0}, {32768, 0}, {65535, 0}}},  // all shadow: black
      {0.0f, 0.0f, {{0, 0}, {32768, 0}, {65535, 0}}},   // no brightness: black
  };
  for (const Tone& t : tones) {
    SCOPED_TRACE(testing::Message() << t.bright << "/" << t.shadow);
    Bench b(Record(0, 4095, 1, 1, 1));
    b.e.SetBright(t.bright);
    b.e.SetShadow(t.shadow);
    ASSERT_TRUE(b.e.Prepare());
    for (auto [i, v] : t.entries) EXPECT_EQ(b.e.ToneTable()[i], v) << i;
  }
  struct Power {
    float sat;
    std::vector<std::pair<int, int>> entries;
  };
  for (const Power& p : {Power{0.5f, {{0, 1}, {1, 256}, {2, 362}, {1000, 8095}, {30000, 44340}, {65535, 65535}}},
                         Power{0.0f, {{0, 65535}, {1, 65535}, {65535, 65535}}},
                         Power{2.0f, {{0, 1}, {100, 1}, {30000, 13732}, {65535, 65534}}}}) {
    SCOPED_TRACE(p.sat);
    Bench b(Record(0, 4095, 1, 1, 1));
    b.e.SetSaturation(p.sat);
    ASSERT_TRUE(b.e.Prepare());
    for (auto [i, v] : p.entries) EXPECT_EQ(b.e.PowerTable()[i], v) << i;
  }
}

TEST(RawSaturation, KeepsHueAndLargestSample) {
  struct Case {
    float sat;
    uint32_t in[3], out[3];
  };
  const Case cases[] = {
      {0.5f, {40000, 20000, 10000}, {40000, 26666, 20000}},
      {0.5f, {10000, 40000, 20000}, {20000, 40000, 26666}},
      {0.5f, {20000, 10000, 40000}, {26666, 20000, 40000}},
      {0.5f, {30000, 30000, 1000}, {30000, 30000, 5476}},  // c0 = c1 > c2: channel 1 largest, 0 middle
      {0.5f, {5, 60000, 60000}, {546, 60000, 60000}},
      {0.5f, {1234, 1234, 1234}, {1234, 1234, 1234}},      // grey stays
      {0.5f, {0, 0, 65535}, {0, 0, 65535}},
      {0.0f, {40000, 20000, 10000}, {40000, 40000, 40000}},  // grey at the largest
      {0.0f, {0, 0, 65535}, {65535, 65535, 65535}},
      {2.0f, {40000, 20000, 10000}, {40000, 14998, 2498}},
      {2.0f, {30000, 30000, 1000}, {30000, 30000, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sat << ": " << c.in[0] << "," << c.in[1] << "," << c.in[2]);
    Bench b(Record(0, 4095, 1, 1, 1));
    b.e.SetSaturation(c.sat);
    ASSERT_TRUE(b.e.Prepare());
    uint32_t v[3] = {c.in[0], c.in[1], c.in[2]};
    CRawAdjustEngine::SaturatePixel(v, b.e.PowerTable());
    EXPECT_EQ(v[0], c.out[0]);
    EXPECT_EQ(v[1], c.out[1]);
    EXPECT_EQ(v[2], c.out[2]);
  }
}

TEST(RawPixelStep, GainsClipBlackAndTone) {
  // Black 100, white 65636: a range of 65536, so that green (gain 65536 at
  // tint 1 with the smallest multiplier on green) passes d unchanged into
  // the tone table.
  Bench b(Record(100, 65636, 2.0f, 1.0f, 1.5f));
  ASSERT_TRUE(b.e.Prepare());
  EXPECT_EQ(b.e.Gain(1), 65536);
  const rawadj::TempColor& e = rawadj::ColorTemperatureTable()[rawadj::TempIndex(5500)];
  EXPECT_EQ(b.e.Gain(0), static_cast<int>(1.0 * (e.g / e.r) * 2.0 * 65536));
  EXPECT_EQ(b.e.Gain(2), static_cast<int>(1.0 * (e.g / e.b) * 1.5 * 65536));
  EXPECT_EQ(b.e.ClipLevel(), 65535);

  struct Case {
    float ev;
    WORD in[4];
    WORD out[4];
  };
  const Case cases[] = {
      {0.0f, {0, 16484, 50, 7}, {0, 16445, 0, 0}},      // 0 stays 0, below black 0, fourth value untouched
      {0.0f, {101, 1100, 100, 7}, {1, 1004, 0, 0}},      // d of 1 with red's larger gain: 1; black exactly: 0
      {0.0f, {65535, 32868, 65535, 7}, {65535, 32849, 65535, 0}},  // red and blue clip
      {1.0f, {0, 40100, 0, 7}, {0, 65535, 0, 0}},        // twice the gain: clipped at 65535
      {-1.0f, {0, 32868, 0, 7}, {0, 16445, 0, 0}},       // half the gain
      {-1.0f, {65535, 0, 0, 7}, {32848, 0, 0, 0}},       // red clipped at the clip level 32767
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ev << ": " << c.in[1]);
    b.e.SetExposure(c.ev);
    ASSERT_TRUE(b.e.Prepare());
    WORD out[4] = {0, 0, 0, 0};
    b.e.ApplyRawAdjustment(c.in, out, 1);
    EXPECT_EQ(out[0], c.out[0]);
    EXPECT_EQ(out[1], c.out[1]);
    EXPECT_EQ(out[2], c.out[2]);
    EXPECT_EQ(out[3], 0);
  }
}

TEST(RawPipelines, RangeCancelAndPreview) {
  // A range of 0 or less cannot be divided by.
  {
    Bench b(Record(500, 500, 1, 1, 1));
    std::vector<WORD> out(b.px.size());
    EXPECT_EQ(b.e.DevelopRawImage(out.data(), nullptr), kRawAdjustFailed);
    EXPECT_EQ(b.e.DevelopRawPreview(b.px.data(), 4, 1), kRawAdjustFailed);
  }
  // The callback's -1 at the start ends the development before anything
  // is written; its start percentage follows the noise stages in use.
  static std::vector<int> calls;
  struct Cb {
    static int Cancel(int p) {
      calls.push_back(p);
      return -1;
    }
  };
  for (auto [lum, colour, sharpen, start] : {std::tuple{0, 0, 0, 95}, std::tuple{10, 0, 0, 85},
                                              std::tuple{10, 10, 0, 75}, std::tuple{10, 10, 10, 65}}) {
    Bench b(Record(0, 4095, 1, 1, 1));
    b.e.SetLumSmooth(lum);
    b.e.SetColorNoiseReduction(colour);
    b.e.SetSharpenValue(sharpen);
    std::vector<WORD> out(b.px.size(), 0x5555);
    calls.clear();
    EXPECT_EQ(b.e.DevelopRawImage(out.data(), Cb::Cancel), -1);
    EXPECT_EQ(calls, std::vector<int>{start});
    EXPECT_EQ(out, std::vector<WORD>(b.px.size(), 0x5555));
  }
  // The preview works in place and leaves the fourth value.
  Bench b(Record(0, 4095, 1, 1, 1), std::vector<WORD>(6 * 5 * 4, 2000));
  for (size_t i = 3; i < b.px.size(); i += 4) b.px[i] = 0xABCD;
  EXPECT_EQ(b.e.DevelopRawPreview(b.px.data(), 6, 5), 1);
  EXPECT_GT(b.px[1], 2000);  // 2000 of 4095: well above after the gain
  EXPECT_EQ(b.px[3], 0xABCD);
}

// Every input value's scaled sample is (value - black) * gain / range,
// clipped, whatever the black level, range and exposure.
TEST(RawPixelStep, ScaledTableIsTheQuotientOfEveryValue) {
  const struct {
    int black, white;
    float ev;
  } cases[] = {{0, 65535, 0.0f}, {100, 65636, 0.0f}, {513, 4095, 0.7f}, {0, 1023, -1.3f}, {2047, 16383, 2.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.black << " " << c.white << " " << c.ev);
    Bench b(Record(c.black, c.white, 2.1f, 1.0f, 1.37f));
    b.e.SetExposure(c.ev);
    ASSERT_TRUE(b.e.Prepare());
    const int64_t range = b.e.DecoderData().white, black = b.e.DecoderData().black;
    for (int ch = 0; ch < 3; ++ch) {
      const uint32_t* t = b.e.ScaledTable(ch);
      const int64_t gain = b.e.Gain(ch);
      ASSERT_EQ(t[0], 0u);
      for (int64_t v = 1; v < 65536; ++v) {
        const int64_t d = v - black;
        const int64_t want = std::min<int64_t>(d < 0 ? 0 : d * gain / range, b.e.ClipLevel());
        ASSERT_EQ(t[v], static_cast<uint32_t>(want)) << "channel " << ch << ", value " << v;
      }
    }
  }
}
