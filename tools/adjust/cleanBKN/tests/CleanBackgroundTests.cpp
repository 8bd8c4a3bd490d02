// Background cleaning on a drawn page photographed under uneven, yellowish
// light: lines of words on paper, brighter on one side and in one corner.
// Measures: the paper becomes flat and white, the ink stays dark and apart
// from the paper.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cleanBKN/CleanBackground.h"

namespace {

// A drawn picture together with its ground truth: ink has one entry per pixel whatever the channel
// count, so results can be measured without guessing where the strokes are.
struct Page {
  int w = 480, h = 360, channels = 3;
  std::vector<uint8_t> px;
  std::vector<uint8_t> ink;  // 1 where a letter's stroke is
  const uint8_t* At(int x, int y) const {
    return px.data() + (size_t(y) * size_t(w) + size_t(x)) * size_t(channels);
  }
  double Luma(int x, int y) const {
    const uint8_t* p = At(x, y);
    return channels == 1 ? p[0] : 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  }
};

Page DrawPage(int channels) {
  Page p;
  p.channels = channels;
  p.px.resize(size_t(p.w) * size_t(p.h) * size_t(channels));
  p.ink.resize(size_t(p.w) * size_t(p.h));
  // A fixed seed gives the same page on each run, so the thresholds below are tested against
  // constant data.
  uint32_t seed = 99;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // A lamp at the top left, falling off across the page.
      const double light = 110 + 140 * std::exp(-(std::pow(x / 380.0, 2) + std::pow(y / 300.0, 2)));
      // Words: 5-pixel strokes in lines 24 pixels apart, gaps between words.
      const bool line = y > 20 && y < p.h - 20 && (y % 24) >= 8 && (y % 24) < 13;
      // The last term leaves out 3 of every 11 columns, which breaks words into letter-like
      // pieces; y / 24 is constant within a line, so a gap runs through the full stroke height.
      const bool word = x > 24 && x < p.w - 24 && (x % 53) < 38 && ((x * 7 + y / 24 * 13) % 11) < 8;
      const bool stroke = line && word;
      p.ink[size_t(y) * size_t(p.w) + size_t(x)] = stroke ? 1 : 0;
      const double reflect = stroke ? 0.12 : 0.93;
      // The unsigned product wraps by definition. One draw from -3 to 3 serves all channels of a
      // pixel, so the noise adds no colour of its own.
      seed = seed * 1664525u + 1013904223u;
      const int noise = int((seed >> 16) % 7) - 3;
      const double rgb[3] = {light * reflect, light * reflect * 0.94, light * reflect * 0.78};
      uint8_t* out = p.px.data() + (size_t(y) * size_t(p.w) + size_t(x)) * size_t(channels);
      for (int c = 0; c < channels; ++c)
        out[c] = uint8_t(std::clamp(int(std::lround(channels == 1 ? light * reflect : rgb[c])) + noise, 0, 255));
    }
  return p;
}

// paperSpread is the standard deviation of the paper's brightness; castSpread is the gap between
// the highest and lowest channel mean, and stays 0 for grey.
struct Measure {
  double paperMean, paperSpread, inkMean, castSpread;
};

// Paper pixels at least 3 pixels from any stroke, and the strokes' cores.
Measure Measured(const Page& p) {
  double sum = 0, sum2 = 0, inkSum = 0;
  double channelSum[3] = {0, 0, 0};
  int n = 0, inkN = 0;
  // The 3-pixel margin keeps the neighbourhood search below inside the ink mask.
  for (int y = 3; y < p.h - 3; ++y)
    for (int x = 3; x < p.w - 3; ++x) {
      bool nearInk = false;
      for (int dy = -3; dy <= 3 && !nearInk; ++dy)
        for (int dx = -3; dx <= 3 && !nearInk; ++dx)
          nearInk = p.ink[size_t(y + dy) * size_t(p.w) + size_t(x + dx)] != 0;
      const double l = p.Luma(x, y);
      if (!nearInk) {
        sum += l;
        sum2 += l * l;
        ++n;
        for (int c = 0; c < p.channels; ++c) channelSum[c] += p.At(x, y)[c];
      } else if (p.ink[size_t(y) * size_t(p.w) + size_t(x)] && p.ink[size_t(y - 1) * size_t(p.w) + size_t(x)] &&
                 p.ink[size_t(y + 1) * size_t(p.w) + size_t(x)]) {
        // Ink above and below is required, so only the middle three rows of a 5-pixel stroke count
        // and edge rows cannot shift the mean.
        inkSum += l;
        ++inkN;
      }
    }
  Measure m{};
  m.paperMean = sum / n;
  // Rounding can push the variance of a perfectly flat page slightly below zero, and the square
  // root would then be NaN.
  m.paperSpread = std::sqrt(std::max(0.0, sum2 / n - m.paperMean * m.paperMean));
  m.inkMean = inkSum / inkN;
  if (p.channels == 3)
    m.castSpread = (std::max({channelSum[0], channelSum[1], channelSum[2]}) -
                    std::min({channelSum[0], channelSum[1], channelSum[2]})) / n;
  return m;
}

}  // namespace

