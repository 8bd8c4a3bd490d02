// The exported load and save functions and the rank cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SideFileBytes.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;
using vmbtest::ReadFile;
using vmbtest::WriteFile;
using descbytes::KeywordRecord;
using descbytes::Le32;

namespace {

// Only builds the path and creates no file. The callers use c_str() of the temporary within the
// same call, for which it stays alive.
std::string P(const fs::path& dir, const char* name) { return (dir / name).string(); }

// The rank cache behind the exported functions is one static object that outlives each test, so a
// test may start with another folder cached. Two folders let a test move the cache from one to the
// other.
class DescExports : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("photos");
    other = vmbtest::MakeScratchDir("more");
  }
  // Folders carry a trailing '/', the form in which Split returns them and in which the entries'
  // paths are compared below.
  std::string Folder(const fs::path& d) { return d.string() + "/"; }
  fs::path dir, other;
};

}  // namespace

TEST_F(DescExports, RankOfAnUnrankedPictureIsZeroButOtherFilesHaveNone) {
  // Starts at a rank other than the expected one, so that the check below proves the call wrote
  // DESCRANK_NONE.
  emDescRank rank = DESCRANK_3;
  EXPECT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "new.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_NONE);
  // The name is no picture's, so fnFindItem adds no entry and the query fails instead of reporting
  // rank zero.
  EXPECT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "notes.txt").c_str(), rank), 0);
}

TEST_F(DescExports, RankQueriesSeeTheRankFileAsItIsOnDisk) {
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(dir, "a.jpg").c_str(), DESCRANK_2), 1);
  // This moves the cache to the other folder, so the query that follows has to read the first
  // folder's file again.
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(other, "b.jpg").c_str(), DESCRANK_1), 1);
  emDescRank rank;
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "a.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_2);
  // The file is written by other means while the folder is cached.
  CvmbDescList changed;
  changed.fnSetPath(dir.c_str());
  changed.fnAdd("a.jpg", DESCRANK_3, nullptr);
  // Saving through the list itself bypasses the exported functions, so nothing invalidates the
  // cache. Only the changed file stamp can make the next query read the file again.
  ASSERT_EQ(changed.fnSerialize(DESC_SAVE, DESCLIST_RANK), 1);
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "a.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_3);
  // A missing file also differs from the remembered stamp. The reload then finds no file and
  // succeeds with an empty list, so a.jpg is added anew without a rank.
  fs::remove(dir / "VmbRank.vmb");
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "a.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_NONE);
}

TEST_F(DescExports, ClearingTheOnlyRankRemovesTheRankFile) {
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(dir, "a.jpg").c_str(), DESCRANK_1), 1);
  ASSERT_TRUE(fs::exists(dir / "VmbRank.vmb"));
  // With no ranked entry left, fnSerialize_Rank removes the file instead of writing one with an
  // empty array.
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(dir, "a.jpg").c_str(), DESCRANK_NONE), 1);
  EXPECT_FALSE(fs::exists(dir / "VmbRank.vmb"));
}

TEST_F(DescExports, LoadingFilesOfOneFolderGivesFirstThenTheRestBackwards) {
  WriteFile(dir / "keyword.bas", Le32(3) + KeywordRecord("a.jpg", "A") + KeywordRecord("b.jpg", "B") +
                                     KeywordRecord("c.jpg", "C"));
  CvmbDescList list;
  const std::vector<std::string> files = {P(dir, "a.jpg"), P(dir, "b.jpg"), P(dir, "c.jpg"),
                                          P(dir, "undescribed.png")};
  // This overload ignores its mode and reads both files. undescribed.png has no record in either,
  // and the lookup is find-only, so it is skipped and three entries remain.
  ASSERT_EQ(vmbLoadDescList(nullptr, files, &list, DESCLIST_DESC), 1);
  ASSERT_EQ(list.fnGetCount(), 3);
  // The first file is taken first, then index 3 (the png, skipped), 2 (c.jpg) and 1 (b.jpg).
  const char* expected[] = {"a.jpg", "c.jpg", "b.jpg"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(list.fnGetAt(i, DESC_NO_REFRESH)->FileName(), expected[i]);
    std::string folder;
    list.fnGetAt(i, DESC_NO_REFRESH)->fnGetPath(folder);
    EXPECT_EQ(folder, Folder(dir));
  }
}

