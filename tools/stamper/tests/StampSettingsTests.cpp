// The stamp choices kept under the host's product key, the first-run rule
// and the values a damaged store may hold.

#include <gtest/gtest.h>

#include "k32Cfg/ProductInfo.h"
#include "settings/SettingsStore.h"
#include "stamper/StampSettings.h"

using namespace stamper;

namespace {

// Product and version are joined by one backslash, the same shape that HostProductKey is expected
// to return below.
constexpr char kKey[] = "Stamp Settings Test\\1.0";

CSettingsStore Store() {
  CSettingsStore store;
  store.SetProductKey(kKey);
  return store;
}

TEST(StampSettings, KeptUnderTheHostsProductKey) {
  PRODUCTINFO info{};
  ASSERT_TRUE(GetModuleInfo(nullptr, &info, 0, 1));
  EXPECT_EQ(HostProductKey(nullptr), std::string(info.szProductKey) + "\\" + info.szVersionKey);

  StampSettings saved;
  saved.productKey = kKey;
  saved.text = "Kept here";
  saved.bold = 0;
  saved.size = "44";
  saved.fontColor = 0x00FF00;
  ASSERT_TRUE(saved.Save());
  EXPECT_EQ(Store().GetString(kStampSection, "StampText", ""), "Kept here");
  // A store with no product key set must answer with its fallback, which shows that the value went
  // under the test key and nowhere else.
  EXPECT_EQ(CSettingsStore().GetString(kStampSection, "StampText", "none"), "none");

  StampSettings loaded;
  loaded.productKey = kKey;
  loaded.Load("2026/01/01");
  EXPECT_EQ(loaded.text, "Kept here");
  EXPECT_EQ(loaded.bold, 0);
  EXPECT_EQ(loaded.size, "44");
  EXPECT_EQ(loaded.fontColor, 0x00FF00u);
}

TEST(StampSettings, FirstRunTakesOnlyTheTextAndBadValuesKeepTheirDefaults) {
  const CSettingsStore store = Store();
  // With FirstRun at 1, the text comes from Load's argument and the stored Bold of 0 is passed
  // over, so bold stays at 1.
  ASSERT_TRUE(store.WriteInt(kStampSection, "FirstRun", 1));
  ASSERT_TRUE(store.WriteString(kStampSection, "StampText", ""));
  ASSERT_TRUE(store.WriteInt(kStampSection, "Bold", 0));
  StampSettings first;
  first.productKey = kKey;
  first.Load("2026/01/01");
  EXPECT_EQ(first.text, "2026/01/01");
  EXPECT_EQ(first.bold, 1);

  // FirstRun has to be 0 here, or the values planted next would be ignored rather than checked.
  ASSERT_TRUE(store.WriteInt(kStampSection, "FirstRun", 0));
  ASSERT_TRUE(store.WriteInt(kStampSection, "Bold", 7));
  // 0x1000000 is one more than 0xFFFFFF, the largest 24-bit colour, so the default of 255 is
  // expected back.
  ASSERT_TRUE(store.WriteInt(kStampSection, "FontColor", 0x1000000));
  // A good value beside two bad ones must still be taken.
  ASSERT_TRUE(store.WriteInt(kStampSection, "Italic", 1));
  StampSettings later;
  later.productKey = kKey;
  later.Load("2026/01/01");
  EXPECT_EQ(later.bold, 1);
  EXPECT_EQ(later.fontColor, 255u);
  EXPECT_EQ(later.italic, 1);
}

}  // namespace
