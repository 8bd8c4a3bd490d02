/*
 * Checks the area resampler at three levels: the weight tables of one axis, the resampled pixels,
 * and the calls that check arguments, deliver the output buffer and report progress. Buf owns the
 * handle it holds, so most result handles are put into an empty Buf and freed when the test ends.
 * Gradient supplies repeatable input, and Reference applies the same AxisTables to the whole
 * picture to give the expected bytes. The static members of Log are shared between tests, so
 * refuseCode is set before each call that uses the callback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AreaResampler.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"
#include "kssagcvt/kssagcvt.h"

namespace {

struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  // Uses EXPECT because gtest's fatal assertions cannot stand in a constructor; after a failed
  // allocation the test therefore runs on.
  Buf(int bits, int w, int hh, const std::vector<BYTE>& px = {}) {
    EXPECT_TRUE(buf32Alloc(&h, bits, w, hh, 0, nullptr));
    if (!px.empty()) {
      EXPECT_TRUE(buf32MergeMem(h, 0, 0, px.data(), w, hh));
    }
  }
  // One handle must never sit in two Buf objects, because each destructor frees what it holds.
  ~Buf() {
    if (h) buf32Free(h);
  }
  std::vector<BYTE> Pixels() const {
    BUFINFO i{};
    buf32GetInfo(h, &i);
    std::vector<BYTE> v(size_t(i.bytesPerLine) * size_t(i.height));
    buf32GetMem(h, 0, 0, i.width, i.height, v.data());
    return v;
  }
  int Width() const {
    int w = 0;
    buf32GetWHU(h, &w, nullptr, nullptr);
    return w;
  }
};

std::vector<BYTE> Gradient(int w, int h) {
  std::vector<BYTE> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.push_back(static_cast<BYTE>((x * 7 + y * 13) % 256));
  return v;
}

// The resampler's rules computed over the whole picture at once.
std::vector<BYTE> Reference(const std::vector<BYTE>& src, int sw, int sh, int dw, int dh) {
  const gvt::AxisTables tx(sw, dw), ty(sh, dh);
  // Clamping keeps the index inside src, since the neighbours first - 1 and last + 1 are read even
  // where their weight is 0.
  auto P = [&](int c, int r) -> double {
    c = std::clamp(c, 0, sw - 1);
    r = std::clamp(r, 0, sh - 1);
    return src[size_t(r) * size_t(sw) + size_t(c)];
  };
  auto rowSum = [&](int x, int r) {
    double s = P(tx.first[size_t(x)] - 1, r) * tx.wFirst[size_t(x)];
    for (int c = tx.first[size_t(x)]; c <= tx.last[size_t(x)]; ++c) s += P(c, r);
    return s + P(tx.last[size_t(x)] + 1, r) * tx.wLast[size_t(x)];
  };
  std::vector<BYTE> out;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      double sum = rowSum(x, ty.first[size_t(y)] - 1) * ty.wFirst[size_t(y)];
      for (int r = ty.first[size_t(y)]; r <= ty.last[size_t(y)]; ++r) sum += rowSum(x, r);
      sum += rowSum(x, ty.last[size_t(y)] + 1) * ty.wLast[size_t(y)];
      // The cast truncates instead of rounding: with totals 10.0 and 11.0 the divisor is 110, so a
      // sum of 7000 gives 63.6 and is stored as 63.
      out.push_back(static_cast<BYTE>(static_cast<int>(sum / (tx.total[size_t(x)] * ty.total[size_t(y)]))));
    }
  return out;
}

struct Log {
  static inline std::vector<std::pair<int, int>> calls;
  static inline int refuseCode = 0;
  static int Callback(int code, int value, int, void*) {
    calls.push_back({code, value});
    // With refuseCode at 0 the calls with codes 1, 2 and 4 are all accepted.
    return code == refuseCode ? 0 : 1;
  }
};

}  // namespace

TEST(AreaTables, WeightsOfTheEdgeCases) {
  const gvt::AxisTables tenth(1000, 100);
  ASSERT_TRUE(tenth.area);
  EXPECT_EQ(tenth.first[0], 1);
  EXPECT_DOUBLE_EQ(tenth.wFirst[0], 1.0);
  EXPECT_EQ(tenth.last[0], 9);
  EXPECT_DOUBLE_EQ(tenth.wLast[0], 0.0);
  EXPECT_DOUBLE_EQ(tenth.total[0], 10.0);
  // Sample 9 counts in full for both pixels: pixel 0 weighs sample 0 plus 1 to 9, which makes 10,
  // and pixel 1 weighs sample 9 plus 10 to 19, which makes 11.
  EXPECT_EQ(tenth.first[1], 10);
  EXPECT_DOUBLE_EQ(tenth.wFirst[1], 1.0);
  EXPECT_EQ(tenth.last[1], 19);
  EXPECT_DOUBLE_EQ(tenth.total[1], 11.0);

  const gvt::AxisTables fourOfTen(10, 4);
  ASSERT_TRUE(fourOfTen.area);
  EXPECT_EQ(fourOfTen.first[0], 1);
  EXPECT_EQ(fourOfTen.last[0], 1);
  // Pixel 0 takes samples 0 and 1 in full and half of sample 2, hence 2.5; pixel 1 takes half of
  // sample 1 and samples 2 to 4, hence 3.5.
  EXPECT_DOUBLE_EQ(fourOfTen.wLast[0], 0.5);
  EXPECT_DOUBLE_EQ(fourOfTen.total[0], 2.5);
  EXPECT_EQ(fourOfTen.first[1], 2);
  EXPECT_DOUBLE_EQ(fourOfTen.wFirst[1], 0.5);
  EXPECT_EQ(fourOfTen.last[1], 4);
  EXPECT_DOUBLE_EQ(fourOfTen.total[1], 3.5);

  const gvt::AxisTables twice(10, 20);
  ASSERT_FALSE(twice.area);
  // Position 19 * 10 / 20 is 9.5, held as whole part 9 and a fraction in 65536ths, 32768.
  EXPECT_EQ(twice.pos[19], 9);
  EXPECT_EQ(twice.frac[19], 32768);
  const gvt::AxisTables half(10, 5);
  ASSERT_FALSE(half.area);
  EXPECT_EQ(half.pos[3], 6);
  EXPECT_EQ(half.frac[3], 0);
}

TEST(AreaResample, HalvingPicksAndEnlargingRepeatsTheEdge) {
  Buf src(8, 10, 2, Gradient(10, 2));
  int half[2] = {5, 2};
  void* out = nullptr;
  ASSERT_EQ(gvtAction(2, 2, half, 32, src.h, nullptr, &out, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  Buf halved;
  halved.h = static_cast<HBUF32>(out);
  const auto s = src.Pixels();
  const auto h = halved.Pixels();
  // At exactly 2:1 nothing is averaged: the first row 0, 7, 14, 21, 28 and so on must give 0, 14,
  // 28, 42, 56.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(h[size_t(x)], s[size_t(2 * x)]);

  int twice[2] = {20, 2};
  out = nullptr;
  ASSERT_EQ(gvtAction(2, 2, twice, 32, src.h, nullptr, &out, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  Buf big;
  big.h = static_cast<HBUF32>(out);
  EXPECT_EQ(big.Pixels()[19], s[9]);  // the edge sample, not a blend with black
}

TEST(AreaResample, TiledEqualsTheWholePictureRule) {
  const int sw = 1000, sh = 60, dw = 100, dh = 6;
  const auto pixels = Gradient(sw, sh);
  Buf src(8, sw, sh, pixels);
  int size[2] = {dw, dh};
  void* out = nullptr;
  ASSERT_EQ(gvtBufferResampleEx(size, src.h, &out, nullptr, nullptr, 2), 1);
  Buf result;
  result.h = static_cast<HBUF32>(out);
  // Vector equality compares lengths too, so the result must be exactly 600 bytes, with no padding
  // after its 100-byte rows.
  EXPECT_EQ(result.Pixels(), Reference(pixels, sw, sh, dw, dh));
}

TEST(GvtAction, RoutesChecksAndDelivery) {
  Buf src(24, 40, 30);
  int narrow[2] = {1, 80};
  void* out = nullptr;
  ASSERT_EQ(gvtAction(2, 2, narrow, 2, src.h, nullptr, &out, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  Buf n;
  n.h = static_cast<HBUF32>(out);
  EXPECT_EQ(n.Width(), 1);

  Buf deep(32, 4, 4);
  int size[2] = {2, 2};
  out = nullptr;
  EXPECT_EQ(gvtBufferResample(size, deep.h, &out, nullptr), 0);
  EXPECT_EQ(out, nullptr);

  Buf mask(8, 10, 10);
  void* outMask = nullptr;
  // Clearing the error record first ties the 1001 below to this call, where a 10 by 10 mask
  // accompanies a 40 by 30 source.
  c32ResetDLLErrInfo();
  EXPECT_EQ(gvtAction(2, 2, size, 2, src.h, mask.h, &out, &outMask, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 1001);

  const COLORREF colours[16] = {};
  HPALETTE pal = pal32Create(colours, 16);
  Buf indexed(8, 4, 4);
  BYTE index = 20;
  out = nullptr;
  ASSERT_EQ(gvtAction(2, 1, size, 8, indexed.h, nullptr, &out, nullptr, pal, &index, nullptr, nullptr), 1);
  // The index is passed by pointer and comes back changed: 20 is beyond a palette of 16 entries
  // and becomes 15, the last one.
  EXPECT_EQ(index, 15);
  buf32Free(static_cast<HBUF32>(out));
  pal32Delete(pal);

  Buf given(24, 2, 2);
  // A handle already in out is filled in place and returned unchanged, so it stays owned by given
  // and must not go into a second Buf.
  out = given.h;
  ASSERT_EQ(gvtAction(2, 2, size, 2, src.h, nullptr, &out, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(out, given.h);
}

TEST(GvtAction, BilevelRoundTripAndProgress) {
  Buf src(1, 16, 8);
  int size[2] = {8, 4};
  void* out = nullptr;
  DSAIK32PCB progress{0, Log::Callback, nullptr, 0, 40};
  Log::calls.clear();
  Log::refuseCode = 0;
  ASSERT_EQ(gvtBufferResample(size, src.h, &out, &progress), 1);
  Buf result;
  result.h = static_cast<HBUF32>(out);
  BUFINFO info{};
  ASSERT_TRUE(buf32GetInfo(result.h, &info));
  EXPECT_EQ(info.bitsPerPixel, 1u);
  // Four calls are the least for which the second and the second-last are different entries, as
  // the checks for 10 and 40 need.
  ASSERT_GE(Log::calls.size(), 4u);
  EXPECT_EQ(Log::calls.front(), (std::pair<int, int>{1, 0}));
  EXPECT_EQ(Log::calls[1], (std::pair<int, int>{2, 10}));
  EXPECT_EQ(Log::calls[Log::calls.size() - 2], (std::pair<int, int>{2, 40}));
  EXPECT_EQ(Log::calls.back(), (std::pair<int, int>{4, 100}));
}

TEST(GvtAction, RefusedProgressStopsBeforeWriting) {
  Buf src(24, 100, 100);
  Buf given(24, 10, 10);
  // Fills all 10 * 10 * 3 bytes with 7, so a write to the first pixel would show.
  std::vector<BYTE> marker(300, 7);
  ASSERT_TRUE(buf32MergeMem(given.h, 0, 0, marker.data(), 10, 10));
  int size[2] = {10, 10};
  void* out = given.h;
  DSAIK32PCB progress{0, Log::Callback, nullptr, 0, 100};
  Log::refuseCode = 2;
  c32ResetDLLErrInfo();
  EXPECT_EQ(gvtAction(2, 2, size, 2, src.h, nullptr, &out, nullptr, nullptr, nullptr, nullptr, &progress), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 5200);
  EXPECT_EQ(given.Pixels()[0], 7);
  Log::refuseCode = 1;
  EXPECT_EQ(gvtAction(2, 2, size, 2, src.h, nullptr, &out, nullptr, nullptr, nullptr, nullptr, &progress), 0);
  // refuseCode is static and would otherwise go on refusing code 1 in a later test.
  Log::refuseCode = 0;
}
