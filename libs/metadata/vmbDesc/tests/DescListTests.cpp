// The entry and list model: adding, finding, bounds.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vmbDesc/CvmbDescList.h"

// With one entry, 0 is the sole valid index; both the count itself and a negative index give null
// instead of an error.
TEST(DescList, GetAtOutsideTheListIsNull) {
  CvmbDescList list;
  list.fnAdd("a.jpg", DESCRANK_1, nullptr);
  EXPECT_EQ(list.fnGetAt(1, DESC_NO_REFRESH), nullptr);
  EXPECT_EQ(list.fnGetAt(-1, DESC_NO_REFRESH), nullptr);
  EXPECT_NE(list.fnGetAt(0, DESC_NO_REFRESH), nullptr);
}

// A look-up returns the first entry in list order that fits, not the closest fit: a.jpg gives
// entry 0 from /x/ although entry 1 has the bare name. /y/b.jpg gives entry 2, whose folder is
// /z/, because /y/ is the list's own folder.
TEST(DescList, FindItemMatchesNameAndFolderRules) {
  CvmbDescList list;
  list.fnSetPath("/y");
  // The list adds the closing slash itself, so callers may pass the folder without one.
  EXPECT_EQ(list.Path(), "/y/");
  list.fnAdd("/x/A.JPG", DESCRANK_1, nullptr);  // entry 0: folder /x/
  list.fnAdd("a.jpg", DESCRANK_2, nullptr);     // entry 1: no folder
  list.fnAdd("/z/b.jpg", DESCRANK_2, nullptr);  // entry 2: folder /z/

  struct Case {
    const char* path;
    int expected;
  } cases[] = {
      {"a.jpg", 0},         // a bare name matches the first entry of that name
      {"/X/a.jpg", 0},      // folders compare without case
      {"/y/b.jpg", 2},      // the list's own folder matches whatever the entry holds
      {"/w/b.jpg", -1},     // another folder does not
      {"/z/B.JPG", 2},
      {"missing.jpg", -1},
  };
  // DESC_FIND_ONLY leaves the list as it is, so a miss in one case cannot supply an entry for a
  // later one.
  for (const auto& c : cases) EXPECT_EQ(list.fnFindItem(c.path, DESC_FIND_ONLY), c.expected) << c.path;
}

