#include "K32MISC/K32Misc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

TEST(K32Misc, CompareCopyInvert) {
  const uint8_t a[] = {1, 2, 3, 200};
  const uint8_t b[] = {1, 2, 3, 100};
  EXPECT_EQ(k32MiscCompare(a, b, 3), 0);
  EXPECT_GT(k32MiscCompare(a, b, 4), 0);  // compared as unsigned bytes
  EXPECT_LT(k32MiscCompare(b, a, 4), 0);
  EXPECT_EQ(k32MiscCompare(a, b, 0), 0);

  // Overlapping copy with the target below the source, as row shifting does.
  uint8_t buf[] = {0, 1, 2, 3, 4, 5};
  k32MiscCopy(buf, buf + 2, 4);
  EXPECT_EQ(std::memcmp(buf, "\x02\x03\x04\x05\x04\x05", 6), 0);

  uint8_t inv[] = {0x00, 0xFF, 0x0F};
  k32MiscInvert(inv, 3);
  EXPECT_EQ(inv[0], 0xFF);
  EXPECT_EQ(inv[1], 0x00);
  EXPECT_EQ(inv[2], 0xF0);
}

TEST(K32Misc, PackBitsMostSignificantFirstWithPartialByte) {
  const uint8_t px[] = {1, 0, 0, 0, 0, 0, 0, 7, 0, 1, 1};
  std::array<uint8_t, 2> out{0xAA, 0xAA};
  k32MiscPackBits(px, out.data(), 11, 0);
  EXPECT_EQ(out[0], 0x81);
  EXPECT_EQ(out[1], 0x60);  // padding bits are 0
}