TEST_F(DescExports, SavingEntriesOfTwoFoldersKeepsTheirOtherEntries) {
  WriteFile(dir / "keyword.bas", Le32(2) + KeywordRecord("a.jpg", "old a") + KeywordRecord("keep.jpg", "kept"));
  WriteFile(other / "keyword.bas", Le32(1) + KeywordRecord("b.jpg", "old b"));
  CvmbDescList list;
  // The entries are added by full path, and the save groups them by the folder each one carries.
  // For each group it reads the folder's files, replaces or adds the group's entries, and writes
  // both files back, which is how keep.jpg survives.
  list.fnAdd(P(dir, "a.jpg").c_str(), "new a", nullptr, DESCRANK_NONE);
  list.fnAdd(P(other, "b.jpg").c_str(), "", nullptr, DESCRANK_2);
  ASSERT_EQ(vmbSaveDescList(nullptr, &list, DESCLIST_BOTH), 1);

  CvmbDescList first, second;
  ASSERT_EQ(vmbLoadDescList(nullptr, Folder(dir).c_str(), &first, DESCLIST_BOTH), 1);
  ASSERT_EQ(first.fnGetCount(), 2);
  std::string text;
  first.fnGetAt(0, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_EQ(text, "new a");
  first.fnGetAt(1, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_EQ(text, "kept");
  ASSERT_EQ(vmbLoadDescList(nullptr, Folder(other).c_str(), &second, DESCLIST_BOTH), 1);
  ASSERT_EQ(second.fnGetCount(), 1) << "the emptied description leaves only the rank";
  EXPECT_TRUE(second.fnGetAt(0, DESC_NO_REFRESH)->fnItemTextIsEmpty());
  EXPECT_EQ(second.fnGetAt(0, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_2);
  // b.jpg was the only described entry, so emptying it removes the keyword file. The entry counted
  // above comes from the rank file alone.
  EXPECT_FALSE(fs::exists(other / "keyword.bas"));
}

TEST_F(DescExports, DescriptionOfOneFileRoundTrips) {
  // There is no picture at this path, so the text can come back only from keyword.bas.
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, P(dir, "a.jpg").c_str(), "Lighthouse"), 1);
  std::string text;
  ASSERT_EQ(vmbDesc_LoadDesc(nullptr, P(dir, "a.jpg").c_str(), text), 1);
  EXPECT_EQ(text, "Lighthouse");
  EXPECT_EQ(vmbDesc_LoadDesc(nullptr, P(dir, "readme.txt").c_str(), text), 0);
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, P(dir, "a.jpg").c_str(), ""), 1);
  EXPECT_FALSE(fs::exists(dir / "keyword.bas"));
}

namespace {

// The copies of a folder's side file kept aside as damaged.
std::vector<fs::path> KeptAside(const fs::path& dir, const std::string& name) {
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(dir)) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The live file
    // lacks the ".damaged-" part and is not counted.
    if (e.path().filename().string().rfind(name + ".damaged-", 0) == 0) aside.push_back(e.path());
  }
  return aside;
}

}  // namespace

