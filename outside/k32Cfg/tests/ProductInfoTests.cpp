/*
 * Checks the product record, the key names and the about record through the exported calls,
 * including cut buffers and null arguments.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "k32Cfg/AboutInfo.h"
#include "k32Cfg/ProductInfo.h"

TEST(k32Cfg, ProductInformationAtItsByteOffsets) {
  BYTE raw[440];
  // Bytes the call fails to write stay 0xCC, so a missing ending zero or an uncleared reserved
  // byte shows up below.
  std::memset(raw, 0xCC, sizeof raw);
  ASSERT_TRUE(klcGetInfo(0, KLC_INFO_PRODUCT, raw));
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 64), "Kavlo Vimbra");
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 128), "8.5");
  LOGFONT lf;
  std::memcpy(&lf, raw + 288, sizeof lf);
  EXPECT_GT(std::strlen(lf.lfFaceName), 0u);

  PRODUCTINFO viaModule;
  ASSERT_TRUE(GetModuleInfo(nullptr, &viaModule, 0, 1));
  // Compares all 440 bytes, reserved ones included; viaModule starts uninitialised, so this call
  // too must write the whole record.
  EXPECT_EQ(std::memcmp(&viaModule, raw, sizeof raw), 0);

  EXPECT_FALSE(klcGetInfo(0, 12345, raw));
  EXPECT_FALSE(GetModuleInfo(nullptr, nullptr, 0, 1));
}

TEST(k32Cfg, KeyNamesMatchTheRecordAndFitTheirBuffers) {
  PRODUCTINFO info{};
  ASSERT_TRUE(klcGetInfo(0, KLC_INFO_PRODUCT, &info));
  char key[260], version[20];
  EXPECT_GT(klcProductKeyName(0, key), 0);
  EXPECT_GT(klcProductVersion(0, version), 0);
  EXPECT_STREQ(key, info.szProductKey);
  EXPECT_STREQ(version, info.szVersionKey);

  // Holds no zero at first, so the two-character text read back below ends only because the call
  // wrote its own.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(klcProductKeyName(0, small, 3), 2);
  EXPECT_EQ(std::string(small), std::string(info.szProductKey).substr(0, 2));
  EXPECT_EQ(klcProductVersion(0, nullptr, 20), 0);
  EXPECT_EQ(klcProductVersion(0, small, 0), 0);
}

TEST(k32Cfg, AboutRecordFilledAndReleased) {
  BYTE raw[104];
  // Filled with non-zero bytes, so the release check further down cannot pass on memory that was
  // zero from the start.
  std::memset(raw, 0xCC, sizeof raw);
  auto* info = reinterpret_cast<ABOUTDLGINFO*>(raw);
  ASSERT_TRUE(InitAboutDlgInfo(reinterpret_cast<HINSTANCE>(0x10), info));
  EXPECT_EQ(info->cbSize, 104u);
  EXPECT_EQ(info->hInstance, reinterpret_cast<HINSTANCE>(0x10));
  char key[260];
  klcProductKeyName(0, key);
  EXPECT_STREQ(info->pszProduct, key);
  EXPECT_GT(std::strlen(info->pszVersion), 0u);
  EXPECT_GT(std::strlen(info->pszCopyright), 0u);
  DestoryAboutDlgInfo(info);
  EXPECT_EQ(info->cbSize, 0u);
  EXPECT_EQ(info->pszProduct, nullptr);
  EXPECT_FALSE(InitAboutDlgInfo(nullptr, nullptr));
  DestoryAboutDlgInfo(nullptr);
}
