// The find pane's logic: histories in their stored form, the query a search
// starts with, the search modes and which controls they leave enabled, and
// the settings kept between runs.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "search/FindPaneModel.h"
#include "settings/SettingsStore.h"

namespace {

// The calendar fields are read as local time, and tm_isdst = -1 lets mktime work out whether
// daylight saving applies. The value therefore depends on the machine's time zone, so the tests
// compare it only with times derived from the same start.
std::time_t Local(int y, int mo, int d, int h) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace

// Parsing takes the text before the first comma as the current text and each further piece that a
// comma closes as an entry. Formatting writes a comma after every item, the last one included,
// which is why "a,b" loses its "b" while "a,b," would keep it.
TEST(FindPaneHistory, StoredFormReadsAndWritesWithoutALimit) {
  struct Case {
    const char* stored;
    ComboHistory read;
  } cases[] = {
      {"a,b,c,", {"a", {"b", "c"}}},
      {"a,b", {"a", {}}},  // text after the last comma is ignored
      {"", {"", {}}},
      {",x,", {"", {"x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(ParseComboHistory(c.stored), c.read);
  }
  EXPECT_EQ(FormatComboHistory({"a", {"b", "c"}}), "a,b,c,");

  // Eleven texts of 261 bytes overflowed the old fixed buffer of 2600 bytes.
  ComboHistory big{std::string(261, 't'), {}};
  // The loop adds ten entries that differ in their first 260 bytes and end in "!", so a cut or
  // swapped entry shows up in the round trip. Each of the eleven texts takes 261 bytes and a
  // comma, 11 * 262 = 2882 bytes in all.
  for (int i = 0; i < 10; ++i) big.entries.push_back(std::string(260, static_cast<char>('a' + i)) + "!");
  const std::string stored = FormatComboHistory(big);
  EXPECT_EQ(stored.size(), 11u * 262u);
  EXPECT_EQ(ParseComboHistory(stored), big);
}

TEST(FindPaneHistory, AddPutsTheTextOnTopAndKeepsTen) {
  std::vector<std::string> list{"Beach", "city"};
  AddToComboHistory(list, 10, "");
  EXPECT_EQ(list, (std::vector<std::string>{"Beach", "city"}));
  AddToComboHistory(list, 10, "CITY");
  EXPECT_EQ(list, (std::vector<std::string>{"CITY", "Beach"})) << "the entry in other letter case goes";
  // Twelve additions go on top of the two entries already there. The limit of ten drops from the
  // bottom, so Beach, CITY, w0 and w1 go and w11 down to w2 remain.
  for (int i = 0; i < 12; ++i) AddToComboHistory(list, 10, "w" + std::to_string(i));
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "w11");
  EXPECT_EQ(list.back(), "w2");
}

// One model is changed step by step, so a later expectation also rests on the values set above it.
// BuildQuery takes the current time as an argument, which lets a fixed start stand in for the
// clock.
TEST(FindPaneQuery, QueryFromThePanesValues) {
  CFindPaneModel m;
  m.lookIn.text = "/photos";
  CVfsSearchQuery q = m.BuildQuery(0);
  EXPECT_EQ(q.FilePattern, "*.*");
  EXPECT_EQ(q.RankMask, kSearchAnyRank);
  EXPECT_EQ(q.LookIn, "/photos");
  EXPECT_EQ(q.IncludeSubfolders, 1);
  EXPECT_EQ(q.DateBasis, SEARCH_DATE_NONE);
  EXPECT_EQ(q.DateFrom, 0);

  m.page1.fileName.text = "*.jpg";
  m.page1.radio = 1;
  // With the radio at 1 the boxes decide the mask. Clearing the three ranks and ticking only the
  // unrated box must give exactly kSearchNoRank.
  m.page1.rankA = m.page1.rankB = m.page1.rankC = 0;
  m.page1.unrated = 1;
  m.page2.description.text = "beach";
  m.page2.radio = 1;
  m.page3.basis = SEARCH_DATE_TAKEN;
  m.page3.radio = 1;
  m.page3.count = 2;
  m.page3.unit = FIND_MONTHS;
  const std::time_t start = Local(2004, 8, 31, 12);
  q = m.BuildQuery(start);
  EXPECT_EQ(q.FilePattern, "*.jpg");
  EXPECT_EQ(q.RankMask, kSearchNoRank) << "only files without a rank";
  EXPECT_EQ(q.Description, "beach");
  EXPECT_EQ(q.AllWords, 1);
  EXPECT_EQ(q.PartialWords, 1);
  EXPECT_EQ(q.DateTo, start);
  // The range is measured in elapsed seconds back from start: 62 * 86400 = 5356800.
  EXPECT_EQ(q.DateFrom, start - 62 * 86400) << "two months of 31 days";

  m.page1.unrated = 0;
  EXPECT_EQ(m.BuildQuery(start).RankMask, 0u) << "no box ticked matches nothing";
  // A unit of -1 gives no span to count back, so DateFrom falls to 0 rather than to a time based
  // on the count.
  m.page3.unit = -1;
  EXPECT_EQ(m.BuildQuery(start).DateFrom, 0);
  // With the radio at 0 the two stored times are used instead of count and unit. They go into the
  // query unsorted, 100 before 50, because PassesDateTest accepts the ends in either order.
  m.page3.radio = 0;
  m.page3.from = 100;
  m.page3.to = 50;
  EXPECT_EQ(m.BuildQuery(start).DateFrom, 100);
  EXPECT_EQ(m.BuildQuery(start).DateTo, 50);

  // The disc catalog ignores ranks, descriptions and the date taken.
  m.page1.radio = 1;
  m.SetSearchMode(FIND_CATALOG, "Album", "Catalog");
  q = m.BuildQuery(start);
  EXPECT_EQ(q.LookIn, "Catalog");
  // The boxes are still all clear, which gave a mask of 0 in folder mode. The catalog has to
  // override that, or it would find nothing.
  EXPECT_EQ(q.RankMask, kSearchAnyRank);
  EXPECT_EQ(q.Description, "");
  EXPECT_EQ(q.DateBasis, SEARCH_DATE_NONE);
  m.page3.basis = SEARCH_DATE_CREATED;
  EXPECT_EQ(m.BuildQuery(start).DateBasis, SEARCH_DATE_CREATED);
}

// Enabling returns a snapshot, so it is called again after each change. The mode switches are
// checked in both directions because the radio and the look-in text have to be kept while another
// mode replaces them.
TEST(FindPaneModes, ModesMoveTheLookInAndEnableTheirControls) {
  CFindPaneModel m;
  m.lookIn.text = "/photos";
  m.page1.radio = 1;
  FindEnabling e = m.Enabling();
  EXPECT_TRUE(e.lookIn && e.browse && e.subfolders && e.page2 && e.rankRadios && e.rankBoxes && e.find);
  EXPECT_FALSE(e.stop);
  EXPECT_FALSE(e.dateRadios) << "no date basis chosen";

  m.SetSearchMode(FIND_CATALOG, "Album", "Catalog");
  e = m.Enabling();
  EXPECT_FALSE(e.lookIn || e.page2 || e.rankRadios || e.rankBoxes);
  EXPECT_TRUE(e.browse && e.subfolders);
  EXPECT_EQ(m.page1.radio, 0);
  m.SetSearchMode(FIND_FOLDERS, "Album", "Catalog");
  EXPECT_EQ(m.page1.radio, 1) << "the radio choice comes back";
  EXPECT_EQ(m.lookIn.text, "/photos") << "and the look-in folder";

  m.SetSearchMode(FIND_ALBUM, "Album", "Catalog");
  EXPECT_EQ(m.lookIn.text, "Album");
  e = m.Enabling();
  EXPECT_FALSE(e.lookIn || e.browse || e.subfolders);
  EXPECT_TRUE(e.page2);
  // The names passed here are empty, so the folder that comes back can only be the one the model
  // kept when it left folder mode.
  m.SetSearchMode(FIND_FOLDERS, "", "");
  EXPECT_EQ(m.lookIn.text, "/photos");

  m.page3.basis = SEARCH_DATE_TAKEN;
  m.page3.radio = 1;
  e = m.Enabling();
  EXPECT_TRUE(e.dateRadios && e.dateDuring);
  EXPECT_FALSE(e.datePickers);
  // The mode is still FIND_FOLDERS, so this checks the effect of SetDateTaken by itself, apart
  // from a switch to the catalog.
  m.SetDateTaken(false);
  EXPECT_FALSE(m.Enabling().dateRadios) << "the date taken is not offered in the catalog";

  m.enabled = false;  // a search runs
  e = m.Enabling();
  EXPECT_TRUE(e.stop);
  EXPECT_FALSE(e.find || e.lookIn || e.page1 || e.page2 || e.page3 || e.modeButtons);
}

// The first Load must meet a store without times for the pane, otherwise 1000 would not come back
// as the default. Save then has to run before the second model loads.
TEST(FindPaneSettings, ValuesSurviveARestart) {
  CFindPaneModel first;
  first.Load(1000);
  EXPECT_EQ(first.page3.from, 1000) << "no stored times: now";
  EXPECT_EQ(first.page3.unit, FIND_MONTHS);
  EXPECT_EQ(first.page2.partial, 1);
  first.lookIn = {"/photos", {"/photos", "/old"}};
  first.page1.fileName = {"*.jpg", {"*.jpg", "a,b"}};
  first.page1.includeZip = 1;
  // The initialisers follow the member order: basis, radio, from, to, count and unit come first.
  // The unit differs from the loaded default of FIND_MONTHS, so a unit that was not stored would
  // be noticed.
  first.page3 = {SEARCH_DATE_CREATED, 1, 1100000000, 1200000000, 7, FIND_WEEKS, true};
  first.Save();

  CFindPaneModel second;
  // The time 5 differs from both stored times, so a fallback to the current time cannot pass for a
  // stored value.
  second.Load(5);
  EXPECT_EQ(second.lookIn, first.lookIn);
  EXPECT_EQ(second.page1.fileName.entries, (std::vector<std::string>{"*.jpg", "a", "b"}))
      << "a comma inside an entry splits it, as the stored form always did";
  EXPECT_EQ(second.page1.includeZip, 0) << "the include-zip box starts cleared";
  EXPECT_EQ(second.page3.basis, SEARCH_DATE_CREATED);
  EXPECT_EQ(second.page3.from, 1100000000);
  EXPECT_EQ(second.page3.to, 1200000000);
  EXPECT_EQ(second.page3.count, 7);
  EXPECT_EQ(second.page3.unit, FIND_WEEKS);
  // The value saved is 1 even though Load leaves the box cleared. The default of -1 would reveal a
  // key that was never written.
  EXPECT_EQ(CSettingsStore().GetInt(CFindPaneModel::kSection, "Page1_WithZIP", -1), 1);
}
