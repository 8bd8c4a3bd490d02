/*
 * Checks the automatic picture corrections (levels, saturation, brightness and contrast, colour
 * balance, sharpening) on small synthetic pictures whose right outcome can be worked out by hand.
 * Four adapters give the corrections one signature in which true means success, so the same test
 * body can run over several of them. ForEachType feeds one such call with the dull picture in four
 * pixel formats and passes source and result samples to a lambda. Buf owns the image handles,
 * including results that a call created through a null destination slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "autoenh/autoenh.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"

namespace {

// Owns one image handle and frees it at scope end. A default-constructed Buf adopts a result by
// assignment to h. Copying is deleted because two owners would free the same handle.
struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  Buf(int bits, int w, int hh) { EXPECT_TRUE(buf32Alloc(&h, bits, w, hh, 0, nullptr)); }
  ~Buf() {
    if (h) buf32Free(h);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  // T must match the sample width of the buffer. The length comes from bytesPerLine, so padding at
  // the end of a row would count as samples; the sampled pictures have rows of a multiple of four
  // bytes, such as 40 * 3 = 120.
  template <class T>
  std::vector<T> Samples() const {
    BUFINFO i{};
    buf32GetInfo(h, &i);
    std::vector<T> v(size_t(i.bytesPerLine) * size_t(i.height) / sizeof(T));
    buf32GetMem(h, 0, 0, i.width, i.height, reinterpret_cast<BYTE*>(v.data()));
    return v;
  }
  // Returns void because ASSERT_TRUE needs it; a failure leaves only this helper, and the calling
  // test goes on.
  template <class T>
  void Fill(const std::vector<T>& v, int w, int hh) {
    ASSERT_TRUE(buf32MergeMem(h, 0, 0, reinterpret_cast<const BYTE*>(v.data()), w, hh));
  }
};

using Call = std::function<bool(HBUF32 src, HBUF32 mask, HBUF32* dst, DWORD type, DSAIK32PCB* p)>;

// AdjustLevel reports success as 0, the other three as nonzero, so the comparison is reversed
// here. Both palette arguments are null; indexed pictures have their own test.
bool Level(HBUF32 s, HBUF32 m, HBUF32* d, DWORD t, DSAIK32PCB* p) {
  return AdjustLevel(s, m, nullptr, t, kAutoLevelClip, kAutoLevelClip, d, nullptr, p) == 0;
}
bool HandS(HBUF32 s, HBUF32 m, HBUF32* d, DWORD t, DSAIK32PCB* p) { return AdjustHandS(s, m, d, t, p) != 0; }
bool BandC(HBUF32 s, HBUF32 m, HBUF32* d, DWORD t, DSAIK32PCB* p) { return AdjustBandC(s, m, d, t, p) != 0; }
bool Colour(HBUF32 s, HBUF32 m, HBUF32* d, DWORD t, DSAIK32PCB* p) { return AdjustC(s, m, d, t, p) != 0; }

constexpr int kW = 40, kH = 25;

// A dull, dim, bluish picture: red and green within 60..120, blue 90..150.
template <class T>
std::vector<T> DullPicture(int channels, T scale) {
  std::vector<T> v;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Dividing by kW - 1 makes the last column reach the top exactly: x = 0 gives 60, x = 20
      // gives 60 + 1200 / 39 = 90, x = 39 gives 120.
      const int base = 60 + (x * 60) / (kW - 1);
      const int other = 60 + (y * 60) / (kH - 1);
      if (channels == 1) {
        v.push_back(static_cast<T>(base * scale));
      } else {
        v.push_back(static_cast<T>(base * scale));
        v.push_back(static_cast<T>(other * scale));
        // Blue is red plus 30, which gives the cast that the colour test removes. The largest
        // sample, 150 * 257 = 38550, still fits 16 bits.
        v.push_back(static_cast<T>((base + 30) * scale));
      }
    }
  return v;
}

// Samples are interleaved, so channel c starts at index c and recurs every `channels` entries. The
// vector must hold whole pixels and at least one.
template <class T>
double ChannelMean(const std::vector<T>& v, int channels, int c) {
  double sum = 0;
  for (size_t i = c; i < v.size(); i += channels) sum += v[i];
  return sum / (v.size() / channels);
}

// Averages (max - min) / max over RGB pixels, giving 0..1. The first dull pixel (60, 60, 90)
// counts 30 / 90 = 0.33. A black pixel adds 0, which avoids a division by zero, but still counts
// in the average.
template <class T>
double MeanSaturation(const std::vector<T>& v) {
  double sum = 0;
  for (size_t i = 0; i < v.size(); i += 3) {
    const double hi = std::max({v[i], v[i + 1], v[i + 2]}), lo = std::min({v[i], v[i + 1], v[i + 2]});
    if (hi > 0) sum += (hi - lo) / hi;
  }
  return sum / (v.size() / 3);
}

// The range over all channels together: the dull RGB picture gives 150 - 60 = 90, the grey one 60.
// The vector must not be empty, since both iterators are dereferenced.
template <class T>
double Spread(const std::vector<T>& v, int channels) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  (void)channels;
  return double(*hi) - double(*lo);
}

// bits is the size of a whole pixel, channels the samples in it: 48 bits with 3 channels means 16
// bits per sample.
struct TypeCase {
  DWORD type;
  int bits;
  int channels;
};

constexpr TypeCase kTypes[] = {
    {IMGTYPE_RGB24, 24, 3}, {IMGTYPE_GREY8, 8, 1}, {IMGTYPE_RGB48, 48, 3}, {IMGTYPE_GREY16, 16, 1}};

// Runs `call` on the dull picture of every type and hands the source and
// result samples (widened to 16 bits on an 8-bit scale) to `check`.
void ForEachType(const Call& call,
                 const std::function<void(const TypeCase&, const std::vector<double>&, const std::vector<double>&)>& check) {
  for (const TypeCase& t : kTypes) {
    // Adds the type to failure messages, as the same checks run for each format.
    SCOPED_TRACE(t.type);
    const bool wide = t.bits == 16 || t.bits == 48;
    Buf src(t.bits, kW, kH);
    std::vector<double> in, out;
    HBUF32 dst = nullptr;
    if (wide) {
      // 257 maps 8 bits onto the full 16-bit range (255 * 257 = 65535), so dividing by it later
      // brings both depths to one 0..255 scale and the checks can share their limits.
      const auto v = DullPicture<uint16_t>(t.channels, 257);
      src.Fill(v, kW, kH);
      ASSERT_TRUE(call(src.h, nullptr, &dst, t.type, nullptr));
      Buf result;
      result.h = dst;
      for (auto s : v) in.push_back(s / 257.0);
      for (auto s : result.Samples<uint16_t>()) out.push_back(s / 257.0);
    } else {
      const auto v = DullPicture<uint8_t>(t.channels, 1);
      src.Fill(v, kW, kH);
      ASSERT_TRUE(call(src.h, nullptr, &dst, t.type, nullptr));
      Buf result;
      result.h = dst;
      in.assign(v.begin(), v.end());
      for (auto s : result.Samples<uint8_t>()) out.push_back(s);
    }
    // The checks index both vectors with one counter, so unequal sizes must stop here.
    ASSERT_EQ(in.size(), out.size());
    check(t, in, out);
  }
}

TEST(Autoenh, LevelsStretchEachChannelToTheFullRange) {
  ForEachType(Level, [](const TypeCase& t, const std::vector<double>& in, const std::vector<double>& out) {
    for (int c = 0; c < t.channels; ++c) {
      double lo = 1e9, hi = -1;
      for (size_t i = c; i < out.size(); i += t.channels) {
        lo = std::min(lo, out[i]);
        hi = std::max(hi, out[i]);
      }
      EXPECT_LE(lo, 1.0) << c;
      EXPECT_GE(hi, 254.0) << c;
    }
    // Order is kept: a brighter pixel stays brighter.
    for (size_t i = t.channels; i < in.size(); i += t.channels) {
      // Compares only the first channel of neighbouring pixels. Equality is allowed because
      // clipping can map several dark or bright values to the same end.
      if (in[i] > in[i - t.channels]) {
        EXPECT_GE(out[i], out[i - t.channels]);
      }
    }
  });
}

TEST(Autoenh, LevelsIgnoreTheClippedOutliers) {
  // 1000 pixels at 100..150 and four (0.4 %) at the ends: the outliers are
  // cut, so 100 and 150 become black and white.
  Buf src(8, 1004, 1);
  std::vector<uint8_t> v;
  // Runs of 51 values, so the first 51 pixels hold 100..150 in order and index i stands for 100 +
  // i in the checks below.
  for (int i = 0; i < 1000; ++i) v.push_back(static_cast<uint8_t>(100 + i % 51));
  v.insert(v.end(), {0, 0, 255, 255});
  src.Fill(v, 1004, 1);
  HBUF32 dst = nullptr;
  // Half a percent of 1004 pixels is about 5 at each end. The two outliers fit in that, while the
  // 20 pixels at 100 and the 19 at 150 do not, so the cut stops there.
  ASSERT_EQ(0, AdjustLevel(src.h, nullptr, nullptr, IMGTYPE_GREY8, 0.005, 0.005, &dst, nullptr, nullptr));
  Buf result;
  result.h = dst;
  const auto out = result.Samples<uint8_t>();
  EXPECT_EQ(out[0], 0);    // 100
  EXPECT_EQ(out[50], 255); // 150
  // 125 lies halfway: 25 / 50 * 255 = 127.5, with room for rounding.
  EXPECT_NEAR(out[25], 128, 2);
}

TEST(Autoenh, ColourBalanceMeetsTheChannelMeans) {
  ForEachType(Colour, [](const TypeCase& t, const std::vector<double>& in, const std::vector<double>& out) {
    if (t.channels == 1) {
      EXPECT_EQ(in, out);  // grey stays as it is
      return;
    }
    // Before the correction the means are about 90, 90 and 120.
    const double r = ChannelMean(out, 3, 0), g = ChannelMean(out, 3, 1), b = ChannelMean(out, 3, 2);
    EXPECT_NEAR(r, g, 1.0);
    EXPECT_NEAR(g, b, 1.0);
    EXPECT_LT(ChannelMean(out, 3, 2), ChannelMean(in, 3, 2));  // less blue
  });
}

TEST(Autoenh, BrightnessAndContrastBrightenAndWiden) {
  ForEachType(BandC, [](const TypeCase& t, const std::vector<double>& in, const std::vector<double>& out) {
    // Sums of channel means, left undivided since they are only compared with each other.
    double inMean = 0, outMean = 0;
    for (int c = 0; c < t.channels; ++c) {
      inMean += ChannelMean(in, t.channels, c);
      outMean += ChannelMean(out, t.channels, c);
    }
    EXPECT_GT(outMean, inMean);
    EXPECT_GT(Spread(out, t.channels), Spread(in, t.channels));
  });
}

TEST(Autoenh, SaturationLiftsADullPicture) {
  ForEachType(HandS, [](const TypeCase& t, const std::vector<double>& in, const std::vector<double>& out) {
    if (t.channels == 1) {
      EXPECT_EQ(in, out);
      return;
    }
    EXPECT_GT(MeanSaturation(out), MeanSaturation(in) + 0.02);
  });
}

TEST(Autoenh, MaskLimitsTheCorrection) {
  Buf src(24, kW, kH), mask(8, kW, kH);
  src.Fill(DullPicture<uint8_t>(3, 1), kW, kH);
  std::vector<uint8_t> m(size_t(kW) * kH, 0);
  std::fill(m.begin(), m.begin() + kW * 5, 255);  // the first five rows only
  mask.Fill(m, kW, kH);
  HBUF32 dst = nullptr;
  ASSERT_TRUE(AdjustC(src.h, mask.h, &dst, IMGTYPE_RGB24, nullptr));
  Buf result;
  result.h = dst;
  const auto in = src.Samples<uint8_t>(), out = result.Samples<uint8_t>();
  // Index of the first sample of the sixth row: 40 * 5 * 3 = 600.
  const size_t split = size_t(kW) * 5 * 3;
  EXPECT_TRUE(std::equal(in.begin() + split, in.end(), out.begin() + split));
  // Without this, a call that changed nothing would pass.
  EXPECT_FALSE(std::equal(in.begin(), in.begin() + split, out.begin()));
}

TEST(Autoenh, WritesIntoTheCallersBufferOfTheSameShape) {
  Buf src(24, kW, kH), dst(24, kW, kH);
  src.Fill(DullPicture<uint8_t>(3, 1), kW, kH);
  // A slot that is not null offers the caller's buffer as destination. dst keeps ownership, so the
  // slot must not be adopted by a second Buf.
  HBUF32 slot = dst.h;
  ASSERT_TRUE(AdjustBandC(src.h, nullptr, &slot, IMGTYPE_RGB24, nullptr));
  EXPECT_EQ(slot, dst.h);
  EXPECT_NE(src.Samples<uint8_t>(), dst.Samples<uint8_t>());
  // A buffer of another size is refused, not replaced.
  Buf small(24, 4, 4);
  slot = small.h;
  EXPECT_FALSE(AdjustBandC(src.h, nullptr, &slot, IMGTYPE_RGB24, nullptr));
  EXPECT_EQ(slot, small.h);
}

TEST(Autoenh, RefusesWhatItCannotUse) {
  Buf rgb(24, 8, 8), grey(8, 8, 8), wrongMask(8, 4, 4);
  HBUF32 dst = nullptr;
  struct Case {
    HBUF32 source;
    HBUF32 mask;
    HBUF32* destination;
    DWORD type;
    int code;
  } cases[] = {
      {nullptr, nullptr, &dst, IMGTYPE_RGB24, AUTOENH_ERR_ARGUMENTS},
      {rgb.h, nullptr, nullptr, IMGTYPE_RGB24, AUTOENH_ERR_ARGUMENTS},
      {rgb.h, wrongMask.h, &dst, IMGTYPE_RGB24, AUTOENH_ERR_ARGUMENTS},
      {rgb.h, nullptr, &dst, IMGTYPE_GREY8, AUTOENH_ERR_TYPE},  // 24 bits are no grey picture
      {grey.h, nullptr, &dst, IMGTYPE_RGBA32, AUTOENH_ERR_TYPE},
  };
  for (const Case& c : cases) {
    for (const Call& call : {Call(Level), Call(HandS), Call(BandC), Call(Colour)}) {
      // Clears the code left by the previous call, which could otherwise satisfy the check below.
      c32ResetDLLErrInfo();
      EXPECT_FALSE(call(c.source, c.mask, c.destination, c.type, nullptr));
      EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), c.code);
      EXPECT_EQ(dst, nullptr);
    }
  }
}

// Records each callback as (code, first parameter). Code 1 opens a run, 2 carries a percentage and
// 4 closes it.
struct ProgressLog {
  std::vector<std::pair<int, int>> events;
  int stopAt = -1;  // answer 0 to the n-th percentage
  static int Callback(int code, int p1, int, void* data) {
    auto* log = static_cast<ProgressLog*>(data);
    log->events.emplace_back(code, p1);
    // Counts down on percentages only: stopAt = 2 answers 1 to the first and 0 to the second. The
    // default -1 moves away from zero, so such a log does not stop the run.
    if (code == 2 && --log->stopAt == 0) return 0;
    return 1;
  }
};

TEST(Autoenh, ReportsProgressWithinTheRangeAndStopsWhenAsked) {
  Buf src(24, kW, kH);
  src.Fill(DullPicture<uint8_t>(3, 1), kW, kH);
  for (const Call& call : {Call(Level), Call(HandS), Call(BandC), Call(Colour)}) {
    ProgressLog log;
    DSAIK32PCB pcb{0, &ProgressLog::Callback, &log, 10, 60};
    HBUF32 dst = nullptr;
    ASSERT_TRUE(call(src.h, nullptr, &dst, IMGTYPE_RGB24, &pcb));
    // Freed by hand, as no Buf adopts this result and the variable is used again below.
    buf32Free(dst);
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events.front().first, 1);
    EXPECT_EQ(log.events.back().first, 4);
    int last = 10;
    // Skips the opening and closing events; the percentages between them may repeat but not fall,
    // and stay within 10..60.
    for (size_t i = 1; i + 1 < log.events.size(); ++i) {
      EXPECT_EQ(log.events[i].first, 2);
      EXPECT_GE(log.events[i].second, last);
      EXPECT_LE(log.events[i].second, 60);
      last = log.events[i].second;
    }

    ProgressLog stop;
    stop.stopAt = 2;
    DSAIK32PCB cancel{1, &ProgressLog::Callback, &stop, 0, 100};
    // The slot still holds the freed handle and would be taken for a caller's buffer.
    dst = nullptr;
    c32ResetDLLErrInfo();
    EXPECT_FALSE(call(src.h, nullptr, &dst, IMGTYPE_RGB24, &cancel));
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), AUTOENH_ERR_CANCELLED);
    EXPECT_NE(stop.events.back().first, 4);
  }
}

TEST(Autoenh, LevelsOfAnIndexedPictureCorrectItsPalette) {
  // The first entry is lowest and the last highest in every channel, so stretching each channel by
  // itself must give pure black and pure white.
  const COLORREF colours[4] = {RGB(80, 80, 80), RGB(100, 90, 120), RGB(120, 110, 140), RGB(160, 150, 170)};
  HPALETTE palette = pal32Create(colours, 4);
  ASSERT_NE(palette, nullptr);
  Buf src(8, 4, 1);
  src.Fill(std::vector<uint8_t>{0, 1, 2, 3}, 4, 1);
  HBUF32 dst = nullptr;
  HPALETTE out = nullptr;
  ASSERT_EQ(0, AdjustLevel(src.h, nullptr, palette, IMGTYPE_INDEX8, 0, 0, &dst, &out, nullptr));
  Buf result;
  result.h = dst;
  ASSERT_NE(out, nullptr);
  COLORREF got[4]{};
  ASSERT_EQ(pal32GetEntries(out, 0, 4, got), 4);
  EXPECT_EQ(got[0], RGB(0, 0, 0));
  EXPECT_EQ(got[3], RGB(255, 255, 255));
  EXPECT_EQ(result.Samples<uint8_t>(), src.Samples<uint8_t>());  // the pixels stay
  // The corrected palette is a separate object, and the caller deletes both.
  pal32Delete(out);
  pal32Delete(palette);
}

TEST(Autoenh, SharpenRaisesAnEdgeOnlyWhereTheMaskSelects) {
  // A grey step from 100 to 150 between columns 3 and 4; the mask selects the top row.
  Buf src(8, 8, 2), mask(8, 8, 2);
  std::vector<uint8_t> pixels, selected;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      pixels.push_back(x < 4 ? 100 : 150);
      selected.push_back(y == 0 ? 255 : 0);
    }
  src.Fill(pixels, 8, 2);
  mask.Fill(selected, 8, 2);
  HBUF32 dst = nullptr;
  ASSERT_TRUE(AutoSharpen(src.h, mask.h, &dst, IMGTYPE_GREY8, nullptr));
  Buf result;
  result.h = dst;
  const std::vector<uint8_t> got = result.Samples<uint8_t>();
  // Columns 3 and 4 touch the step; column 0 is too far from it to change.
  EXPECT_LT(got[3], 100);  // the dark side of the edge darker
  EXPECT_GT(got[4], 150);  // the light side lighter
  EXPECT_EQ(got[0], 100);  // flat parts stay
  EXPECT_EQ(got[8 + 3], 100);  // unselected row untouched
  // An 8-bit buffer alone is not enough: the indexed type is refused. dst still holds the handle
  // that result owns.
  EXPECT_FALSE(AutoSharpen(src.h, nullptr, &dst, IMGTYPE_INDEX8, nullptr));
}

}  // namespace