// fnAdd does not look for duplicates: it appends and returns the index of the new entry, here 0
// and then 1 for the same path.
TEST(DescList, AddingTwiceGivesTwoEntriesAndFindTakesTheFirst) {
  CvmbDescList list;
  EXPECT_EQ(list.fnAdd("/p/a.jpg", "one", nullptr, DESCRANK_NONE), 0);
  EXPECT_EQ(list.fnAdd("/p/a.jpg", "two", nullptr, DESCRANK_NONE), 1);
  EXPECT_EQ(list.fnGetCount(), 2);
  EXPECT_EQ(list.fnFindItem("/p/a.jpg", DESC_FIND_ONLY), 0);
  // The folder of the path wins over the folder argument.
  list.fnAdd("/q/b.jpg", DESCRANK_NONE, "/other/");
  std::string folder;
  list.fnGetAt(2, DESC_NO_REFRESH)->fnGetPath(folder);
  EXPECT_EQ(folder, "/q/");
  list.fnAdd("c.jpg", DESCRANK_NONE, "/other/");
  list.fnGetAt(3, DESC_NO_REFRESH)->fnGetPath(folder);
  EXPECT_EQ(folder, "/other/");
  // The later entries move down by one, so the second a.jpg, with the text "two", is now at index
  // 0.
  list.fnRemoveAt(0);
  EXPECT_EQ(list.fnGetCount(), 3);
  std::string text;
  list.fnGetAt(0, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_EQ(text, "two");
}

TEST(DescList, FileNameFieldHolds259Bytes) {
  CvmbDescItem item;
  const std::string fits(259, 'n');
  item.fnSetFileName(fits.c_str());
  EXPECT_EQ(std::string(item.FileName()), fits);
  // A name that is too long is cut silently rather than refused.
  item.fnSetFileName(std::string(300, 'n').c_str());
  EXPECT_EQ(std::string(item.FileName()).size(), 259u);
  // A multibyte character at the cut is dropped whole.
  std::string accents;
  // 130 characters of 2 bytes each make 260 bytes, one over the limit. Cutting at 259 would leave
  // half of the last character, so the name ends at 258.
  for (int i = 0; i < 130; ++i) accents += "\xC3\xA9";
  item.fnSetFileName(accents.c_str());
  EXPECT_EQ(std::string(item.FileName()).size(), 258u);
}

// After the copy, clearing the extension of `a` must not reach `b`. If the two shared one buffer,
// `b` would lose its bytes or point at freed ones.
TEST(DescList, CopiesOwnTheirExtensionBytes) {
  CvmbDescItem a;
  const BYTE ext[3] = {7, 8, 9};
  a.fnSetRankExtendData(ext, 3, 2);
  CvmbDescItem b = a;
  a.fnSetRankExtendData(nullptr, 0, 1);
  ASSERT_EQ(b.fnGetRankExtenDataLength(), 3);
  EXPECT_EQ(b.RankExtendData()[2], 9);
  EXPECT_EQ(b.fnGetRankRecVersion(), 2);
  EXPECT_EQ(a.fnGetRankExtenDataLength(), 0);
  // Empty text counts as ASCII; a single byte above 0x7F is enough to make the answer false.
  EXPECT_TRUE(IsAsciiText(""));
  EXPECT_FALSE(IsAsciiText("caf\xC3\xA9"));
}

// Look-ups go through a name table, and callers can change names behind its back through the
// pointers they hold. Each step here makes such a table out of date and then checks that both the
// new name is found and the old one is not.
TEST(DescList, FindFollowsNamesChangedInPlaceAndRemovedEntries) {
  CvmbDescList list;
  list.fnSetPath("/p");
  for (const char* name : {"a.jpg", "\xC3\x89T\xC3\x89.JPG", "b.jpg", "c.jpg"}) list.fnAdd(name, DESCRANK_1, nullptr);
  // Case is ignored beyond ASCII too: the entry was added in capitals, ÉTÉ.JPG.
  EXPECT_EQ(list.fnFindItem("\xC3\xA9t\xC3\xA9.jpg", DESC_FIND_ONLY), 1);  // été.jpg

  // A caller renames an entry through the pointer it was handed, keeping
  // the pointer across a look-up.
  CvmbDescItem* b = list.fnGetAt(2, DESC_NO_REFRESH);
  // This miss comes before the rename on purpose: the look-up sees the old names, and the next one
  // has to notice the change.
  EXPECT_EQ(list.fnFindItem("renamed.jpg", DESC_FIND_ONLY), -1);
  b->fnSetFileName("Renamed.JPG");
  EXPECT_EQ(list.fnFindItem("renamed.jpg", DESC_FIND_ONLY), 2);
  EXPECT_EQ(list.fnFindItem("b.jpg", DESC_FIND_ONLY), -1);
  // An assignment brings its name along.
  CvmbDescItem other;
  other.fnSetFileName("other.jpg");
  *list.fnGetAt(3, DESC_NO_REFRESH) = other;
  EXPECT_EQ(list.fnFindItem("OTHER.JPG", DESC_FIND_ONLY), 3);
  EXPECT_EQ(list.fnFindItem("c.jpg", DESC_FIND_ONLY), -1);

  list.fnRemoveAt(0);
  EXPECT_EQ(list.fnFindItem("a.jpg", DESC_FIND_ONLY), -1);
  // Removing entry 0 shifts the rest, so the renamed entry goes from 2 to 1; a table still holding
  // the old index would answer 2.
  EXPECT_EQ(list.fnFindItem("renamed.jpg", DESC_FIND_ONLY), 1);
  // Three of the four entries are left, so the new one takes index 3, last in the list and not the
  // free place at the front.
  EXPECT_EQ(list.fnAdd("a.jpg", DESCRANK_2, nullptr), 3);
  EXPECT_EQ(list.fnFindItem("A.jpg", DESC_FIND_ONLY), 3);
  list.fnRemoveAll();
  EXPECT_EQ(list.fnFindItem("a.jpg", DESC_FIND_ONLY), -1);
}

// Four entries share one name apart from case, so the folder decides, and among those whose folder
// fits the lowest index wins. The list's own folder fits them all and therefore gives 0.
TEST(DescList, FindTakesTheFirstEntryOfTheNameWhoseFolderFits) {
  CvmbDescList list;
  list.fnSetPath("/list");
  list.fnAdd("/x/a.jpg", DESCRANK_1, nullptr);  // 0
  list.fnAdd("/y/A.JPG", DESCRANK_1, nullptr);  // 1
  list.fnAdd("/x/A.jpg", DESCRANK_1, nullptr);  // 2
  list.fnAdd("/y/a.jpg", DESCRANK_1, nullptr);  // 3
  EXPECT_EQ(list.fnFindItem("/Y/a.jpg", DESC_FIND_ONLY), 1);
  EXPECT_EQ(list.fnFindItem("/x/a.jpg", DESC_FIND_ONLY), 0);
  EXPECT_EQ(list.fnFindItem("/list/a.jpg", DESC_FIND_ONLY), 0);
  EXPECT_EQ(list.fnFindItem("/z/a.jpg", DESC_FIND_ONLY), -1);
  list.fnRemoveAt(0);
  // The other /x/ entry was at index 2 and has moved down to 1, past the /y/ entry that now stands
  // at 0.
  EXPECT_EQ(list.fnFindItem("/x/a.jpg", DESC_FIND_ONLY), 1);
}

namespace {

// Everything a caller can see of an entry.
std::string Describe(CvmbDescList& list) {
  // Puts the whole list into one string, a line per entry with its index, so that two lists can be
  // compared in order with a single check and gtest prints both when they differ.
  std::string out;
  for (int i = 0; i < list.fnGetCount(); ++i) {
    CvmbDescItem* item = list.fnGetAt(i, DESC_NO_REFRESH);
    std::string folder, text;
    item->fnGetPath(folder);
    item->fnGetItemText(text);
    out += std::to_string(i) + ":" + item->FileName() + "|" + folder + "|" + text + "|" +
           std::to_string(item->fnGetRank()) + "|" + std::to_string(item->fnIfUpDated()) + "|" +
           std::to_string(item->fnGetRankExtenDataLength()) + "\n";
  }
  return out;
}

}  // namespace

// Fills three lists alike and looks up the same names in three ways: one at a time, in one call,
// and in one call with keys made beforehand on several threads. The one-at-a-time result is the
// reference; indices and the lists left behind must match it, both with and without adding.
TEST(DescList, FindingManyNamesAtOnceMatchesFindingThemOneByOne) {
  const std::string longName = std::string(300, 'x') + ".jpg";  // held cut to 259 bytes
  // Enough names that the table grows while they are added, and that the
  // entries take a block of huge pages (2 MB), kept from one list for the next.
  std::vector<std::string> many;
  // The remainder by 6500 makes the last 500 names repeat the first 500, and the changing first
  // letter makes some repeats differ in case: 0 gives N0.jpg and 6500 gives n0.jpg. With adding
  // on, such a repeat has to find the entry added earlier in the same call.
  for (int i = 0; i < 7000; ++i) many.push_back((i % 7 ? "n" : "N") + std::to_string(i % 6500) + ".jpg");
  std::vector<const char*> manyNames;
  // The pointers refer to the strings inside `many`, so they are taken once it is full; growing it
  // afterwards could leave them dangling.
  for (const std::string& name : many) manyNames.push_back(name.c_str());
  struct Case {
    const char* what;
    void (*fill)(CvmbDescList&);
    std::vector<const char*> names;
  } cases[] = {
      {"empty list",
       [](CvmbDescList&) {},
       {"small00000.jpg", "Small00000.JPG", "small00001.jpg", "notes.txt", "clip.MOV",
        "\xC3\xA9t\xC3\xA9.jpg", "\xC3\x89T\xC3\x89.JPG",  // été / ÉTÉ
        "\xFF.jpg", "\xFE.jpg",                            // both fold to U+FFFD
        "c.tif", "C.TIFF", "c.TIF", "", longName.c_str(), "/q/d.jpg", "d.jpg", nullptr}},
      {"entries of other folders and of the same name",
       [](CvmbDescList& list) {
         list.fnSetPath("/list");
         list.fnAdd("/x/a.jpg", DESCRANK_1, nullptr);
         list.fnAdd("/y/A.JPG", "second", nullptr, DESCRANK_2);
         list.fnAdd("b.jpg", "text", nullptr, DESCRANK_NONE);
         list.fnAdd("\xC3\x89T\xC3\x89.jpg", DESCRANK_3, nullptr);
         list.fnAdd("B.jpg", DESCRANK_1, nullptr);
       },
       {"A.jpg", "b.JPG", "\xC3\xA9t\xC3\xA9.JPG", "new.jpg", "NEW.jpg", "movie.mov", "/y/a.jpg",
        "/list/new.jpg", "a.jpg"}},
      {"stale name table",
       [](CvmbDescList& list) {
         for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) list.fnAdd(name, DESCRANK_1, nullptr);
         list.fnRemoveAt(3);
         list.fnFindItem("a.jpg", DESC_FIND_ONLY);  // builds the table
         // Renames entry 1 after the table was built with b.jpg. A batch look-up that trusted the
         // table as it stood would still find b.jpg and miss renamed.jpg.
         list.fnGetAt(1, DESC_NO_REFRESH)->fnSetFileName("Renamed.JPG");
       },
       {"renamed.jpg", "b.jpg", "c.JPG", "d.jpg", "a.jpg"}},
      {"many names, some listed before",
       [](CvmbDescList& list) {
         // Lists every third number in capitals, 200 entries spread over five folders, so the
         // batch meets names already present as well as new ones.
         for (int i = 0; i < 600; i += 3) {
           list.fnAdd(("/f" + std::to_string(i % 5) + "/N" + std::to_string(i) + ".JPG").c_str(), DESCRANK_1,
                      nullptr);
         }
       },
       manyNames},
  };
  for (const auto& c : cases) {
    for (int add : {DESC_FIND_ONLY, DESC_ADD_IF_MISSING}) {
      SCOPED_TRACE(std::string(c.what) + (add ? ", adding" : ", finding only"));
      CvmbDescList one, many;
      c.fill(one);
      c.fill(many);
      // -2 is neither an index nor the -1 of a miss, so a slot the batch call fails to fill shows
      // up as a difference.
      std::vector<int> expected, got(c.names.size(), -2);
      for (const char* name : c.names) expected.push_back(one.fnFindItem(name, add));
      many.fnFindItems(c.names.data(), c.names.size(), add, got.data());
      EXPECT_EQ(got, expected);
      EXPECT_EQ(Describe(many), Describe(one));
      // The same keyed in parts on threads of their own first.
      CvmbDescList keyed;
      c.fill(keyed);
      std::vector<CvmbDescList::NameKey> keys(c.names.size());
      std::vector<std::thread> parts;
      for (size_t p = 0; p < 3; ++p) {
        parts.emplace_back([&, p] {
          // The bounds meet without gap or overlap even when the number of names is not a multiple
          // of 3: 5 names split into 0 to 1, 1 to 3 and 3 to 5, each end excluded. Each thread
          // gets the whole key array, and `p` is captured by value because the loop goes on
          // changing it.
          CvmbDescList::fnKeyNames(c.names.data(), c.names.size() * p / 3, c.names.size() * (p + 1) / 3, keys.data());
        });
      }
      // The keys may be used only after all the threads have ended.
      for (auto& part : parts) part.join();
      std::vector<int> gotKeyed(c.names.size(), -2);
      keyed.fnFindKeyedItems(c.names.data(), c.names.size(), keys.data(), add, gotKeyed.data());
      EXPECT_EQ(gotKeyed, expected);
      EXPECT_EQ(Describe(keyed), Describe(one));
      // Later look-ups and additions see the same list.
      EXPECT_EQ(many.fnAdd("Later.jpg", DESCRANK_1, nullptr), one.fnAdd("Later.jpg", DESCRANK_1, nullptr));
      for (const char* name : c.names) {
        // The null name was part of the batch, but building a std::string from null is undefined.
        if (!name) continue;
        std::string upper = name;
        // Raises ASCII letters only and leaves the bytes of UTF-8 characters alone, so the name
        // stays valid in its encoding.
        for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
        for (const std::string& n : {std::string(name), upper, std::string("later.JPG")})
          EXPECT_EQ(many.fnFindItem(n.c_str(), DESC_FIND_ONLY), one.fnFindItem(n.c_str(), DESC_FIND_ONLY)) << n;
      }
    }
  }
}
