/*
 * Pins the byte layout of the 464-byte record that MakeWindowRecord builds, reading fixed offsets
 * so that a moved field fails here. Numbers are stored lowest byte first, and texts end with a
 * zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mainframe/WindowRecord.h"

TEST(WindowRecord, FieldsAtTheirPlaces) {
  std::vector<uint8_t> info(kProductInfoSize, 0);
  const std::string lead = "Leading text of more than thirty-two bytes";
  std::copy(lead.begin(), lead.end(), info.begin());
  info[348] = 0x48;
  info[350] = 0x50;
  info[436] = 0x78;
  info[437] = 0x56;
  info[438] = 0x34;
  info[439] = 0x12;
  const auto r = MakeWindowRecord(0x01020304, info, "NIVRAL_VMB_CLASS", "/usr/bin/VMB", 0xCAFE);
  EXPECT_EQ(r.size(), 464u);
  EXPECT_EQ(r[0], 0x04);
  EXPECT_EQ(r[3], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[4])), lead.substr(0, 31));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[36])), "NIVRAL_VMB_CLASS");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[68])), "/usr/bin/VMB");
  EXPECT_EQ(r[328], 1);
  // Source bytes 350 and 348 arrive in that order, not ascending.
  EXPECT_EQ(r[329], 0x50);
  EXPECT_EQ(r[330], 0x48);
  EXPECT_EQ(r[332], 0xFE);
  EXPECT_EQ(r[333], 0xCA);
  EXPECT_EQ(r[336], 0x24);
  // These 120 bytes are 15 entries of 8 bytes; entry 0 starts at 332.
  for (size_t i = 340; i < 460; ++i) ASSERT_EQ(r[i], 0) << "entries 1 to 15 stay empty: " << i;
  EXPECT_EQ(r[460], 0x78);
  EXPECT_EQ(r[463], 0x12);
  // A path that does not fit is left out instead of cut; a short product
  // record leaves its fields zero.
  const auto s = MakeWindowRecord(1, std::vector<uint8_t>(10, 'a'), "C", std::string(260, 'p'), 1);
  // The path has bytes 68 to 327, so 260 characters leave no room for the closing zero.
  EXPECT_EQ(s[68], 0);
  EXPECT_EQ(s[329], 0);
  EXPECT_EQ(s[460], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[4])), std::string(10, 'a'));
}
