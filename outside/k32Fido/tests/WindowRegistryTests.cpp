/*
 * Takes one record through its life in the real registry folder: written, refused without
 * `replace`, removed, then not found again; the steps depend on their order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "k32Fido/WindowRegistry.h"

TEST(WindowRegistry, RegisterReplaceAndUnregister) {
  std::vector<uint8_t> rec(KFD_RECORD_SIZE, 0);
  // Low byte first: 0x39 + 0x30 * 256 = 57 + 12288 = 12345, the name of the file.
  rec[0] = 0x39;  // process 12345
  rec[1] = 0x30;
  rec[40] = 'X';
  ASSERT_TRUE(kfdRegister(rec.data(), 1));
  const auto file = kfdRegistryFolder() / "12345.wnd";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), KFD_RECORD_SIZE);
  EXPECT_FALSE(kfdRegister(rec.data(), 0)) << "a second record of the process only replaces";
  EXPECT_EQ(std::filesystem::status(kfdRegistryFolder()).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  EXPECT_TRUE(kfdUnregister(12345));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(kfdUnregister(12345));
  EXPECT_FALSE(kfdRegister(nullptr, 1));
}