// A keyword or rank file that does not read whole (left empty or zeroed by a
// crash, or cut short) is never loaded as if whole; a save keeps it aside as
// it is and writes what could be read with the change, and the saves after
// it go on as usual.
TEST_F(DescExports, DamagedFilesAreKeptAsideAndDoNotBlockLaterSaves) {
  struct Case {
    const char* what;
    std::string bytes;
    int readable;  // entries read before the damage
  } cases[] = {
      {"empty", "", 0},
      {"zeroed", std::string(4096, '\0'), 0},
      // The second record's description is cut short.
      {"cut short", Le32(2) + KeywordRecord("a.jpg", "A") + KeywordRecord("b.jpg", "BBBBBBBBB").substr(0, 263), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before left a keyword.bas and a copy kept aside. Both must go, or the count of
    // exactly one copy would fail.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    WriteFile(dir / "keyword.bas", c.bytes);
    CvmbDescList list;
    // Loading by file names takes nothing from a folder that fails to read, so the list is still
    // empty for the next load, which does keep the entries read before the damage.
    EXPECT_EQ(vmbLoadDescList(nullptr, std::vector<std::string>{P(dir, "a.jpg")}, &list, DESCLIST_BOTH), 0);
    EXPECT_EQ(vmbLoadDescList(nullptr, Folder(dir).c_str(), &list, DESCLIST_DESC), 0);
    EXPECT_EQ(list.fnGetCount(), c.readable) << "what was read before the damage stays";

    // The load reports the file as damaged, not as impossible to open, and only because of that
    // does the save go on.
    ASSERT_EQ(vmbDesc_SaveDesc(nullptr, P(dir, "c.jpg").c_str(), "changed"), 1);
    const auto aside = KeptAside(dir, "keyword.bas");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), c.bytes);
    CvmbDescList after;
    ASSERT_EQ(vmbLoadDescList(nullptr, Folder(dir).c_str(), &after, DESCLIST_DESC), 1);
    // c.jpg is new in every case: the counts are 0 + 1, 0 + 1 and, for the file cut short, 1 + 1 =
    // 2.
    EXPECT_EQ(after.fnGetCount(), c.readable + 1);
    std::string text;
    ASSERT_EQ(vmbDesc_LoadDesc(nullptr, P(dir, "c.jpg").c_str(), text), 1);
    EXPECT_EQ(text, "changed");
    // The next save finds a whole file and keeps nothing more aside.
    ASSERT_EQ(vmbDesc_SaveDesc(nullptr, P(dir, "d.jpg").c_str(), "next"), 1);
    EXPECT_EQ(KeptAside(dir, "keyword.bas").size(), 1u);
  }

  // The explicit length 6 keeps the zero bytes in the string. The class tag is whole (0x0E is the
  // 14 letters of the name), but the header's text announces 0x30 = 48 characters and none follow.
  const std::string badRank = std::string("\xFF\xFF\x01\x00\x0E\x00", 6) + "CvmbRankHeader" + "\x30";
  WriteFile(dir / "VmbRank.vmb", badRank);
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(dir, "a.jpg").c_str(), DESCRANK_1), 1);
  const auto aside = KeptAside(dir, "VmbRank.vmb");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), badRank);
  // The first save marked the cache readable again and stamped the new file, so this one adds to
  // the same list and a.jpg's rank stays.
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(dir, "b.jpg").c_str(), DESCRANK_2), 1);
  emDescRank rank = DESCRANK_NONE;
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "a.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_1);
  EXPECT_EQ(KeptAside(dir, "VmbRank.vmb").size(), 1u);
}

