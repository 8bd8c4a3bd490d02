// The search's tests on a generated folder: pictures with and without EXIF
// dates, ranks and descriptions written through the description store.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "search/SearchFileFilter.h"
#include "search/SearchMatch.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

std::time_t LocalDate(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// FILETIME counts steps of 100 nanoseconds from 1601, so the seconds are multiplied by 10000000
// and the distance to 1970 is added. For example, 1 second becomes 116444736010000000. The first
// cast keeps the low 32 bits and the shift supplies the high ones.
FILETIME FileTimeOf(std::time_t when) {
  const uint64_t ticks = static_cast<uint64_t>(when) * 10000000ull + 116444736000000000ull;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Run plays the part of the folder walk: it opens the folder on the filter, applies the name
// pattern and then asks the filter about each file. The creation times come from created_ and not
// from the disk, where the fresh copies would all carry the time of the test run.
class SearchFileFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vmbtest::MakeScratchDir("search") / "trip";
    fs::create_directories(folder_);
    const fs::path exif = VMB_CAMERA_EXIF_DIR;
    fs::copy_file(exif / "CanonEOS450D.jpg", folder_ / "IMG_1.jpg");  // taken 2008-04-15
    fs::copy_file(exif / "NikonD70.jpg", folder_ / "IMG_2.jpg");      // taken 2004-11-21
    vmbtest::WritePicture(folder_ / "plain.jpg", vmbtest::MakeGradient(16, 16), vmbtest::PictureFormat::Jpeg);
    std::ofstream(folder_ / "notes.txt") << "not a picture";
    // The descriptions overlap on purpose. "beach" occurs in a ranked picture and in an unranked
    // text file, so adding a rank or a name pattern to the word visibly changes the result.
    Describe("IMG_1.jpg", "Sunset on the beach", DESCRANK_1);
    Describe("IMG_2.jpg", "city walk at night", DESCRANK_3);
    Describe("notes.txt", "beach packing list", DESCRANK_NONE);
    // Creation times, as a listing would report them.
    created_ = {{"IMG_1.jpg", LocalDate(2010, 1, 5)}, {"IMG_2.jpg", LocalDate(2012, 6, 1)},
                {"plain.jpg", LocalDate(2020, 3, 3)}, {"notes.txt", LocalDate(2020, 3, 4)}};
  }

  // A failed ASSERT leaves only this helper, not SetUp. DESCRANK_NONE writes no rank at all, so
  // notes.txt is a file with a description and without a stored rank.
  void Describe(const char* name, const char* text, emDescRank rank) {
    const std::string path = (folder_ / name).string();
    ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, path.c_str(), text));
    if (rank != DESCRANK_NONE) {
      ASSERT_TRUE(vmbDesc_SaveRank(nullptr, path.c_str(), rank));
    }
  }

  // The names of the folder that the query keeps, sorted.
  std::vector<std::string> Run(const CVfsSearchQuery& query, std::vector<int>* ranks = nullptr) {
    CSearchFileFilter filter(query);
    std::vector<std::pair<std::string, int>> found;
    // BeginFolder has to come before Matches for the files of that folder, and its path ends in a
    // slash. A refused folder gives an empty list.
    if (!filter.BeginFolder(folder_.string() + "/", false)) return {};
    for (const auto& [name, when] : created_) {
      if (!SearchNameMatches(query.FilePattern, name)) continue;
      const FILETIME created = FileTimeOf(when);
      // The rank starts at -1, a value no test expects, so a kept file whose rank was not filled
      // in would show up in the ranks list.
      int rank = -1;
      if (filter.Matches((folder_ / name).string(), name, &created, &rank)) found.emplace_back(name, rank);
    }
    // Names and ranks are sorted as pairs, so each rank stays with its file and the two lists come
    // out in the same order.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& [name, rank] : found) {
      names.push_back(name);
      if (ranks != nullptr) ranks->push_back(rank);
    }
    return names;
  }

  fs::path folder_;
  std::vector<std::pair<std::string, std::time_t>> created_;
};

