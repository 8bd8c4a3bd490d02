// The red-eye settings: every value of the block comes back from the
// "RedEye" section; a missing value keeps the block's own; a byte value
// takes the low 8 bits; a short block is read and written only inside.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "mainframe/RedEyeSettings.h"
#include "settings/SettingsStore.h"

TEST(RedEyeSettings, ComeBackValueByValue) {
  std::vector<uint8_t> saved(80);
  for (size_t i = 0; i < saved.size(); ++i) saved[i] = uint8_t(i * 7 + 3);
  saved[22] = saved[23] = 0;  // no value is kept there
  std::memset(saved.data() + 60, 0, 20);
  SaveRedEyeSettings(saved.data(), saved.size());
  EXPECT_EQ(CSettingsStore().GetInt("RedEye", "SRed", -1), saved[16]);
  int32_t right1 = 0;
  std::memcpy(&right1, saved.data() + 52, 4);
  EXPECT_EQ(CSettingsStore().GetInt("RedEye", "Right1", -1), right1);

  std::vector<uint8_t> loaded(80, 0);
  LoadRedEyeSettings(loaded.data(), loaded.size());
  EXPECT_EQ(loaded, saved);

  // A byte field takes the low 8 bits; a missing value keeps the block's.
  CSettingsStore().WriteInt("RedEye", "DBlue", 0x1234);
  CSettingsStore().WriteString("RedEye", "Degrade", nullptr);
  std::vector<uint8_t> defaults(80, 0x11);
  LoadRedEyeSettings(defaults.data(), defaults.size());
  EXPECT_EQ(defaults[21], 0x34);
  EXPECT_EQ(defaults[12], 0x11);
  EXPECT_EQ(defaults[60], 0x11);

  // A block of 20 bytes: nothing past its end is touched.
  std::vector<uint8_t> shortBlock(24, 0xAA);
  LoadRedEyeSettings(shortBlock.data(), 20);
  EXPECT_EQ(shortBlock[20], 0xAA);
  EXPECT_EQ(shortBlock[16], saved[16]);
}