TEST(CleanBackground, UnevenPaperBecomesFlatWhiteAndTheInkStays) {
  for (int channels : {3, 1}) {
    const Page before = DrawPage(channels);
    Page after = before;
    CLEANBKNOPTION o;
    SetDefaultCleanOption(&o);
    ASSERT_TRUE(CleanBackground(o, after.px.data(), after.w, after.h, channels));
    const Measure m0 = Measured(before), m1 = Measured(after);
    SCOPED_TRACE(channels);
    // Checks the fixture first: on a page that was already flat the next limit would prove
    // nothing.
    EXPECT_GT(m0.paperSpread, 20) << "the fixture's light must be uneven";
    EXPECT_LT(m1.paperSpread, 3.0) << m0.paperSpread << " -> " << m1.paperSpread;
    EXPECT_GT(m1.paperMean, 248);
    EXPECT_LT(m1.inkMean, 60) << "ink keeps its darkness";
    // Contrast has to grow, which rules out a result that whitens the paper by lifting the ink as
    // well.
    EXPECT_GT(m1.paperMean - m1.inkMean, m0.paperMean - m0.inkMean);
    if (channels == 3) {
      EXPECT_GT(m0.castSpread, 20);
      EXPECT_LT(m1.castSpread, 3) << "the light's yellow goes";
    }
  }
}

TEST(CleanBackground, StrengthBlendsAndBadInputIsRefused) {
  const Page page = DrawPage(3);
  CLEANBKNOPTION o;
  SetDefaultCleanOption(&o);
  // At strength 0 the blend adds nothing to the old value, so the picture must come back byte for
  // byte.
  o.nStrength = 0;
  Page none = page;
  ASSERT_TRUE(CleanBackground(o, none.px.data(), none.w, none.h, 3));
  EXPECT_EQ(none.px, page.px);

  o.nStrength = 50;
  Page half = page;
  ASSERT_TRUE(CleanBackground(o, half.px.data(), half.w, half.h, 3));
  // Full cleaning leaves almost no spread, so half strength should keep about half of it; 0.3 to
  // 0.7 allows for the curve and rounding.
  const double s0 = Measured(page).paperSpread, s50 = Measured(half).paperSpread;
  EXPECT_LT(s50, s0 * 0.7);
  EXPECT_GT(s50, s0 * 0.3);

  Page bad = page;
  EXPECT_FALSE(CleanBackground(o, bad.px.data(), bad.w, bad.h, 4));
  EXPECT_FALSE(CleanBackground(o, bad.px.data(), 0, bad.h, 3));
  EXPECT_FALSE(CleanBackground(o, nullptr, bad.w, bad.h, 3));
  // One buffer went through the refused calls, so this shows that they return before writing.
  EXPECT_EQ(bad.px, page.px);
  // A tiny picture still works.
  std::vector<uint8_t> tiny = {10, 200, 210, 220};
  // The area side is raised to 8, so one area covers all four pixels. 4 * 90 / 100 = 3 makes the
  // fourth darkest, 220, the paper level.
  EXPECT_TRUE(CleanBackground(o, tiny.data(), 2, 2, 1));
}

TEST(CleanBackground, BlocksOfAnotherSizeGetTheDefaults) {
  CLEANBKNOPTION defaults;
  SetDefaultCleanOption(&defaults);
  // The size says 12, so the small values after it must be ignored; if they were read, the
  // strength would be 1 instead of 100.
  const int32_t other[5] = {12, 1, 2, 3, 4};
  CLEANBKNOPTION o = ReadCleanOption(other);
  EXPECT_EQ(o.nStrength, defaults.nStrength);
  EXPECT_EQ(o.nScale, defaults.nScale);
  // The size is right here, so the fields are copied, and each lies outside its range to show the
  // clamping: 900 to 100, -4 to 1, 7 to 50, 300 to 100.
  const CLEANBKNOPTION wild{CLEANBKNOPTION_SIZE, 900, -4, 7, 300};
  o = ReadCleanOption(&wild);
  EXPECT_EQ(o.nStrength, 100);
  EXPECT_EQ(o.nScale, 1);
  EXPECT_EQ(o.nWhite, 50);
  EXPECT_EQ(o.nInk, 100);
  EXPECT_EQ(ReadCleanOption(nullptr).nSize, CLEANBKNOPTION_SIZE);
}
