/*
 * Builds small key trees in memory and checks that writing and parsing them agree. One sample tree
 * goes through SerializeHive, ParseHive and SerializeHive again; its bytes are then cut, extended
 * and altered to see them refused. A last pair of trees with clashing names must also fail to
 * parse.
 */
#include <gtest/gtest.h>

#include "platform/HiveFile.h"

using platform::hive::Key;

namespace {

Key SampleHive() {
  Key root;
  Key* sw = root.AddSubkey("Software");
  Key* app = sw->AddSubkey("Kavlo Systems")->AddSubkey("Kavlo Vimbra");
  // The explicit length 8 keeps the terminating zero as part of the data: seven letters plus one.
  app->SetValue("", 1, std::string("default\0", 8));
  app->SetValue("Count", 4, std::string("\x2A\0\0\0", 4));
  app->SetValue("Blob", 3, std::string("\x00\xFF\x10", 3));
  // Added last although it sorts before "Kavlo Systems", so index 0 in the round-trip test depends
  // on sorting.
  sw->AddSubkey("Another");
  return root;
}

}  // namespace

TEST(HiveFile, RoundTripKeepsKeysValuesAndOrder) {
  const std::string bytes = platform::hive::SerializeHive(SampleHive());
  Key back;
  std::string error;
  ASSERT_TRUE(platform::hive::ParseHive(bytes, back, error)) << error;
  EXPECT_EQ(platform::hive::SerializeHive(back), bytes);
  const Key* app = back.FindSubkey("SOFTWARE")->FindSubkey("kavlo systems")->FindSubkey("Kavlo VIMBRA");
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(app->values.size(), 3u);
  EXPECT_EQ(app->values[1].name, "Count");
  EXPECT_EQ(app->FindValue("BLOB")->data, std::string("\x00\xFF\x10", 3));
  // Sub-keys come back sorted without case.
  EXPECT_EQ(back.FindSubkey("Software")->subkeys[0]->name, "Another");
}

TEST(HiveFile, EveryTruncationAndCorruptionIsRefused) {
  const std::string good = platform::hive::SerializeHive(SampleHive());
  Key out;
  std::string error;
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(platform::hive::ParseHive(good.substr(0, n), out, error)) << "length " << n;
  }
  EXPECT_FALSE(platform::hive::ParseHive(good + "x", out, error));
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    // Flipping one bit makes the byte differ whatever it held: 0x56 becomes 0x16.
    bad[i] = static_cast<char>(bad[i] ^ 0x40);
    EXPECT_FALSE(platform::hive::ParseHive(bad, out, error)) << "byte " << i;
  }
  EXPECT_TRUE(out.subkeys.empty() && out.values.empty());
}

TEST(HiveFile, RepeatedNamesAreRefused) {
  Key dupKeys;
  // Fills the vectors directly instead of calling AddSubkey and SetValue, so two names that differ
  // only in case end up in one key.
  dupKeys.subkeys.push_back(std::make_unique<Key>());
  dupKeys.subkeys.back()->name = "Same";
  dupKeys.subkeys.push_back(std::make_unique<Key>());
  dupKeys.subkeys.back()->name = "SAME";
  Key dupValues;
  dupValues.values.push_back({"v", 4, "1234"});
  dupValues.values.push_back({"V", 4, "1234"});
  Key out;
  std::string error;
  EXPECT_FALSE(platform::hive::ParseHive(platform::hive::SerializeHive(dupKeys), out, error));
  EXPECT_FALSE(platform::hive::ParseHive(platform::hive::SerializeHive(dupValues), out, error));
}
