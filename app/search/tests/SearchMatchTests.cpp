/*
 * Checks the rules that decide whether a file is a search result, without touching a disk: name
 * patterns, ranks, dates and description words. The query carries the settings, and each rule is a
 * free function called on plain values. Two small tables with state complete the picture: one
 * hands out display names that do not clash, the other keeps result numbers steady while results
 * are removed. Their answers depend on the calls made before, so the order of calls in those tests
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/SearchMatch.h"

namespace {

// A new query has a RankMask of 0, which lets no ranked file pass, so whoever builds a query must
// set the mask.
TEST(SearchQuery, DefaultsAndCopy) {
  CVfsSearchQuery query;
  EXPECT_EQ(query.type, VFS_SOURCE_SEARCH);
  EXPECT_EQ(query.size, kSearchQuerySize);
  EXPECT_EQ(query.RankMask, 0u);
  EXPECT_EQ(query.LikenessEnabled, 1);
  query.SetName("Search");
  query.FilePattern = "*.jpg";
  query.DateTo = 99;
  CVfsSearchQuery copy;
  // The copy is constructed first and then assigned, so this exercises the assignment operator and
  // not the copy constructor.
  copy = query;
  EXPECT_STREQ(copy.name, "Search");
  EXPECT_EQ(copy.FilePattern, "*.jpg");
  EXPECT_EQ(copy.DateTo, 99);
}

TEST(SearchMatch, NamePatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.jpg", "photo.jpg", true},
      {"*.jpg", "PHOTO.JPG", true},
      {"*.jpg", "x.jpg.bak", true},  // the pattern is open at its end
      {"*.jpg", "a.b.jpg", true},
      {"*.jpg", "photo.png", false},
      {"IMG", "my_img_2.tif", true},  // ... and at its start
      {"IMG_?.jpg", "IMG_1.jpg", true},
      {"IMG_?.jpg", "IMG_12.png", false},
      {"*.*", "README", true},
      {"", "anything", false},  // no pattern finds nothing
  };
  for (const Case& c : cases) EXPECT_EQ(SearchNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // A star is added only at an end that lacks one: "*.jpg" gains one at its end, "a" gains two,
  // and "*.*" stays as it is. This carries the open ends of the name test over to the listing
  // pattern.
  EXPECT_EQ(MakeSearchEnumPattern("*.jpg"), "*.jpg*");
  EXPECT_EQ(MakeSearchEnumPattern("*.*"), "*.*");
  EXPECT_EQ(MakeSearchEnumPattern("a"), "*a*");
}

TEST(SearchMatch, RanksAndDates) {
  struct RankCase {
    unsigned mask;
    int rank;
    bool pass;
  };
  // A rank outside the known ones counts as no rank, so 7 passes kSearchNoRank. An empty mask
  // turns even a ranked file away.
  const RankCase ranks[] = {
      {kSearchAnyRank, 0, true}, {kSearchAnyRank, 3, true}, {kSearchNoRank, 0, true},
      {kSearchNoRank, 2, false}, {kSearchNoRank, 7, true},  {kSearchRank1 | kSearchRank3, 3, true},
      {kSearchRank1 | kSearchRank3, 2, false}, {0, 1, false},
  };
  for (const RankCase& c : ranks) EXPECT_EQ(PassesRankTest(c.mask, c.rank), c.pass) << c.mask << " " << c.rank;

  CVfsSearchQuery query;
  EXPECT_TRUE(PassesDateTest(query, false, 0));  // no date test
  query.DateBasis = SEARCH_DATE_TAKEN;
  query.DateFrom = 2000;  // later end first: the same range
  query.DateTo = 1000;
  EXPECT_TRUE(PassesDateTest(query, true, 1000));
  EXPECT_TRUE(PassesDateTest(query, true, 2000));
  EXPECT_FALSE(PassesDateTest(query, true, 999));
  EXPECT_FALSE(PassesDateTest(query, true, 2001));
  EXPECT_FALSE(PassesDateTest(query, false, 1500));  // no date, never a result
}

TEST(SearchMatch, DescriptionWords) {
  struct Case {
    const char* words;
    int allWords, partial, matchCase;
    const char* description;
    bool pass;
  };
  // In the straße row only the ASCII letters need folding, as STRAßE already holds the same ß. The
  // row "beach " against "a city walk" guards the partial search: an empty last word would be
  // contained in every text and match it.
  const Case cases[] = {
      {"beach sun", 0, 0, 0, "a day at the BEACH", true},
      {"beach sun", 1, 0, 0, "a day at the beach", false},
      {"beach sun", 1, 0, 0, "sun on the beach", true},
      {"bea", 0, 0, 0, "the beach", false},  // whole words only
      {"bea", 0, 1, 0, "the beach", true},
      {"bea ach", 1, 1, 0, "the beach", true},
      {"bea ach", 1, 1, 0, "the bear", false},
      {"Beach", 0, 0, 1, "the beach", false},
      {"Beach", 0, 0, 1, "the Beach", true},
      {"straße", 0, 0, 0, "STRASSE oder STRAßE", true},
      {"beach", 0, 1, 0, "", false},  // no description, no match
      {"beach ", 0, 1, 0, "a city walk", false},  // a trailing blank adds no word
      {"beach ", 1, 0, 0, "beach", true},
      {"   ", 0, 0, 0, "anything", true},  // only blanks: any described file
      {"   ", 0, 0, 0, "", false},
  };
  for (const Case& c : cases) {
    CVfsSearchQuery query;
    query.Description = c.words;
    query.AllWords = c.allWords;
    query.PartialWords = c.partial;
    query.MatchCase = c.matchCase;
    // The words are split once and passed in beside the query. Both calls must see the same
    // MatchCase, or the prepared words would not fit the comparison.
    const std::vector<std::string> words = SplitSearchWords(query.Description, query.MatchCase != 0);
    EXPECT_EQ(PassesDescriptionTest(query, words, c.description), c.pass)
        << "'" << c.words << "' in '" << c.description << "'";
  }
}

TEST(SearchMatch, DisplayNamesStayUnique) {
  CSearchNameTable names;
  // Names compare without case but keep their own spelling, so img_1.JPG is the third of its name
  // and gets #2. A name without an extension gets its number and a closing dot. The real name
  // "IMG_1 (#1).jpg" meets one already made up and is numbered in turn.
  const char* found[] = {"IMG_1.jpg", "IMG_1.jpg", "img_1.JPG", "README", "readme", "IMG_1 (#1).jpg", "a.b.c"};
  const char* shown[] = {"IMG_1.jpg", "IMG_1 (#1).jpg", "img_1 (#2).JPG", "README", "readme (#1).",
                         "IMG_1 (#1) (#1).jpg", "a.b.c"};
  for (size_t i = 0; i < std::size(found); ++i) EXPECT_EQ(names.MakeUnique(found[i]), shown[i]) << found[i];
  names.Clear();
  EXPECT_EQ(names.MakeUnique("IMG_1.jpg"), "IMG_1.jpg");
}

TEST(SearchMatch, ResultNumbersSurviveDeletes) {
  CSearchNumberMap numbers;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(numbers.Append(i), i);
  EXPECT_TRUE(numbers.Remove(3));
  EXPECT_TRUE(numbers.Remove(7));
  EXPECT_FALSE(numbers.Remove(7));
  EXPECT_FALSE(numbers.Remove(10));
  // A number maps to itself less the removed numbers below it: 4 becomes 3 after the removal of 3,
  // and 8 becomes 6 after 3 and 7 have gone. Removed numbers give -1.
  const int want[] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(numbers.PositionOf(n), want[n]) << n;
  EXPECT_EQ(numbers.NumberAt(3), 4);
  // The argument is the position of the new result, 8 after two of ten were removed. The number
  // goes on to 10, so a removed result's number is never given to another here.
  EXPECT_EQ(numbers.Append(8), 10);
}

}  // namespace