// A folder list saved over an unreadable keyword file keeps it aside too.
TEST_F(DescExports, AnUnreadableKeywordFileIsKeptAsideBeforeAListReplacesIt) {
  const std::string zeroed(4096, '\0');
  WriteFile(dir / "keyword.bas", zeroed);
  CvmbDescList list;
  EXPECT_EQ(vmbLoadDescList(nullptr, Folder(dir).c_str(), &list, DESCLIST_BOTH), 0);
  list.fnAdd("a.jpg", "words", nullptr, DESCRANK_NONE);
  // The merge with the unreadable file fails and is passed over. The write then sets that file
  // aside before replacing it.
  ASSERT_EQ(vmbSaveDescList(nullptr, Folder(dir).c_str(), &list, DESCLIST_BOTH), 1);
  const auto aside = KeptAside(dir, "keyword.bas");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), zeroed);
  CvmbDescList after;
  ASSERT_EQ(vmbLoadDescList(nullptr, Folder(dir).c_str(), &after, DESCLIST_BOTH), 1);
  ASSERT_EQ(after.fnGetCount(), 1);
  // The file now reads whole: the next save keeps nothing more aside.
  ASSERT_EQ(vmbSaveDescList(nullptr, Folder(dir).c_str(), &after, DESCLIST_BOTH), 1);
  size_t kept = 0;
  // Adds 1 for each name that begins with "keyword.bas.", a wider net than KeptAside, so any other
  // leftover of a save would show up too. keyword.bas itself has no final dot and does not match.
  for (const auto& e : fs::directory_iterator(dir)) kept += e.path().filename().string().rfind("keyword.bas.", 0) == 0;
  EXPECT_EQ(kept, 1u);

  // The list of entries of several folders (the description dialog's save)
  // goes the same way, and the folder's ranks stay.
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(other, "b.jpg").c_str(), DESCRANK_2), 1);
  WriteFile(other / "keyword.bas", "");
  CvmbDescList entries;
  entries.fnAdd("a.jpg", "more words", nullptr, DESCRANK_NONE);
  // The entry was added by its bare name, so its folder is set here. Without one the save would
  // fall back to the list's own path.
  entries.fnGetAt(0, DESC_NO_REFRESH)->fnSetPath(Folder(other).c_str());
  // Both files are rewritten whatever the mode. As reading them together fails on the empty
  // keyword file, LoadForRewrite reads each one alone, and so b.jpg's rank is not lost.
  ASSERT_EQ(vmbSaveDescList(nullptr, &entries, DESCLIST_DESC), 1);
  EXPECT_EQ(KeptAside(other, "keyword.bas").size(), 1u);
  std::string text;
  ASSERT_EQ(vmbDesc_LoadDesc(nullptr, P(other, "a.jpg").c_str(), text), 1);
  EXPECT_EQ(text, "more words");
  emDescRank rank = DESCRANK_NONE;
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, P(other, "b.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_2);
}

TEST_F(DescExports, RanksOfAFileWithANewerRecordSchemaReadAndSave) {
  // A rank file whose record class carries schema 2.
  const std::string file = std::string(
      "\xFF\xFF\x01\x00\x0E\x00" "CvmbRankHeader" "\x14" "VmbRankFile Version:"
      "\x01\x00\x00\x00" "\x01\x00\x00\x00"
      "\xFF\xFF\x00\x00\x08\x00" "CObArray" "\x01\x00"
      "\xFF\xFF\x02\x00\x0E\x00" "CvmbRankRecord"
      "\x01\x00\x00\x00" "\x04\x00\x00\x00" "\x05" "a.jpg" "\x03\x00\x00\x00",
      6 + 14 + 1 + 20 + 8 + 6 + 8 + 2 + 6 + 14 + 18);
  // The record's length field is 4, the rank alone, so no extension bytes follow. ReadClass
  // insists on the schema of the array class only, which is why schema 2 on the record class is
  // accepted.
  WriteFile(dir / "VmbRank.vmb", file);
  emDescRank rank = DESCRANK_NONE;
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, P(dir, "a.jpg").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_3);
  // The rewritten file holds two records. The second names its class by index, as 0x8000 | 5 =
  // 0x8005, so the load below also covers the form for known classes.
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, P(dir, "b.jpg").c_str(), DESCRANK_1), 1);
  CvmbDescList list;
  ASSERT_EQ(vmbLoadDescList(nullptr, Folder(dir).c_str(), &list, DESCLIST_RANK), 1);
  ASSERT_EQ(list.fnGetCount(), 2);
  EXPECT_EQ(list.fnGetAt(0, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_3);
  EXPECT_EQ(list.fnGetAt(1, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_1);
}
