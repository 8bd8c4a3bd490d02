/*
 * Checks that typed paths are normalised and that the history keeps distinct entries, newest
 * first, up to 20, and survives a save and load through the settings store.
 */
#include <gtest/gtest.h>

#include "mainframe/PathHistory.h"
#include "settings/SettingsStore.h"

TEST(PathHistory, TypedTextIsTrimmedAndEndsWithASeparator) {
  EXPECT_EQ(CPathHistory::NormaliseTyped("  /home/u/Pics "), "/home/u/Pics/");
  EXPECT_EQ(CPathHistory::NormaliseTyped("/home/u/"), "/home/u/");
  EXPECT_EQ(CPathHistory::NormaliseTyped("   "), "");
  const std::string longPath = "/" + std::string(400, 'x');
  EXPECT_EQ(CPathHistory::NormaliseTyped(longPath), longPath + "/") << "never cut at 254";
}

TEST(PathHistory, MoveToTopLimitAndStore) {
  CPathHistory h;
  for (int i = 0; i < 6; ++i) h.Add("/f" + std::to_string(i) + "/");
  // The fifth entry (from the top) moves to the top; the count stays.
  const std::string fifth = h.Entries()[4];
  // With /f5/ on top, index 4 holds /f1/; adding it again moves it instead of duplicating it.
  h.Add(fifth);
  EXPECT_EQ(h.Entries().size(), 6u);
  EXPECT_EQ(h.Entries()[0], fifth);
  for (int i = 6; i < 30; ++i) h.Add("/f" + std::to_string(i) + "/");
  // Thirty distinct paths were added, so the ten oldest, /f0/ to /f9/, have dropped off.
  ASSERT_EQ(h.Entries().size(), 20u);
  EXPECT_EQ(h.Entries()[0], "/f29/");
  EXPECT_EQ(h.Entries()[19], "/f10/");
  h.Save();
  EXPECT_EQ(CSettingsStore().GetInt("BarSetting", "SearchContent", 0), 20);
  EXPECT_EQ(CSettingsStore().GetString("BarSetting", "HistoryContent0"), "/f29/");
  CPathHistory r;
  r.Load();
  EXPECT_EQ(r.Entries(), h.Entries());
}
