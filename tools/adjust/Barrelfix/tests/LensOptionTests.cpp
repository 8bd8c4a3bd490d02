// The lens option block: defaults, and the conversion of the blocks older
// versions stored (sizes, clamping, the correction set, proportion restore,
// slots that must never carry a pointer).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Barrelfix/LensOption.h"

namespace {

// A block of `size` bytes (the buffer holds 300) with every field set to
// something unlike its default.
std::vector<uint8_t> OldBlock(int32_t size, int32_t set, double amountX, double amountY) {
  // Starting from the defaults gives the fields not set below, such as bShowTrapezoidCentre, a
  // known value instead of stack contents.
  LENSOPTION o;
  SetDefaultLensOption(&o);
  // The conversion is handed only a pointer, so this field is all that tells it how long the block
  // claims to be.
  o.nSize = size;
  o.nCorrectionSet = set;
  o.reserved8[0] = 77;
  o.nApplied = 5;
  o.bLock = 1;
  o.bFitToFrame = 0;
  o.nWarpSlot = 0xDEADBEEF;
  o.correction.nActiveGroup = 1;
  o.correction.bRetainAll = 1;
  o.correction.crBackground = 0x123456;
  o.correction.spherical.dCenterX = 30;
  o.correction.spherical.dCenterY = 70;
  o.correction.spherical.dAmountX = amountX;
  o.correction.spherical.dAmountY = amountY;
  // Both counts differ from 7 on purpose: the conversion has to put 7 back, even for blocks it
  // otherwise takes verbatim.
  o.correction.trapezoid.nHorzLines = 3;
  o.correction.trapezoid.nVertLines = 4;
  o.correction.trapezoid.nHorzListsSlot = 0xCAFE;
  o.correction.trapezoid.nVertListsSlot = 0xBEEF;
  o.correction.trapezoid.dRefX = 20;
  o.correction.trapezoid.dRefY = 80;
  o.correction.trapezoid.dSide = 12.5;
  o.correction.trapezoid.dTopBottom = -7;
  o.correction.trapezoid.bRescale = 0;
  o.bShowSphericalCentre = 0;
  o.nSphericalCentreX = 99;
  // The buffer is longer than the structure, so a block stating 300 bytes still has real memory
  // behind all of them.
  std::vector<uint8_t> bytes(300, 0xAB);
  std::memcpy(bytes.data(), &o, sizeof o);
  // Bytes past the stated size are garbage the conversion must not read.
  if (size >= 0 && size < 280) std::memset(bytes.data() + size, 0xAB, 300 - size);
  return bytes;
}

// Reads the defaults by byte offset, not by field name, so a moved or repadded field fails here
// even when its value is right. Stored blocks depend on these offsets.
TEST(LensOption, DefaultsMatchTheStoredLayout) {
  LENSOPTION o;
  ASSERT_EQ(SetDefaultLensOption(&o), 1);
  EXPECT_EQ(SetDefaultLensOption(nullptr), 0);
  const auto* b = reinterpret_cast<const uint8_t*>(&o);
  // Copying the bytes out avoids reading an int or double through a byte pointer of another type.
  auto i32 = [&](size_t at) { int32_t v; std::memcpy(&v, b + at, 4); return v; };
  auto f64 = [&](size_t at) { double v; std::memcpy(&v, b + at, 8); return v; };
  EXPECT_EQ(i32(0), 280);
  EXPECT_EQ(i32(4), 2);
  EXPECT_EQ(i32(56), 1);
  EXPECT_EQ(i32(64), 184);
  EXPECT_EQ(i32(76), 0xFFFFFF);
  EXPECT_EQ(i32(80), 80);
  EXPECT_EQ(f64(120), 50.0);
  EXPECT_EQ(f64(128), 50.0);
  EXPECT_EQ(i32(160), 88);
  EXPECT_EQ(i32(180), 7);
  EXPECT_EQ(i32(184), 7);
  EXPECT_EQ(f64(200), 50.0);
  EXPECT_EQ(f64(208), 50.0);
  EXPECT_EQ(i32(240), 1);
  EXPECT_EQ(i32(256), 1);
  EXPECT_EQ(i32(260), 1);
  // A default block has to count as no change to the picture.
  EXPECT_TRUE(LensOptionIsIdentity(o));
}

// One row of the conversion table: the stated size, set and amounts that go into OldBlock, then
// what must come out.
struct ConvertCase {
  const char* what;
  int32_t size;
  int32_t set;
  double amountX, amountY;
  // Expected:
  bool keepsValues;       // centres, colour, retain, lock come from the old block
  // A NaN here means the result must be NaN too.
  double wantX, wantY;    // spherical amounts
  // From 240 and 260 byte blocks the stored -7 comes out as 0, while 12.5 survives unless the set
  // is 0.
  double wantSide, wantTopBottom;
  // OldBlock stores 0, so 1 means the default was used, as for a 240-byte block, which ends before
  // this field.
  int32_t wantRescale;
  int32_t wantFit;
};

TEST(LensOption, ConvertsOlderAndLargerBlocks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ConvertCase cases[] = {
      {"240 bytes: values kept, amounts clamped, restore on", 240, 2, 14, -12, true, 10, -10, 12.5,
       0, 1, 0},
      {"240 bytes inside the range", 240, 2, 3.5, -2, true, 3.5, -2, 12.5, 0, 1, 0},
      {"set 0 loses the trapezoid amounts", 240, 0, 1, 2, true, 1, 2, 0, 0, 1, 0},
      {"set 1 loses the first spherical amount", 240, 1, 1, 2, true, 0, 2, 12.5, 0, 1, 0},
      {"NaN is not clamped", 240, 2, nan, 0, true, nan, 0, 12.5, 0, 1, 0},
      {"260 bytes: restore read from the block", 260, 2, 1, 1, true, 1, 1, 12.5, 0, 0, 0},
      {"300 bytes used verbatim (no clamping)", 300, 2, 14, 1, true, 14, 1, 12.5, -7, 0, 0},
      {"280 bytes used verbatim", 280, 2, -20, 1, true, -20, 1, 12.5, -7, 0, 0},
      {"below the oldest layout: defaults", 100, 2, 5, 5, false, 0, 0, 0, 0, 1, 1},
      {"size 0: defaults", 0, 2, 5, 5, false, 0, 0, 0, 0, 1, 1},
      {"negative size: defaults", -4, 2, 5, 5, false, 0, 0, 0, 0, 1, 1},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> in = OldBlock(c.size, c.set, c.amountX, c.amountY);
    LENSOPTION out;
    // A non-zero fill exposes any field the conversion forgets to write.
    std::memset(&out, 0x5A, sizeof out);
    // Success is expected even for unusable sizes, which yield the defaults.
    ASSERT_EQ(ConvertLensOption(&out, in.data()), 1);
    const auto& sp = out.correction.spherical;
    const auto& tp = out.correction.trapezoid;
    // The result states the current size whatever came in: 240, 300 and -4 all give 280.
    EXPECT_EQ(out.nSize, 280);
    EXPECT_EQ(out.correction.nSize, 184);
    // NaN never equals itself, so a plain comparison would fail the NaN row. Exact equality suits
    // the rest, since amounts are copied, clamped or zeroed.
    auto same = [](double got, double want) {
      return std::isnan(want) ? std::isnan(got) : got == want;
    };
    EXPECT_TRUE(same(sp.dAmountX, c.wantX)) << sp.dAmountX;
    EXPECT_TRUE(same(sp.dAmountY, c.wantY)) << sp.dAmountY;
    EXPECT_EQ(tp.dSide, c.wantSide);
    EXPECT_EQ(tp.dTopBottom, c.wantTopBottom);
    EXPECT_EQ(tp.bRescale, c.wantRescale);
    EXPECT_EQ(out.bFitToFrame, c.wantFit);
    EXPECT_EQ(sp.dCenterX, c.keepsValues ? 30 : 50);
    EXPECT_EQ(tp.dRefY, c.keepsValues ? 80 : 50);
    EXPECT_EQ(out.correction.crBackground, c.keepsValues ? 0x123456u : 0xFFFFFFu);
    EXPECT_EQ(out.bLock, c.keepsValues ? 1 : 0);
    // Always: seven guide lines, no slot carries a value, run-time centres 0.
    EXPECT_EQ(tp.nHorzLines, 7);
    EXPECT_EQ(tp.nVertLines, 7);
    // OldBlock stored non-zero values in these slots, so zeros prove they are cleared even in the
    // 280 and 300 byte rows.
    EXPECT_EQ(tp.nHorzListsSlot, 0u);
    EXPECT_EQ(tp.nVertListsSlot, 0u);
    EXPECT_EQ(out.nWarpSlot, 0u);
    EXPECT_EQ(out.nSphericalCentreX, 0);
    EXPECT_EQ(out.reserved8[0], 0);
    // Fields an older block does not have are defaults, never the garbage
    // past its end.
    if (c.size < 280 && c.keepsValues) {
      // OldBlock stored 0 here, so 1 can only be the default, for the 260-byte block as well.
      EXPECT_EQ(out.bShowSphericalCentre, 1);
      EXPECT_EQ(out.bShowTrapezoidCentre, 1);
    }
  }
}

TEST(LensOption, EqualityIgnoresWhatDoesNotChangeThePicture) {
  LENSOPTION a, b;
  SetDefaultLensOption(&a);
  SetDefaultLensOption(&b);
  b.bLock = 1;
  b.bShowSphericalCentre = 0;
  b.nSphericalCentreX = 40;
  EXPECT_TRUE(LensOptionsEqual(a, b));
  // Even a small trapezoid amount counts as a difference.
  b.correction.trapezoid.dTopBottom = 0.1;
  EXPECT_FALSE(LensOptionsEqual(a, b));
  // Copying a back drops the 0.1, so the next check depends on bRotationPending alone.
  b = a;
  b.bRotationPending = 1;
  EXPECT_FALSE(LensOptionsEqual(a, b));
}

}  // namespace
