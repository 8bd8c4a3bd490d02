/*
 * Fixes the results of MergeRowThroughMask, which merges a run of source pixels into background
 * pixels under a mode, a mask and an opacity. A table covers single grey pixels; further tests
 * cover full opacity, 16-bit channels, shared buffers, refused arguments and the colour modes.
 * Opacity counts towards the background: 0 applies the mode in full, 100 leaves the background as
 * it was. The mask holds one byte per pixel, whatever the pixel's size, and a null mask acts like
 * 255 in the modes that can do without one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "scan/RowMerge.h"

namespace {

using scan::MergeRowThroughMask;

struct Case {
  const char* name;
  int mode;
  int opacity;
  int mask;  // -1: no mask
  BYTE source;
  BYTE background;
  int expected;
};

// One grey pixel, run through a mode; the expected bytes follow the modes'
// own value rules and the blend floor((m t + (255 - m) b) / 255).
TEST(RowMerge, EightBitModeTable) {
  // Two rows traced: opacity 50 turns mask 255 into 255 * 50 / 100 = 127, so white over black
  // gives 127. Divide by mask takes 64 * 255 / 128 = 127 and blends it at 128 over 0: 128 * 127 /
  // 255 = 63.
  const Case cases[] = {
      {"normal copies at full mask", 1, 0, 255, 200, 10, 200},
      {"normal keeps at mask 0", 1, 0, 0, 200, 10, 10},
      {"normal mask 128 over black", 1, 0, 128, 255, 0, 128},
      {"normal opacity 50", 1, 50, 255, 255, 0, 127},
      {"normal no mask opacity 10", 1, 10, -1, 255, 0, 229},
      {"difference", 9, 0, 255, 30, 100, 70},
      {"add saturates", 10, 0, 255, 200, 100, 255},
      {"subtract floors", 11, 0, 255, 30, 100, 0},
      {"multiply rounds", 12, 0, 255, 128, 128, 64},
      {"multiply white", 12, 0, 255, 255, 255, 255},
      {"screen", 13, 0, 255, 128, 128, 192},
      {"divide by mask", 14, 0, 128, 64, 0, 63},
      {"divide by mask light", 15, 0, 255, 100, 0, 100},
      {"weighted subtract", 16, 0, 255, 40, 100, 60},
      {"weighted subtract half weight", 16, 50, 255, 40, 100, 80},
      {"overlay dark base", 17, 0, 255, 200, 64, 100},
      {"overlay light base", 17, 0, 255, 64, 200, 173},
      {"hard light", 18, 0, 255, 64, 200, 100},
      {"soft light mid grey keeps", 19, 0, 255, 128, 100, 99},
      {"lighten", 21, 0, 255, 120, 100, 120},
      {"lighten keeps", 21, 0, 255, 80, 100, 100},
      {"darken", 22, 0, 255, 80, 100, 80},
      {"lighter pixel", 6, 0, 255, 150, 100, 150},
      {"darker pixel keeps", 7, 0, 255, 150, 100, 100},
      {"signed offset full", 8, 0, 255, 228, 100, 199},
      {"signed offset down", 8, 0, 1, 27, 100, 1},
      {"signed offset opacity 99", 8, 99, 255, 228, 100, 100},
  };
  for (const Case& c : cases) {
    BYTE dst = 0;
    const BYTE mask = static_cast<BYTE>(c.mask < 0 ? 0 : c.mask);
    ASSERT_TRUE(MergeRowThroughMask(&dst, &c.background, c.mask < 0 ? nullptr : &mask, &c.source, 1, 1,
                                    c.mode, c.opacity))
        << c.name;
    EXPECT_EQ(dst, c.expected) << c.name;
  }
}

TEST(RowMerge, OpacityHundredLeavesTheBackgroundForEveryMode) {
  const std::vector<BYTE> back = {1, 2, 3, 4, 5, 6}, src = {200, 201, 202, 203, 204, 205};
  for (int mode = 1; mode <= 22; ++mode) {
    // 99 occurs in neither input, so a mode that succeeds without writing is caught. Mode 8 is
    // refused below without a mask at opacity 0 but has to succeed here, so full opacity comes
    // before that check.
    std::vector<BYTE> dst(6, 99);
    ASSERT_TRUE(MergeRowThroughMask(dst.data(), back.data(), nullptr, src.data(), 3, 2, mode, 100));
    EXPECT_EQ(dst, back) << mode;
  }
}

// 16-bit channels get the same exact blend at every run length: white over
// white stays white, and short and long runs agree.
TEST(RowMerge, SixteenBitBlendIsExactForEveryRunLength) {
  // Exactness matters: (200 * 65535 + 55 * 65535) / 255 is 65535, while a shift by 8 in place of
  // the division would give 65279.
  for (int count : {10, 100}) {
    std::vector<uint16_t> src(count * 3, 65535), back(count * 3, 65535), dst(count * 3, 0);
    std::vector<BYTE> mask(count, 200);
    ASSERT_TRUE(MergeRowThroughMask(reinterpret_cast<BYTE*>(dst.data()), reinterpret_cast<BYTE*>(back.data()),
                                    mask.data(), reinterpret_cast<BYTE*>(src.data()), 6, count, 1, 0));
    for (uint16_t v : dst) ASSERT_EQ(v, 65535) << count;
  }
  uint16_t s = 65535, b = 0, d = 1;
  const BYTE m = 128;
  ASSERT_TRUE(MergeRowThroughMask(reinterpret_cast<BYTE*>(&d), reinterpret_cast<BYTE*>(&b), &m,
                                  reinterpret_cast<BYTE*>(&s), 2, 1, 1, 0));
  // This is 32896 with nothing lost, since 65535 is 255 * 257.
  EXPECT_EQ(d, 128 * 65535 / 255);
  // Multiply and screen keep white white.
  for (int mode : {12, 13}) {
    s = 65535, b = 65535, d = 0;
    ASSERT_TRUE(MergeRowThroughMask(reinterpret_cast<BYTE*>(&d), reinterpret_cast<BYTE*>(&b), nullptr,
                                    reinterpret_cast<BYTE*>(&s), 2, 1, mode, 0));
    EXPECT_EQ(d, 65535) << mode;
  }
}

TEST(RowMerge, DestinationMayShareTheSourceOrTheBackground) {
  const int count = 70;
  std::vector<BYTE> src(count * 3), back(count * 3), mask(count);
  // The bytes vary along the run, so an input overwritten before it was read would show.
  for (int i = 0; i < count * 3; ++i) src[i] = static_cast<BYTE>(i * 7), back[i] = static_cast<BYTE>(255 - i);
  for (int i = 0; i < count; ++i) mask[i] = static_cast<BYTE>(i * 3);
  for (int mode : {1, 2, 9, 17, 20}) {
    std::vector<BYTE> apart(count * 3);
    ASSERT_TRUE(MergeRowThroughMask(apart.data(), back.data(), mask.data(), src.data(), 3, count, mode, 20));
    // apart, made with a separate destination, is the yardstick. The shared destination starts
    // exactly at an input; one shifted against it is not covered.
    std::vector<BYTE> onSource = src;
    ASSERT_TRUE(MergeRowThroughMask(onSource.data(), back.data(), mask.data(), onSource.data(), 3, count, mode, 20));
    std::vector<BYTE> onBack = back;
    ASSERT_TRUE(MergeRowThroughMask(onBack.data(), onBack.data(), mask.data(), src.data(), 3, count, mode, 20));
    EXPECT_EQ(onSource, apart) << mode;
    EXPECT_EQ(onBack, apart) << mode;
  }
}

// A mode that would read or write past a pixel's bytes refuses the run and
// leaves the destination alone.
TEST(RowMerge, RefusesWhatDoesNotFit) {
  struct Refusal {
    int mode, bpp, count;
    bool mask;
  };
  // Each row breaks one rule: modes 0 and 23 lie outside 1 to 22, a count or pixel size of 0 holds
  // nothing, mode 8 lacks its mask, and the rest pair a mode with a pixel size it does not take.
  const Refusal refusals[] = {
      {0, 3, 4, true},  {23, 3, 4, true}, {1, 3, 0, true}, {1, 0, 4, true}, {2, 1, 4, true},
      {3, 4, 4, true},  {5, 8, 4, true},  {6, 2, 4, true}, {8, 3, 4, false}, {9, 5, 4, true},
      {20, 1, 4, true}, {22, 7, 4, true},
  };
  for (const Refusal& r : refusals) {
    // The largest run is 4 pixels of 8 bytes, 32 of the 64. 77 differs from both inputs, so a
    // stray write shows.
    std::vector<BYTE> src(64, 200), back(64, 10), mask(16, 255), dst(64, 77);
    EXPECT_FALSE(MergeRowThroughMask(dst.data(), back.data(), r.mask ? mask.data() : nullptr, src.data(), r.bpp,
                                     r.count, r.mode, 0))
        << r.mode << " " << r.bpp;
    EXPECT_EQ(dst, std::vector<BYTE>(64, 77)) << r.mode << " " << r.bpp;
  }
}

TEST(RowMerge, ColourModesMoveHueAndValue) {
  const BYTE red[3] = {200, 0, 0}, grey[3] = {100, 100, 100};
  BYTE dst[3];
  // The grey background takes the red's hue and saturation at its own value.
  ASSERT_TRUE(MergeRowThroughMask(dst, grey, nullptr, red, 3, 1, 2, 0));
  // Red has full saturation, so at the grey's value of 100 the largest channel becomes 100 and the
  // others 100 * (1 - 1) = 0.
  EXPECT_EQ(dst[0], 100);
  EXPECT_EQ(dst[1], 0);
  EXPECT_EQ(dst[2], 0);
  // Value only: the grey stays grey at the red's value.
  ASSERT_TRUE(MergeRowThroughMask(dst, grey, nullptr, red, 3, 1, 5, 0));
  // Grey has no saturation, so all three channels equal the value taken over, 200.
  EXPECT_EQ(dst[0], 200);
  EXPECT_EQ(dst[1], 200);
  EXPECT_EQ(dst[2], 200);
  // Colour by luminance: a grey source on a grey background keeps the
  // background's luminance.
  ASSERT_TRUE(MergeRowThroughMask(dst, grey, nullptr, grey, 3, 1, 20, 0));
  EXPECT_EQ(dst[0], 100);
  EXPECT_EQ(dst[2], 100);
}

}  // namespace