// Each row changes a few fields against a query that keeps every file. The dates taken and the
// creation dates of the two camera pictures lie years apart, so a filter that used the wrong date
// basis would return other names.
TEST_F(SearchFileFilterTest, QueryTable) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* pattern;
    unsigned ranks;
    int dateBasis;
    std::time_t from, to;
    const char* words;
    int allWords, partial;
    Names want;
  };
  const std::time_t y2004 = LocalDate(2004, 1, 1), y2005 = LocalDate(2005, 1, 1);
  // y2008 is local midnight at the start of the day IMG_1.jpg was taken. As the earlier end of the
  // reversed range it still lets the picture in, since any time on that day is at or after it.
  const std::time_t y2008 = LocalDate(2008, 4, 15), y2009 = LocalDate(2009, 1, 1);
  const Case cases[] = {
      {"every file", "*.*", kSearchAnyRank, 0, 0, 0, "", 0, 0, {"IMG_1.jpg", "IMG_2.jpg", "notes.txt", "plain.jpg"}},
      {"pictures by name", "*.jpg", kSearchAnyRank, 0, 0, 0, "", 0, 0, {"IMG_1.jpg", "IMG_2.jpg", "plain.jpg"}},
      {"part of a name", "img", kSearchAnyRank, 0, 0, 0, "", 0, 0, {"IMG_1.jpg", "IMG_2.jpg"}},
      {"rank 1 or 3", "*.*", kSearchRank1 | kSearchRank3, 0, 0, 0, "", 0, 0, {"IMG_1.jpg", "IMG_2.jpg"}},
      {"without rank", "*.*", kSearchNoRank, 0, 0, 0, "", 0, 0, {"notes.txt", "plain.jpg"}},
      {"taken in 2004", "*.*", kSearchAnyRank, SEARCH_DATE_TAKEN, y2004, y2005, "", 0, 0, {"IMG_2.jpg"}},
      {"taken, ends reversed", "*.*", kSearchAnyRank, SEARCH_DATE_TAKEN, y2009, y2008, "", 0, 0, {"IMG_1.jpg"}},
      {"created in March 2020", "*.*", kSearchAnyRank, SEARCH_DATE_CREATED, LocalDate(2020, 3, 1),
       LocalDate(2020, 3, 31), "", 0, 0, {"notes.txt", "plain.jpg"}},
      {"one word", "*.*", kSearchAnyRank, 0, 0, 0, "beach", 0, 0, {"IMG_1.jpg", "notes.txt"}},
      {"any of two words", "*.*", kSearchAnyRank, 0, 0, 0, "SUNSET night", 0, 0, {"IMG_1.jpg", "IMG_2.jpg"}},
      {"all words", "*.*", kSearchAnyRank, 0, 0, 0, "beach list", 1, 0, {"notes.txt"}},
      {"partial word", "*.*", kSearchAnyRank, 0, 0, 0, "pack", 0, 1, {"notes.txt"}},
      {"words and rank", "*.jpg", kSearchRank1, 0, 0, 0, "beach", 0, 0, {"IMG_1.jpg"}},
      {"nothing", "*.png", kSearchAnyRank, 0, 0, 0, "", 0, 0, {}},
  };
  for (const Case& c : cases) {
    // A new query for each row keeps a field set by one case from reaching the next; fields the
    // table does not name, such as MatchCase, keep their defaults.
    CVfsSearchQuery query;
    query.FilePattern = c.pattern;
    query.RankMask = c.ranks;
    query.DateBasis = c.dateBasis;
    query.DateFrom = c.from;
    query.DateTo = c.to;
    query.Description = c.words;
    query.AllWords = c.allWords;
    query.PartialWords = c.partial;
    EXPECT_EQ(Run(query), c.want) << c.what;
  }
}

// The files do have ranks 1 and 3 in the description store. With kSearchAnyRank they are reported
// as 0, so a caller can rely on the reported rank only when the mask asks for particular ranks.
TEST_F(SearchFileFilterTest, RankIsKeptOnlyWithARankTest) {
  CVfsSearchQuery query;
  query.FilePattern = "IMG*";
  query.RankMask = kSearchAnyRank;
  std::vector<int> ranks;
  Run(query, &ranks);
  EXPECT_EQ(ranks, (std::vector<int>{0, 0}));
  // Run appends to the list it is given, so the zeros of the first run have to go before the
  // second.
  ranks.clear();
  query.RankMask = kSearchRank1 | kSearchRank3;
  Run(query, &ranks);
  EXPECT_EQ(ranks, (std::vector<int>{1, 3}));
}

TEST_F(SearchFileFilterTest, DamagedKeywordFileSkipsTheFolder) {
  CVfsSearchQuery query;
  query.FilePattern = "*.*";
  query.RankMask = kSearchAnyRank;
  query.Description = "beach";
  CSearchFileFilter filter(query);
  // Without a keyword file nothing has a description; the folder still opens.
  const fs::path empty = vmbtest::MakeScratchDir("empty");
  EXPECT_TRUE(filter.BeginFolder(empty.string() + "/", false));
  // The file x.jpg is never created, and a null creation time and a null rank are accepted here,
  // as the query has no date test and the caller wants no rank.
  EXPECT_FALSE(filter.Matches((empty / "x.jpg").string(), "x.jpg", nullptr, nullptr));
  // A keyword file cut short is not half read: the folder is passed over.
  const fs::path damaged = vmbtest::MakeScratchDir("damaged");
  // The length of 9 is needed because the literal contains zero bytes; without it the string would
  // end after its first byte. Binary mode writes the bytes unchanged.
  std::ofstream(damaged / "keyword.bas", std::ios::binary) << std::string("\x02\0\0\0beach", 9);
  EXPECT_FALSE(filter.BeginFolder(damaged.string() + "/", false));
  // The same filter opens a good folder after refusing a damaged one, so one bad keyword file does
  // not end a walk over many folders.
  EXPECT_TRUE(filter.BeginFolder(folder_.string() + "/", false));
}

}  // namespace
